// The difficulty rating of a player's notes: capped per-note weights per
// second. A note weighs more for lines, holds, fine subdivisions at high tempo,
// neighbours of another kind, dense surroundings, quick repeats in its column,
// notes under its hold and chords over several columns.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/MessageChannel.h"
#include "song/Song.h"

namespace {

constexpr float kLineWeight = 1.025f;
constexpr float kNeighbourWindow = 1.5f;
constexpr float kKindWeight = 0.2f;
constexpr float kDensityWeight = 0.12f;
constexpr float kRepeatWindow = 0.1875f;
constexpr float kRepeatWeight = 0.5f;
constexpr float kHoldOverlapWeight = 0.4f;
constexpr float kVarietyWeight = 0.15f;
constexpr float kWeightCap = 1.75f;
constexpr float kScale = 5.0f;

// Holds, then wide, column, orange and blue-or-steering notes are kinds apart.
int KindOf(const SongNote& n) {
    int kind = n.m_HoldLength > 0 ? 3 : 0;
    const int t = n.m_ButtonType;
    if (t >= 0 && t <= 3) kind += 1;
    else if (t == 5 || t == 6) kind += 2;
    else if (t >= 7 && t <= 9) kind += 3;
    return kind;
}

}  // namespace

// Goes over player p's commands twice: first for the earliest and latest times that have notes,
// then to weigh each note in the range. The capped weights are summed, divided by the seconds
// between those two times and scaled by kScale. As a side effect each rated note keeps its own
// weight in m_RatingWeight.
float Song::ComputeRating(int p, Position from, Position to, bool rangeGiven) {
    if (p < 0 || p > 1) return 0.0f;
    CommandList& list = m_PlayerCommands[p];
    const Position lastPosition = list.empty() ? Position(0.0f) : list.back()->m_Position;
    if (!rangeGiven) {
        from = Position(0.0f);
        to = lastPosition;
    } else if (to.value == -1.0f) {
        to = lastPosition;
    }
    if (from.value > to.value) std::swap(from, to);
    // Both ends count as inside. The swap above has to come first, or a reversed range would match
    // nothing.
    auto inRange = [&](const SongCommand& c) { return from.value <= c.m_Position.value && c.m_Position.value <= to.value; };

    int64_t t0 = std::numeric_limits<int64_t>::max();
    int64_t t1 = 0;
    bool anyNotes = false;
    for (const auto& command : list)
        if (inRange(*command) && command->m_NoteCount != 0) {
            t0 = std::min(t0, command->m_Time);
            t1 = std::max(t1, command->m_Time);
            anyNotes = true;
        }

    // Extra weight for subdivisions, growing with tempo: 0.04 at 77 BPM and 0.06 at 128 BPM. A
    // position with denominator 4 or more adds three times that, so 0.12 and 0.18.
    const float u = (GetStartBPM() - 77.0f) / 51.0f * 0.02f + 0.04f;

    // The visitors see everything through one pointer, so they stay small.
    struct Scan {
        int i = 0;
        int type = -1;
        int kind = 0;
        float weight = 0.0f;
        bool used[10] = {};
        int distinct = 0;
        int64_t scaledTime = 0;
        int64_t hold = 0;
    } scan;
    Scan* s = &scan;
    const CommandVisitor neighbours = [s](int k, SongCommand* command, float dt) {
        const float x = std::fabs(dt);
        // a is the distance as a share of the window and b is its square. A neighbour of another
        // kind at dt 0.75 has a = 0.5 and b = 0.25, and adds 0.2 * 0.5 + 0.12 * 0.25 = 0.13.
        const float a = x / kNeighbourWindow;
        const float b = a * a;
        bool sameColumn = false;
        for (const SongNote& m : command->m_Notes) {
            const int c = m.m_ButtonType;
            if (c == -1) continue;
            if (k == s->i && c == s->type) continue;  // the note itself
            if (c == s->type) sameColumn = true;
            if (c >= 0 && c < 10) {
                // The test must come before the mark below, so that a column is counted once
                // however often it appears around the note. The note's own column is left out.
                if (!s->used[c] && c != s->type) ++s->distinct;
                s->used[c] = true;
            }
            if (KindOf(m) != s->kind) s->weight += kKindWeight * a;
            s->weight += kDensityWeight * b;
        }
        // Added once per command, fading with distance: a repeat at once adds 0.5, one at half the
        // window 0.25, one at the window's edge nothing.
        if (sameColumn && x < kRepeatWindow) s->weight += kRepeatWeight * (1.0f - x / kRepeatWindow);
    };
    const CommandVisitor underHold = [s](int, SongCommand* command, float) {
        const int64_t t = ScaleSamplesByPlaybackSpeed(command->m_Time);
        // Strict on both sides: a note exactly at the hold's start or end adds nothing.
        if (!(s->scaledTime < t && t < s->scaledTime + s->hold)) return;
        for (const SongNote& m : command->m_Notes)
            if (m.m_ButtonType != -1) s->weight += kHoldOverlapWeight;
    };

    float sum = 0.0f;
    float sumUncapped = 0.0f;
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        SongCommand& command = *list[static_cast<size_t>(i)];
        if (!inRange(command)) continue;
        for (SongNote& n : command.m_Notes) {
            const int t = n.m_ButtonType;
            if (t == -1) continue;
            float w = t >= 5 && t <= 8 ? kLineWeight : 1.0f;
            if (n.m_HoldLength > 0) {
                // Whole seconds only: under one second adds 0.5, longer 0.2.
                const int64_t seconds = std::clamp<int64_t>(n.m_HoldLength / 44100, 0, 1);
                w += 0.5f - 0.3f * static_cast<float>(seconds);
            }
            const int denominator = command.m_Position.denominator;
            if (denominator >= 4) w += 3.0f * u;
            else if (denominator == 3) w += 2.0f * u;
            else if (denominator == 2) w += 0.5f * u;

            // Assigned in place because both visitors reach this object through s. Without the
            // reset the previous note's columns and weight would leak into this one.
            scan = Scan{};
            scan.i = i;
            scan.type = t;
            scan.kind = KindOf(n);
            scan.weight = w;
            ForEachCommandAround(p, i, kNeighbourWindow, neighbours);
            if (n.m_HoldLength > 0) {
                scan.scaledTime = ScaleSamplesByPlaybackSpeed(command.m_Time);
                scan.hold = n.m_HoldLength;
                // Runs on the same scan, so the notes under the hold add to the weight gathered so
                // far. The window is the hold's length turned from samples into seconds.
                ForEachCommandAround(p, i, static_cast<float>(n.m_HoldLength) / 44100.0f, underHold);
            }
            // The first other column is free and the rest is shared among the command's notes:
            // three other columns around a two-note command give (3 - 1) * 0.15 / 2 = 0.15 for
            // each note.
            scan.weight += static_cast<float>(std::max(scan.distinct - 1, 0)) * kVarietyWeight /
                           static_cast<float>(std::max(command.m_NoteCount, 1));
            // The note keeps its uncapped weight; the cap applies just to the sum. A weight of 2.1
            // is stored as 2.1 but counts as 1.75 in the rating.
            n.m_RatingWeight = scan.weight;
            sum += std::min(scan.weight, kWeightCap);
            sumUncapped += scan.weight;
        }
    }

    // No notes or a single moment of them has no span to rate over.
    if (!anyNotes || t1 == t0) return 0.0f;
    // Above 0 here, since equal times have already returned. Capped weights of 20 over 10 seconds
    // give a rating of 20 / 10 * 5 = 10.
    const float span = static_cast<float>(t1 - t0) / 44100.0f;
    const float rating = sum / span * kScale;
    GetDebugChannel() << "actual rating: " << rating << " non capped: " << sumUncapped / span * kScale;
    return rating;
}
