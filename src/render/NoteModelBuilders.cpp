// The note geometry of a race: hold ribbons, wide-note bands, the five lane
// guide lines and the zig-zag strips of the line notes, all laid along the
// track through its frame queries. Main thread.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/RelaxedAccess.h"
#include "library/SongData.h"
#include "render/NoteModels.h"
#include "song/Song.h"
#include "song/Track.h"
#include "song/TrackFramePieces.h"

namespace {

// The five guide lines sit at -5.332, -2.666, 0, 2.666 and 5.332 from the middle, so the note
// columns at 1.333 and 3.999 to either side fall halfway between two lines.
constexpr float kLineSpacing = 2.666f;

// The level comes back unclamped, so code that indexes a per-difficulty array with it must clamp
// it first. The player indexes the cars directly and must be 0 or 1.
int DifficultyOf(const Game& game, int player) { return RelaxedLoad(game.m_PlayerCars[player].m_RigLevel); }

bool ValidPlayer(int player) { return player == 0 || player == 1; }

// The unit of the frame value is up to the caller: hold ribbons pass track samples, while the
// guide lines and zig-zag strips pass song samples.
ZigZagModelData MakeVertex(const math::Vec3& p, float u, float v, float frame, float alpha) {
    return ZigZagModelData{p.x, p.y, p.z, u, v, frame, alpha};
}

}  // namespace

// The offsets are relative to the track middle. Types without a column of their own, such as the
// wide type 4 and type 9, get 0 and are centred on it.
float NoteColumnOffset(int noteType) {
    switch (noteType) {
        case 0: return -3.999f;
        case 1: return -1.333f;
        case 2: return 1.333f;
        case 3: return 3.999f;
        default: return 0.0f;
    }
}

// The direction must not be zero, as it would give no heading to turn to; AppendZigZagStep nudges
// such a direction before it calls this.
math::Quat ZigZagStepRotation(const math::Vec3& direction) {
    return math::LookRotation(direction, math::Vec3(0.0f, 1.0f, 0.0f));
}

// ---- Hold ribbons ----

void Game::AppendHoldSection(int player, int type, std::vector<std::vector<ZigZagModelData>>& sections,
                             int64_t sample, float w, float height, int n) {
    const Song* song = t_CurrentSong;
    // The spacing below divides by n - 1, so a section needs at least two points. Returning here
    // adds no section at all.
    if (!song || n < 2) return;
    const double beats = song->SamplesToPosition(sample);
    const float middle = m_Track->TrackMiddleAt(DifficultyOf(*this, player), Position(static_cast<float>(beats)));
    const float c = middle + NoteColumnOffset(type);
    const float frame = static_cast<float>(song->AudioToTrackSamples(sample));
    std::vector<ZigZagModelData>& section = sections.emplace_back();
    section.reserve(static_cast<size_t>(n));
    // The points of a section share one time, so the track is looked up once and each point only
    // applies its own offset to that frame.
    const SongPositionFrame base = FrameBaseAtSongPosition(*m_Track, *song, beats);
    for (int i = 0; i < n; ++i) {
        const float l = static_cast<float>(i) / static_cast<float>(n - 1);
        // Sideways positions are mirrored in the track's frame, hence the minus sign. With the
        // middle at 0, type 0 and width 2.5, the centre is -3.999 and x runs from 5.249 down to
        // 2.749.
        const float x = -(c - w / 2.0f + l * w);
        const Transform f = OffsetFrame(base, math::Vec2(x, height * 9.5f));
        // The texture's v depends on the song time and not on the start of the hold: it falls by 5
        // every 44100 samples, so sample 88200 has -10 in any ribbon.
        section.push_back(MakeVertex(f.position, l, -5.0f * static_cast<float>(sample) / 44100.0f, frame, 1.0f));
    }
}

void Game::BuildHoldRibbons(int player) {
    if (!ValidPlayer(player)) return;
    // The lock is held for the whole rebuild, so a reader that takes it too sees either the old
    // list or the finished one.
    std::lock_guard<std::mutex> lock(m_HoldRibbonsMutex);
    m_HoldRibbons[player].clear();
    Song* song = t_CurrentSong;
    if (!song) return;
    for (auto& command : song->m_PlayerCommands[player]) {
        if (!command) continue;
        for (SongNote& note : command->m_Notes) {
            const int type = note.m_ButtonType;
            // A hold length of 0 is a plain tap and gets no ribbon. Types 5 to 8 are left to
            // BuildZigZagModels.
            if (!((type >= 0 && type <= 4) || type == 9) || note.m_HoldLength == 0) continue;
            HoldRibbonEntry& entry = m_HoldRibbons[player].emplace_back();
            entry.type = type;
            entry.model = std::make_unique<ZigZagModel>();
            entry.model->m_Shader = m_ZigZagShader.get();
            entry.model->m_DrawType = 4;
            entry.position = command->m_Position;
            entry.noteTime = note.m_NoteTime;

            const float w = type == 4 ? 13.33f : type == 9 ? 6.0f : 2.5f;
            const int n = ZigZagSegmentCountForType(type);
            const int64_t t0 = command->GetTime();
            const int64_t t1 = t0 + note.m_HoldLength;
            std::vector<std::vector<ZigZagModelData>> sections;
            if (t0 != t1) {
                // Steps are kept under 2940 samples. A hold of 44100 samples gives 44100 / 2940 +
                // 1 = 16 steps, and since the loop includes both ends, 17 cross-sections.
                const int64_t k = std::llabs(t1 - t0) / 2940 + 1;
                for (int64_t i = 0; i <= k; ++i) {
                    const float u = static_cast<float>(i) / static_cast<float>(k);
                    // Only the offset goes through float; the start is added as an integer, so a
                    // late start time loses no precision.
                    const int64_t sample = t0 + static_cast<int64_t>(u * static_cast<float>(t1 - t0));
                    AppendHoldSection(player, type, sections, sample, w, note.m_Height, n);
                }
            }
            std::vector<ZigZagModelData>& out = entry.model->m_Data;
            // The check also keeps size() - 1 from wrapping round when there are no sections.
            if (sections.size() >= 2) out.reserve((sections.size() - 1) * 6 * static_cast<size_t>(n - 1));
            for (size_t s = 0; s + 1 < sections.size(); ++s) {
                const auto& a = sections[s];
                const auto& e = sections[s + 1];
                for (int m = 0; m + 1 < n; ++m) {
                    // Two triangles fill the quad between neighbouring points of this section and
                    // the next. Both run round it in the same direction, so they face the same
                    // way.
                    out.push_back(a[m]);
                    out.push_back(a[m + 1]);
                    out.push_back(e[m + 1]);
                    out.push_back(e[m + 1]);
                    out.push_back(e[m]);
                    out.push_back(a[m]);
                }
            }
            // The note only borrows the model, which the entry owns. The model is a separate
            // allocation, so the pointer survives a move of the entry but not the clear at the
            // next rebuild.
            note.m_HoldModel = entry.model.get();
        }
    }
}

// ---- Wide-note bands ----

void CreateButton4Models(int player) {
    Game* game = Game::Get();
    if (!game || !ValidPlayer(player)) return;
    Song* song = t_CurrentSong;
    std::lock_guard<std::mutex> lock(game->m_Button4ModelsMutex);
    // Older songs draw their wide notes as heads; a band left from an earlier
    // song would only hold memory.
    game->m_Button4Models[player].clear();
    // This check comes after the clear on purpose, so that having no song, or an older one, still
    // empties the list.
    if (!song || GameVersionOf(song) < 2) return;
    const Track& track = *game->m_Track;
    for (auto& command : song->m_PlayerCommands[player]) {
        if (!command) continue;
        for (SongNote& note : command->m_Notes) {
            if (note.m_ButtonType != 4) continue;
            Button4ModelEntry& entry = game->m_Button4Models[player].emplace_back();
            entry.model = std::make_unique<Model>(4);
            entry.model->m_DrawType = 5;
            entry.model->m_DiffuseOverride = game->m_Button4DiffuseBitmap.get();
            entry.model->m_EmissiveOverride = game->m_Button4EmissiveBitmap.get();
            entry.time = command->GetTime();
            // The pointer is set before the band has vertices, so a band that is left empty below
            // still has its entry and its note points to a model without data.
            note.m_WideNoteModel = entry.model.get();

            const float beats = command->m_Position.value;
            const float c = track.CylinderAt(command->m_Position);
            // The walls are negated because sideways positions are mirrored in the track's frame,
            // as they are for the hold ribbons.
            const float L = -track.WallPositionAt(true, beats, c);
            const float R = -track.WallPositionAt(false, beats, c);
            const float W = std::fabs(L - R);
            // A flat track needs only the two ends. A bent one gets a column for each whole unit
            // of width so that the band can follow the curve: a width of 10.664 gives 10 columns
            // about 1.18 apart.
            const int q = std::fabs(c) > 0.01f ? static_cast<int>(W) : 2;
            // Walls under two units apart on a bent track leave no column
            // spacing to divide by: the band stays empty.
            if (q < 2) continue;
            Transform frame;
            // The beat is turned into audio seconds, then track seconds, then the track's own
            // parameter. Skipping the middle conversion would place the band by the wrong clock.
            track.TransformAtParam(track.SecondsToParam(static_cast<float>(
                                       song->AudioToTrackSeconds(song->PositionToSeconds(beats)))),
                                   frame);
            const math::Vec3 f = math::Rotate(frame.rotation, math::Vec3(0.0f, 0.0f, 1.0f));
            const math::Vec3 up = math::Rotate(frame.rotation, math::Vec3(0.0f, 1.0f, 0.0f));
            // Rounding down makes the texture's u end on a whole number at the far side: a width
            // of 10.664 gives 5.
            const float D = std::floor(W * 0.5f);
            const float h = note.m_Height;
            std::vector<Model::Data>& out = entry.model->m_Data;
            out.reserve(static_cast<size_t>(q) * 2);
            for (int i = 0; i < q; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(q - 1);
                const float x = L + t * (R - L);
                const math::Vec3 bent = BendOntoCylinder(L, R, math::Vec2(x, 0.0f), c);
                const math::Vec3 offset = math::Rotate(frame.rotation, math::Vec3(bent.x, bent.y, 0.0f));
                // The z of the bent point is used as an angle, not a distance: it rolls the up
                // vector about the forward axis so that height is measured away from the curved
                // surface.
                const math::Vec3 u2 = math::Rotate(math::AxisAngle(f, bent.z), up);
                const math::Vec3 base = frame.position + offset + u2 * (h * 9.5f);
                Model::Data a, b;
                // This edge lies 2 units further along the track than the other and tilts with the
                // note's height: it is 0.5 higher for a note at height 0 and 0.5 lower for one at
                // height 1.
                a.position = base + f * 2.0f + u2 * (0.5f - std::clamp(h, 0.0f, 1.0f));
                a.uv = math::Vec2(D * t, 0.0f);
                b.position = base;
                b.uv = math::Vec2(D * t, 1.0f);
                a.color = b.color = math::Vec4(1.0f, 1.0f, 1.0f, 1.0f);
                out.push_back(a);
                out.push_back(b);
            }
        }
    }
}

// ---- Lane guide lines ----

namespace {

// One cross-section of the five lines at a sample. The lines share its time,
// so the track is looked up once for all five.
void AppendLaneGuideSection(Game& game, ZigZagModel* const (&lines)[5], int64_t sample, float height, int player) {
    const Song* song = t_CurrentSong;
    if (!song) return;
    const double beats = song->SamplesToPosition(sample);
    const Position at(static_cast<float>(beats));
    TimelineWrapRange range;
    range.min = game.m_Track->m_LeftWallPosition.m_Timeline.ValueAt(at);
    range.max = game.m_Track->m_RightWallPosition.m_Timeline.ValueAt(at);
    range.enabled = true;
    const float middle = game.m_Track->TrackMiddleAt(DifficultyOf(game, player), at, range);
    const SongPositionFrame base = FrameBaseAtSongPosition(*game.m_Track, *song, beats);
    const float f = static_cast<float>(sample);
    for (int j = 0; j < 5; ++j) {
        const float X = static_cast<float>(j - 2) * kLineSpacing;
        // The two outer lines come out 0.6 wide and the three inner ones 0.1.
        const float halfWidth = j == 0 || j == 4 ? 0.3f : 0.05f;
        const Transform frame = OffsetFrame(base, math::Vec2(X - middle, 0.0f));
        const math::Vec3 left = math::Rotate(frame.rotation, math::Vec3(-1.0f, 0.0f, 0.0f));
        const math::Vec3 up = math::Rotate(frame.rotation, math::Vec3(0.0f, 1.0f, 0.0f));
        // The upper set passes a height of 19 and so rises by 9.5, the same as a hold ribbon at
        // note height 1.
        const math::Vec3 raise = up * (height / 2.0f);
        lines[j]->m_Data.push_back(MakeVertex(frame.position - left * halfWidth + raise, 1.0f, 0.0f, f, 0.75f));
        lines[j]->m_Data.push_back(MakeVertex(frame.position + left * halfWidth + raise, 0.0f, 0.0f, f, 0.75f));
    }
}

// Sections every 2205 samples from `from` to `to`; the number of steps (0 when from >= to).
int64_t AppendLaneGuideSpan(Game& game, ZigZagModel* const (&lines)[5], int64_t from, int64_t to, float height,
                            int player) {
    if (from >= to) return 0;
    // A span of 22050 samples gives 22050 / 2205 + 1 = 11 steps, so 12 sections and 24 vertices
    // for each line.
    const int64_t k = std::llabs(to - from) / 2205 + 1;
    for (ZigZagModel* line : lines) line->m_Data.reserve(line->m_Data.size() + 2 * static_cast<size_t>(k + 1));
    for (int64_t i = 0; i <= k; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(k);
        const int64_t sample = static_cast<int64_t>(u * static_cast<float>(to - from) + static_cast<float>(from));
        AppendLaneGuideSection(game, lines, sample, height, player);
    }
    return k;
}

}  // namespace

void Game::BuildMagicLineModels(int player) {
    if (!ValidPlayer(player)) return;
    std::lock_guard<std::mutex> lock(m_MagicLinesMutex);
    m_MagicLines[player].clear();
    Song* song = t_CurrentSong;
    if (!song) return;
    // The level indexes the middle lines of the track below, so an out-of-range value is pulled to
    // the nearest valid one.
    const int difficulty = std::clamp(DifficultyOf(*this, player), 0, Track::kDifficultyCount - 1);
    const auto& middleNodes = m_Track->m_TrackMiddle[difficulty].m_Timeline.m_Nodes;
    const auto& lineNodes = m_Track->m_TrackLines.m_Nodes;
    const int64_t lastSample = m_MusicEndSample;
    float f = 0.0f;
    const float g = Position(static_cast<float>(song->SamplesToPosition(m_SongEndSample))).value;
    // Each piece moves f on by at least one grid step; the bound only guards
    // against a grid that cannot move it.
    for (int guard = 0; f < g && guard < 1000000; ++guard) {
        // Ahead of the first node only the lower set is drawn, in pieces of at most 8 beats. A
        // piece also stops at the next node, so one mask holds for its whole length: from beat 0
        // with the next node at 5, it is 5 beats long.
        int mask = 1;
        float a = 8.0f;
        const int i = m_Track->m_TrackLines.IndexAtOrBefore(f);
        if (i >= 0) {
            mask = static_cast<int>(lineNodes[static_cast<size_t>(i)].m_Value);
            if (static_cast<size_t>(i) + 1 < lineNodes.size())
                a = std::min(8.0f, lineNodes[static_cast<size_t>(i) + 1].m_Position.value - f);
        }
        a = std::min(a, g - f);
        if (a <= 0.0f) break;
        const Position snappedEnd(f + a);
        for (int set = 0; set < 2; ++set) {
            // Bit 0 asks for the lower set and bit 1 for the upper one, so 3 builds both. With
            // neither bit the piece is a gap, and f still moves past it.
            if (!(mask & (1 << set))) continue;
            const float H = set == 0 ? 0.0f : 19.0f;
            const int64_t start = song->PositionToSamples(f);
            // Stopping one sample short keeps this piece from overlapping the next, which starts
            // at the sample left out.
            const int64_t end = std::min(lastSample, song->PositionToSamples(f + a) - 1);
            std::unique_ptr<ZigZagModel> models[5];
            ZigZagModel* lines[5] = {};
            for (int j = 0; j < 5; ++j) {
                models[j] = std::make_unique<ZigZagModel>();
                models[j]->m_Shader = m_TrackLinesShader.get();
                models[j]->m_DrawType = 5;
                lines[j] = models[j].get();
            }
            // The lines follow the middle line: a span ends at each of its nodes.
            int64_t from = start;
            // Each span starts where the last one ended, so the nodes have to be in ascending
            // order. A node right at the end of the piece takes its span up to the node, and the
            // closing call then finds nothing left to add.
            for (const auto& node : middleNodes) {
                const float nb = node.m_Position.value;
                if (!(nb > f && nb <= snappedEnd.value)) continue;
                const int64_t to = song->PositionToSamples(nb);
                AppendLaneGuideSpan(*this, lines, from, to, H, player);
                from = to;
            }
            AppendLaneGuideSpan(*this, lines, from, end, H, player);
            for (int j = 0; j < 5; ++j) {
                // A piece whose end is not after its start produced no sections, and its models
                // are dropped here.
                if (models[j]->m_Data.empty()) continue;
                MagicLineEntry& entry = m_MagicLines[player].emplace_back();
                entry.model = std::move(models[j]);
                entry.line = j;
                entry.start = start;
                entry.end = end;
                entry.upper = set == 1;
            }
        }
        // The next start goes through Position so that it lands on the same grid as the nodes. If
        // that does not move it forward, the loop stops instead of building the same piece again.
        const float next = Position(f + a).value;
        if (!(next > f)) break;
        f = next;
    }
}

// ---- Zig-zag strips ----

void Game::AppendZigZagStep(ZigZagModel& strip, int64_t from, float l0, int64_t to, float l1, int pass, int j,
                            math::Vec3& p, float alpha, int player) {
    const Song* song = t_CurrentSong;
    if (!song) return;
    const int difficulty = std::clamp(DifficultyOf(*this, player), 0, Track::kDifficultyCount - 1);
    const EditableFloatTimeline& heights =
        pass == 0 ? m_Track->m_LeftZZHeight[difficulty] : m_Track->m_RightZZHeight[difficulty];
    const float h = RelaxedLoad(m_FlatTrackEnabled)
                        ? 0.0f
                        : heights.m_Timeline.ValueAt(Position(static_cast<float>(song->SamplesToPosition(from))));
    const float y = 1.0f + 7.5f * h;
    // The strip is worked out in a straightened space where 441 samples are one unit of length, so
    // 44100 samples are 100 units. The corners are placed on the real track only at the end.
    const math::Vec3 q(-l0, y, static_cast<float>(from) / 441.0f);
    const auto nearZero = [](const math::Vec3& v, float e) {
        return std::fabs(v.x) <= e && std::fabs(v.y) <= e && std::fabs(v.z) <= e;
    };
    const auto sideFor = [&](math::Vec3 d) {
        // A previous point in the same place gives no direction, so a tiny sideways one stands in
        // for it.
        if (nearZero(d, 0.00001f)) d.x = 0.0001f;
        return math::Rotate(ZigZagStepRotation(d), math::Vec3(1.5f, 0.0f, 0.0f));
    };
    // A point at the origin means that the strip has no previous point. BuildZigZagModels resets
    // it to that for a new strip, and with heights from 0 up a real point has a y of at least 1,
    // so the two are not confused.
    const bool havePrevious = !nearZero(p, 0.001f);
    const math::Vec3 v = havePrevious ? sideFor(p - q) : math::Vec3(-1.5f, 0.0f, 0.0f);
    math::Vec3 A = q + v;
    math::Vec3 B = q - v;
    // The direction changes where one run meets the next, so only the first step of a run adjusts
    // its corners to the turn.
    if (j == 0 && havePrevious) {
        const math::Vec3 d1 = math::SafeNormalize(p - q);
        const math::Vec3 q2(-l1, y, static_cast<float>(to) / 441.0f);
        const math::Vec3 d2 = math::SafeNormalize(q2 - q);
        const float dot = glm::dot(d1, d2);
        // Rounding can carry the dot product just past 1 or -1, where acos would return not a
        // number.
        const float angle = dot >= 1.0f ? 0.0f : dot <= -1.0f ? 3.14159265f : std::acos(dot);
        const float s = 1.5f / std::atan(angle);
        // A turn of nothing (the line doubling back on itself) has no mitre.
        if (std::isfinite(s)) {
            const math::Vec3 side2 = sideFor(q2 - q);
            // The test finds which side of the outgoing line the previous point is on. The two
            // corners then shift by equal amounts in opposite directions along the incoming line,
            // so their midpoint stays on the strip's path.
            if (glm::dot(p - q, side2) >= 0.0f) {
                A -= d1 * s;
                B += d1 * s;
            } else {
                B -= d1 * s;
                A += d1 * s;
            }
        }
    }
    for (const auto& [vertex, u] : {std::pair{A, 0.0f}, std::pair{B, 1.0f}}) {
        // Each corner is looked up at its own time, recovered from its z, since the two corners of
        // a slanted step reach different places along the track.
        const double beats = song->SamplesToPosition(static_cast<int64_t>(vertex.z * 441.0f));
        const Transform f = m_Track->FrameAtSongPosition(*song, beats, math::Vec2(vertex.x, vertex.y));
        strip.m_Data.push_back(MakeVertex(f.position, u, 0.0f, static_cast<float>(from), alpha));
    }
    // The next step, in this run or the one after, takes its direction from this point, so it has
    // to stay in the straightened space.
    p = q;
}

void Game::AppendZigZagRun(ZigZagModel& strip, int64_t s0, float l0, int64_t s1, float l1, int pass, math::Vec3& p,
                           int shape, float cylinder, int player) {
    // A run with no length in time but a sideways move is still drawn.
    if (s0 == s1 && l0 == l1) return;
    const bool bent = std::fabs(cylinder) > 0.01f;
    const int64_t stepLength = bent ? 490 : 1470;
    const int64_t minimum = bent ? 32 : 3;
    // A flat run of 4410 samples has 4410 / 1470 + 1 = 4 steps. On a bent track it would have 10,
    // which the minimum raises to 32. The minimum also gives a purely sideways run its steps.
    const int64_t k = std::max<int64_t>(minimum, std::llabs(s1 - s0) / stepLength + 1);
    for (int64_t j = 0; j < k; ++j) {
        const float a = static_cast<float>(j) / static_cast<float>(k);
        const float b = static_cast<float>(j + 1) / static_cast<float>(k);
        // A step adds corners only at its start; its end just shows where the line is heading.
        // Four steps over 4410 samples add corners at 0, 1102, 2205 and 3307, and the following
        // run supplies those at 4410.
        const int64_t from = s0 + static_cast<int64_t>(static_cast<float>(s1 - s0) * a);
        const int64_t to = s0 + static_cast<int64_t>(static_cast<float>(s1 - s0) * b);
        const float u = k == 1 ? 1.0f : static_cast<float>(j) / static_cast<float>(k - 1);
        // Shape 3 fades in, 2 fades out, 1 dips in the middle and 0 stays opaque. With 4 steps,
        // shape 1 gives 1, 0.33, 0.33 and 1.
        float alpha = 1.0f;
        if (shape == 3) alpha = u;
        else if (shape == 2) alpha = k == 1 ? 0.0f : 1.0f - u;
        else if (shape == 1) alpha = k == 1 ? 1.0f : std::fabs(u - 0.5f) * 2.0f;
        AppendZigZagStep(strip, from, l0 + (l1 - l0) * a, to, l0 + (l1 - l0) * b, pass, static_cast<int>(j), p,
                         alpha, player);
    }
}

void Game::BuildZigZagModels(int player) {
    if (!ValidPlayer(player)) return;
    std::lock_guard<std::mutex> lock(m_ZigZagModelsMutex);
    m_ZigZagModels[player].clear();
    Song* song = t_CurrentSong;
    if (!song) return;
    for (int pass = 0; pass < 2; ++pass) {
        const int typeA = pass == 0 ? 5 : 7;
        const int typeB = typeA + 1;
        // This carries the sideways position from the end of one note to the start of the next. It
        // begins on the outer guide line of the pass's side.
        float m = pass == 0 ? -5.332f : 5.332f;
        const auto newStrip = [&] {
            auto strip = std::make_unique<ZigZagModel>();
            strip->m_Shader = m_ZigZagShader.get();
            strip->m_DrawType = 5;
            return strip;
        };
        std::unique_ptr<ZigZagModel> strip = newStrip();
        math::Vec3 p(0.0f, 0.0f, 0.0f);
        const SongNote* previous = nullptr;
        const SongCommand* previousCommand = nullptr;
        for (auto& command : song->m_PlayerCommands[player]) {
            if (!command) continue;
            const float c = m_Track->CylinderAt(command->m_Position);
            for (SongNote& note : command->m_Notes) {
                if (note.m_ButtonType != typeA && note.m_ButtonType != typeB) continue;
                float a = m;
                if (note.m_StartOfZigZag) {
                    // A strip is stored when the next one starts, not at its end note. Resetting
                    // the previous point keeps the new strip from being joined to the old one.
                    if (!strip->m_Data.empty()) {
                        m_ZigZagModels[player].push_back(ZigZagModelEntry{std::move(strip), pass});
                        strip = newStrip();
                        p = math::Vec3(0.0f, 0.0f, 0.0f);
                    }
                    a = note.m_PlayerBlock[0];
                }
                const float travel = std::fabs(note.m_PlayerBlock[0] - note.m_PlayerBlock[1]);
                // The block values give only the distance; the note's type gives the direction.
                // From 0 with blocks 1.333 and 3.999, type 5 ends at -2.666 and type 6 at 2.666.
                const float b = note.m_ButtonType == typeA ? a - travel : a + travel;
                const int64_t t0 = command->GetTime();
                const int64_t t1 = t0 + note.m_HoldLength;
                // The strip fades in over the 2205 samples before its first note.
                if (note.m_StartOfZigZag) AppendZigZagRun(*strip, t0 - 2205, a, t0, a, pass, p, 3, c, player);
                if (previous && !note.m_StartOfZigZag) {
                    // A gap between the end of the last note and this one is bridged at the same
                    // sideways position, fading out towards its middle and back in.
                    const int64_t e = previousCommand->GetTime() + previous->m_HoldLength;
                    if (e != t0) AppendZigZagRun(*strip, e, a, t0, a, pass, p, 1, c, player);
                }
                if (t0 != t1 || a != b) AppendZigZagRun(*strip, t0, a, t1, b, pass, p, 0, c, player);
                if (note.m_EndOfZigZag) {
                    // After the last note the strip runs on at full strength for 2205 samples,
                    // then fades out over another 2205.
                    AppendZigZagRun(*strip, t1, b, t1 + 2205, b, pass, p, 0, c, player);
                    AppendZigZagRun(*strip, t1 + 2205, b, t1 + 4410, b, pass, p, 2, c, player);
                }
                previous = &note;
                previousCommand = command.get();
                m = b;
            }
        }
        // The last strip has no later start note to store it, so it is stored here.
        if (!strip->m_Data.empty()) m_ZigZagModels[player].push_back(ZigZagModelEntry{std::move(strip), pass});
    }
}
