// Lookups over a song's per-player command lists, which are sorted by time.
#include "song/Song.h"

#include <cmath>

namespace {

// Bisection to the command nearest a time; of two equally near, the later.
int NearestIndex(const std::vector<std::unique_ptr<SongCommand>>& list, int64_t target) {
    // The list must not be empty; both callers test that first.
    int lo = 0;
    int hi = static_cast<int>(list.size()) - 1;
    // Narrows down to two neighbours. For times 100, 200, 300, 400 and target 260, lo ends on 200
    // and hi on 300, and the distances 60 and 40 choose 300.
    while (lo != hi && hi != lo + 1) {
        int mid = lo + (hi - lo) / 2;
        if (list[mid]->GetTime() < target)
            lo = mid;
        else
            hi = mid;
    }
    // Holds just for a list of one command, since the loop keeps lo below hi.
    if (lo == hi) return lo;
    int64_t toLo = target - list[lo]->GetTime();
    int64_t toHi = target - list[hi]->GetTime();
    if (toLo < 0) toLo = -toLo;
    if (toHi < 0) toHi = -toHi;
    return toLo < toHi ? lo : hi;
}

}  // namespace

bool Song::FindCommandsInRange(int64_t from, int64_t to, int& first, int& last, int& nearest, int player) const {
    if (player < 0 || player > 1 || m_PlayerCommands[player].empty()) {
        // On failure first and last are left untouched; nearest is -1 here, but a valid index when
        // the list merely has nothing in range.
        nearest = -1;
        return false;
    }
    const auto& list = m_PlayerCommands[player];
    const int64_t centre = from + (to - from) / 2;
    nearest = NearestIndex(list, centre);
    const int64_t t = list[nearest]->GetTime();
    // If the command nearest the centre is outside, every other one is too. An odd range relies on
    // ties going to the later command: for 0 to 3 the centre is 1, and 3 must win over -1.
    if (t < from || t > to) return false;
    last = nearest;
    while (last + 1 < static_cast<int>(list.size()) && list[last + 1]->GetTime() <= to) ++last;
    first = nearest;
    while (first > 0 && list[first - 1]->GetTime() >= from) --first;
    return true;
}

std::unique_ptr<SongCommand>& Song::FindOrCreateCommand(const Position& position, int player, CommandList& fresh) {
    // Looks for an exactly equal position in the player's list, not in fresh, so a new command is
    // found again after MergeFreshCommands. Any other player number goes straight to creating.
    if (player >= 0 && player <= 1)
        for (auto& slot : m_PlayerCommands[player])
            if (slot->m_Position.value == position.value) return slot;
    auto command = std::make_unique<SongCommand>(
        static_cast<int64_t>(PositionToSeconds(position.value) * 44100.0), position);
    fresh.push_back(std::move(command));
    // The returned slot is valid until fresh grows again; the command it points to stays where it
    // is.
    return fresh.back();
}

int Song::FindNearestCommand(int64_t time, int player) const {
    if (player < 0 || player > 1 || m_PlayerCommands[player].empty()) return -1;
    return NearestIndex(m_PlayerCommands[player], time);
}

bool Song::FindCommandsAround(int64_t centre, int64_t width, int& first, int& last, int& nearest, int player) const {
    // Integer halving: a width of 4411 reaches 2205 samples to either side.
    const int64_t half = width / 2;
    return FindCommandsInRange(centre - half, centre + half, first, last, nearest, player);
}

void Song::ForEachCommandAround(int player, int index, float windowSeconds, const CommandVisitor& f) const {
    if (player < 0 || player > 1) return;
    const auto& list = m_PlayerCommands[player];
    const int n = static_cast<int>(list.size());
    if (index < 0 || index >= n) return;
    const int64_t ti = list[index]->GetTime();
    const float half = windowSeconds / 2.0f;
    // Seconds from command k to the command at index: positive for earlier commands, negative for
    // later ones. The visitor gets this value.
    auto dt = [&](int k) { return static_cast<float>(ti - list[k]->GetTime()) / 44100.0f; };
    // Stays 0 when all the earlier commands lie within the window.
    int start = 0;
    for (int k = index - 1; k >= 0; --k) {
        if (std::fabs(dt(k)) > half) {
            start = k + 1;
            break;
        }
    }
    for (int k = start; k < n; ++k) {
        const float d = dt(k);
        // The list is sorted, so nothing after this one can be in the window.
        if (d < -half) break;
        f(k, list[k].get(), d);
    }
}
