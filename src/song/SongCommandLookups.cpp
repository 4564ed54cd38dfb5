// Lookups over a song's per-player command lists, which are sorted by time.
#include "song/Song.h"

namespace {

// Bisection to the command nearest a time; of two equally near, the later.
int NearestIndex(const std::vector<std::unique_ptr<SongCommand>>& list, int64_t target) {
    int lo = 0;
    int hi = static_cast<int>(list.size()) - 1;
    while (lo != hi && hi != lo + 1) {
        int mid = lo + (hi - lo) / 2;
        if (list[mid]->GetTime() < target)
            lo = mid;
        else
            hi = mid;
    }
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
        nearest = -1;
        return false;
    }
    const auto& list = m_PlayerCommands[player];
    const int64_t centre = from + (to - from) / 2;
    nearest = NearestIndex(list, centre);
    const int64_t t = list[nearest]->GetTime();
    if (t < from || t > to) return false;
    last = nearest;
    while (last + 1 < static_cast<int>(list.size()) && list[last + 1]->GetTime() <= to) ++last;
    first = nearest;
    while (first > 0 && list[first - 1]->GetTime() >= from) --first;
    return true;
}
