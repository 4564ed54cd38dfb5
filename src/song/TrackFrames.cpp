// Song time to track parameters, frames along the track, the cylinder bend and
// note placement.
#include <algorithm>
#include <cmath>

#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "song/Song.h"
#include "song/Track.h"
#include "song/TrackFramePieces.h"

namespace {

// Turns beats, seconds, samples and distances into a parameter along the spline, and that
// parameter into a position and rotation on the track. Song time becomes track seconds, then units
// at 100 a second plus TrackStartOffset, then a share of the table length. Notes take their frame
// in two stages, a base for the beat and then a sideways offset rolled onto the cylinder, while
// the curvature and slope code compares two frames a short way apart. The results hold only for
// the current length table and start offset, so both must be set before notes are placed or the
// curvature is refilled.
constexpr float kHalfPiFloat = 1.5707964f;
constexpr double kTwoPi = 6.28318530718;
constexpr double kHalfPi = 1.570796326795;
constexpr double kPi = 3.141592653589793;

// Lane centre of a button type, growing to the right of travel.
float ButtonOffset(int buttonType) {
    // Types 0 to 3 sit 2.666 apart around the centre. Type 4 and unknown types fall through to the
    // centre.
    switch (buttonType) {
        case 0: return -3.999f;
        case 1: return -1.333f;
        case 2: return 1.333f;
        case 3: return 3.999f;
        case 5: return -4.7f;
        case 6: return -3.133f;
        case 7: return 3.133f;
        case 8: return 4.7f;
        default: return 0.0f;
    }
}

// Keeps the index inside the per-difficulty arrays: -1 reads entry 0, and a level past the end
// reads the last.
int DifficultyIndex(int difficulty) { return std::clamp(difficulty, 0, Track::kDifficultyCount - 1); }

math::Quat FrameRotation(const TrackFrame& p, const TrackFrame& t) {
    // Blended up vectors and spline derivatives are not of unit length, so both are normalised
    // before they become axes.
    math::Vec3 u = math::SafeNormalize(p.up);
    math::Vec3 forward = math::SafeNormalize(t.point);
    return math::LookRotation(forward, u);
}

}  // namespace

// With a length of 6000 and a start offset of 50, 30 track seconds give (3000 + 50) / 6000, about
// 0.508.
float Track::SongPositionToParam(double beats, const Song& song) const {
    float audio = static_cast<float>(song.PositionToSeconds(beats));
    return static_cast<float>((song.AudioToTrackSeconds(audio) * 100.0 + TrackStartOffset) / Tables().m_Length);
}

// Undoes SongPositionToParam step by step in reverse, so a change to one formula must be made in
// the other.
double Track::ParamToSongPosition(float x, const Song& song) const {
    float audio = static_cast<float>(song.TrackToAudioSeconds((x * Tables().m_Length - TrackStartOffset) / 100.0));
    return song.SecondsToPosition(audio);
}

float Track::SecondsToParam(float trackSeconds) const { return (trackSeconds * 100.0f + TrackStartOffset) / Tables().m_Length; }

float Track::DistanceToParam(float distance) const { return (distance + TrackStartOffset) / Tables().m_Length; }

float Track::SampleToParam(int64_t trackSamples) const {
    const Game* game = Game::Get();
    const float rate = static_cast<float>(game ? game->m_SongSampleRate.load() : 44100);
    return (static_cast<float>(trackSamples) / rate * 100.0f + TrackStartOffset) / Tables().m_Length;
}

void Track::FrameAt(float x, math::Vec3& point, math::Quat& rotation, math::Vec3* side, bool remap) const {
    // One anchor mapping serves both the point and the tangent.
    if (remap) x = AnchorRemap(x);
    TrackFrame p = PointAt(x, false, false);
    TrackFrame t = TangentAt(x, false);
    point = p.point;
    rotation = FrameRotation(p, t);
    // Local -x is the way lane offsets grow, so a caller can add side times a lane position
    // directly.
    if (side) *side = math::Rotate(rotation, math::Vec3(-1.0f, 0.0f, 0.0f));
}

void Track::TransformAtParam(float x, Transform& transform, math::Vec3* side, bool remap) const {
    FrameAt(x, transform.position, transform.rotation, side, remap);
}

// Rolls a flat offset onto a circle of circumference span / cylinder, so a cylinder of 1 closes
// the whole span into a tube. Returns the bent x and y, with the roll in radians as z. For span
// 16, cylinder 0.5 and offset (8, 0) the circumference is 32, the radius 5.093 and the angle a
// quarter turn, giving (5.093, 5.093, 1.571).
math::Vec3 BendOntoCylinderBySpan(float span, const math::Vec2& offset, float cylinder) {
    if (std::fabs(cylinder) < 0.001f) return math::Vec3(offset.x, offset.y, 0.0f);
    const float circ = span / cylinder;
    // Walls on top of each other leave nothing to roll.
    if (circ == 0.0f || !std::isfinite(circ)) return math::Vec3(offset.x, offset.y, 0.0f);
    // The radius keeps the sign of the cylinder: a positive one puts the circle's centre above the
    // track, a negative one below it.
    const double r = circ / kTwoPi;
    const double theta = offset.x / static_cast<double>(circ) * kTwoPi;
    math::Vec2 q(static_cast<float>(r * std::sin(theta)), static_cast<float>(-r * std::cos(theta)));
    const float len = glm::length(q);
    const math::Vec2 n = len >= 1e-6f ? q / len : math::Vec2(1.0f, 0.0f);
    // q points outward from the centre. Up is therefore outward when the centre lies below the
    // track, and inward when it lies above.
    if (cylinder < 0.0f) q += n * offset.y;
    else q -= n * offset.y;
    // Adding r moves the circle so that offset zero stays at the origin, whatever the bend.
    return math::Vec3(q.x, static_cast<float>(q.y + r), static_cast<float>(theta));
}

math::Vec3 BendOntoCylinder(float a, float b, const math::Vec2& offset, float cylinder) {
    return BendOntoCylinderBySpan(a - b, offset, cylinder);
}

float Track::CylinderAt(const Position& at) const {
    if (FlatTrack()) return 0.0f;
    return m_Cylinder.m_Timeline.ValueAt(at);
}

float Track::TrackMiddleAt(int difficulty, const Position& at, const TimelineWrapRange& range) const {
    if (FlatTrack()) return 0.0f;
    return m_TrackMiddle[DifficultyIndex(difficulty)].m_Timeline.ValueAt(at, range);
}

float Track::WallPositionAt(bool left, float beats, float cylinder) const {
    if (FlatTrack()) return left ? -8.0f : 8.0f;
    return WallPositionAt(left, Position(beats), cylinder);
}

float Track::WallPositionAt(bool left, const Position& at, float cylinder) const {
    if (FlatTrack()) return left ? -8.0f : 8.0f;
    const EditableFloatTimeline& wall = left ? m_LeftWallPosition : m_RightWallPosition;
    const float w = wall.m_Timeline.ValueAt(at);
    // Bends either way widen the walls alike, and a bend past 1 widens them no further.
    const float k = std::clamp(std::fabs(cylinder), 0.0f, 1.0f);
    // Scales the wall from its own value up to half pi times it: a wall at 8 stands at 10.283 for
    // a cylinder of 0.5 and at 12.566 for 1.
    return k * (w * kHalfPiFloat - w) + w;
}

Transform Track::FrameAtSongPosition(const Song& song, double beats, const math::Vec2& offset) const {
    return OffsetFrame(FrameBaseAtSongPosition(*this, song, beats), offset);
}

SongPositionFrame FrameBaseAtSongPosition(const Track& track, const Song& song, double beats) {
    SongPositionFrame base;
    // The anchor mapping is applied once here, as FrameAt does, and its result feeds both lookups.
    const float x = track.AnchorRemap(track.SongPositionToParam(beats, song));
    TrackFrame p = track.PointAt(x, false, false);
    TrackFrame t = track.TangentAt(x, false);
    base.rotation = FrameRotation(p, t);
    base.position = p.point;
    const float fb = static_cast<float>(beats);
    const Position at(fb);
    base.cylinder = track.CylinderAt(at);
    // OffsetFrame reads the span under this same 0.01 test, so the two thresholds must stay equal.
    if (std::fabs(base.cylinder) > 0.01f) {
        const float left = track.WallPositionAt(true, at, base.cylinder);
        const float right = track.WallPositionAt(false, at, base.cylinder);
        base.span = right - left;
    }
    return base;
}

Transform OffsetFrame(const SongPositionFrame& base, const math::Vec2& offset) {
    Transform result;
    math::Quat rotation = base.rotation;
    result.position = base.position;
    math::Vec2 o = offset;
    float angle = 0.0f;
    if (std::fabs(base.cylinder) > 0.01f) {
        math::Vec3 bent = BendOntoCylinderBySpan(base.span, o, base.cylinder);
        o = math::Vec2(bent.x, bent.y);
        angle = bent.z;
    }
    // The bent x and y are still in the axes of the unrolled frame, so the position is moved
    // before the roll changes the rotation.
    result.position += math::Rotate(rotation, math::Vec3(o.x, o.y, 0.0f));
    if (angle != 0.0f) {
        math::Vec3 axis = math::Rotate(rotation, math::Vec3(0.0f, 0.0f, 1.0f));
        // The axis is already in world space, so the roll multiplies from the left.
        rotation = math::AxisAngle(axis, angle) * rotation;
    }
    result.rotation = rotation;
    return result;
}

void Track::NoteTransform(int difficulty, const Song& song, int buttonType, float height, double beats,
                          math::Vec3& position, math::Quat& rotation) const {
    const float m = TrackMiddleAt(difficulty, Position(static_cast<float>(beats)));
    // With a middle of 1, button type 2 lies at 1 + 1.333 = 2.333, which becomes a local x of
    // -2.333.
    const float o = ButtonOffset(buttonType);
    // Lanes grow to the right, local x to the left.
    Transform f = FrameAtSongPosition(song, beats, math::Vec2(-(m + o), 0.0f));
    position = f.position;
    rotation = f.rotation;
    // The lift follows the rolled frame's up, nine units for each unit of height: 0.5 raises the
    // note by 4.5.
    if (height != 0.0f && buttonType >= 0 && buttonType <= 4)
        position += math::Rotate(rotation, math::Vec3(0.0f, 1.0f, 0.0f)) * height * 9.0f;
    if (buttonType >= 5 && buttonType <= 8) position += math::Rotate(rotation, math::Vec3(0.0f, 0.0f, 1.0f)) * 0.5f;
}

void Track::PlaceNoteTransforms(int player, Song& song) const {
    if (player < 0 || player > 1) return;
    const Game* game = Game::Get();
    const int difficulty = game ? RelaxedLoad(game->m_PlayerCars[player].m_RigLevel) : 0;
    for (auto& command : song.m_PlayerCommands[player]) {
        if (!command) continue;
        const double beats = command->m_Position.value;
        for (SongNote& note : command->m_Notes) {
            if (note.m_ButtonType == -1) continue;
            // Each note gets a new object, filled in before it is published, so a reader holding
            // the old pointer never sees a half-written transform.
            auto transform = std::make_shared<Transform>();
            NoteTransform(difficulty, song, note.m_ButtonType, note.m_Height, beats, transform->position,
                          transform->rotation);
            // The renderer may be copying the old one: an atomic store.
            note.m_Transform.store(std::move(transform));
        }
    }
}

float Track::BendAngleAt(float x) const {
    math::Vec3 p1, p2;
    math::Quat r1, r2;
    FrameAt(x, p1, r1, nullptr, true);
    FrameAt(x + (TrackStartOffset + 5.0f) / Tables().m_Length, p2, r2, nullptr, true);
    // In the first frame's own axes, x is the sideways drift alone, free of heading and climb.
    math::Vec3 v = math::Rotate(glm::inverse(r1), p2 - p1);
    return std::atan(v.x / 5.0f) / 3.0f;
}

float Track::SlopeAngleAt(float x) const {
    // Guards the division by the length below.
    if (Tables().m_Length <= 0.0f) return 0.0f;
    math::Vec3 p1, p2;
    math::Quat r1, r2;
    FrameAt(x, p1, r1, nullptr, true);
    FrameAt(x + 5.0f / Tables().m_Length, p2, r2, nullptr, true);
    // The climb itself, not the change of pitch: a height difference in the world.
    return std::atan((p2.y - p1.y) / 5.0f) / 3.0f;
}

// Samples the bend every half second and stores a node where its class changes, then drops short
// straights, moves bends earlier and closes with a straight at the track's end. The order matters,
// since each pass works on the nodes the last one left.
void Track::RefillCurvature(const Song& song) {
    const Game* game = Game::Get();
    const double end = static_cast<double>(game ? game->m_SongEndSample.Load() : 0) / 44100.0;
    m_Curvature.m_Nodes.clear();
    const float length = Tables().m_Length;
    if (length <= 0.01f) return;

    float sum = 0.0f;
    int samples = 0;
    // Starting as straight means a song that opens straight gets no node before its first bend.
    int previous = Curvature_Straight;
    for (double f = 0.0; f < end; f += 0.5) {
        const float x = static_cast<float>((song.AudioToTrackSeconds(f) * 100.0 + TrackStartOffset) / length);
        const float a = BendAngleAt(x);
        sum += std::fabs(a);
        ++samples;
        // The dead band keeps tiny wobbles straight: 0.0025 is reached at a drift of about 0.0375,
        // since atan(0.0375 / 5) / 3 = 0.0025.
        const int cls = a > 0.0025f ? Curvature_PlusX : (a < -0.0025f ? Curvature_MinusX : Curvature_Straight);
        if (cls != previous)
            m_Curvature.SetValue(Position(static_cast<float>(song.SecondsToPosition(f))), static_cast<Curvature>(cls),
                                 0, false);
        previous = cls;
    }

    auto& nodes = m_Curvature.m_Nodes;
    auto trackSeconds = [&](const Position& p) { return song.AudioToTrackSeconds(song.PositionToSeconds(p.value)); };
    // Walking backwards means an erase shifts only nodes already visited. The last node has no
    // successor to measure against and stays.
    for (int i = static_cast<int>(nodes.size()) - 2; i >= 0; --i) {
        const auto& node = nodes[static_cast<size_t>(i)];
        const auto& next = nodes[static_cast<size_t>(i) + 1];
        // A straight from 10 to 12 track seconds is dropped, and the bend before it runs on to the
        // next node.
        if (node.m_Value == Curvature_Straight && trackSeconds(next.m_Position) - trackSeconds(node.m_Position) < 2.5)
            nodes.erase(nodes.begin() + i);
    }
    for (size_t i = 1; i < nodes.size(); ++i) {
        if (nodes[i].m_Value == Curvature_Straight) continue;
        const double before = song.PositionToSeconds(nodes[i - 1].m_Position.value);
        const double here = song.PositionToSeconds(nodes[i].m_Position.value);
        // A bend is announced half a second early, but at least 0.1 s after the node before it,
        // which keeps the nodes in order. With that node at 10.0 s, a bend at 10.5 s moves to 10.1
        // s.
        nodes[i].m_Position = Position(static_cast<float>(song.SecondsToPosition(std::max(before + 0.1, here - 0.5))));
    }
    const double trackEnd = song.TrackToAudioSeconds((length - TrackStartOffset) / 100.0);
    m_Curvature.SetValue(Position(static_cast<float>(song.SecondsToPosition(trackEnd))), Curvature_Straight, 0, false);

    // A song of no length takes no sample: no bend.
    m_MeanBend = samples > 0 ? sum / static_cast<float>(samples) : 0.0f;
}

float TimelineSlopeAt(const Song& song, const Timeline<float, Position, true>& timeline, float beats) {
    const int i = timeline.IndexAtOrBefore(Position(beats).value);
    // Before the first node, or from the last one on, there is no segment and so no slope.
    if (i < 0 || i + 1 >= static_cast<int>(timeline.m_Nodes.size())) return 0.0f;
    const auto& node = timeline.m_Nodes[static_cast<size_t>(i)];
    const auto& next = timeline.m_Nodes[static_cast<size_t>(i) + 1];
    const int kind = node.m_InterpolationType != 0 ? node.m_InterpolationType : timeline.m_DefaultInterpolation;
    const float seconds =
        static_cast<float>(song.PositionToSeconds(next.m_Position.value) - song.PositionToSeconds(node.m_Position.value));
    // The change in value is set against the distance covered at 100 units a second: a rise of 2
    // over one second gives atan(0.02).
    const double a = std::atan((next.m_Value - node.m_Value) / (seconds * 100.0f));
    const double span = next.m_Position.value - node.m_Position.value;
    const double u = span != 0.0 ? (beats - node.m_Position.value) / span : 0.0;
    switch (kind) {
        case Interpolation_Linear: return static_cast<float>(a);
        // Steepest halfway, at 1.57 times the straight line's angle, and level at both nodes.
        case Interpolation_Cosine: return static_cast<float>(a * kHalfPi * std::sin(u * kPi));
        case Interpolation_EaseIn: return static_cast<float>(u * a * kHalfPi);
        case Interpolation_EaseOut: return static_cast<float>((1.0 - std::clamp(u, 0.0, 1.0)) * a * kHalfPi);
        default: return 0.0f;
    }
}

// Walks back from the tempo change in force at the beat to the first one, counting bars afresh in
// each section. With a multiplier of 1, changes at beats 0 and 8 and a query at 10, the last
// section gives 2 / 4 + 1 = 1 and the first 8 / 4 + 1 = 3, so 4 in all.
int CountScaledBars(const Song& song, float beats) {
    const auto& tempo = song.Maps().m_TempoMap;
    const auto& changes = tempo.m_Nodes;
    if (changes.empty()) return 0;
    int i = tempo.IndexAtOrBefore(Position(beats).value);
    // A beat ahead of the first change is measured against that change, with a negative distance.
    if (i < 0) i = 0;
    int count = 0;
    float x = beats;
    for (; i >= 0; --i) {
        const auto& change = changes[static_cast<size_t>(i)];
        const double q = static_cast<double>(x - change.m_Position.value) / ScrollMultiplier(change.m_Value.bpm, 2);
        const int n = static_cast<int>(std::floor(q));
        count += n / 4 + 1;
        // The section before this one ends where this one starts.
        x = change.m_Position.value;
    }
    return count;
}
