// The track built from its spline edits, the generated spline edits of a song
// without a hand-made track, and the two whole-track edits (random, reversed).
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "core/Game.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "editors/TrackEditor.h"
#include "library/SongData.h"
#include "platform/Random.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

// A quarter of a second of track time, in samples.
constexpr int64_t kSplineEditLead = 11025;
// A point this close to the segment before it adds nothing but a kink.
constexpr float kNearlyStraight = 10.0f;

}  // namespace

void TrackEditor::ApplySplineEdits(Song* song) {
    Track* track = CurrentTrack();
    Game* game = Game::Get();
    if (!track || !song || !game) return;
    std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
    auto& points = track->m_ControlPoints;
    auto& params = track->m_ControlPointParams;
    track->SplineVersion = 1;
    // Every rebuild but the last serves only the steps here, which never ask
    // for a tangent: those rebuilds leave out the tangent table, and the last
    // one, below, is made whole.
    auto rebuildForTheNextStep = [track] { track->RebuildSpline(Track::TangentTable::kLeaveOut); };
    // The first snippet is laid into the frames of the default straight track.
    track->ResetControlPoints();
    rebuildForTheNextStep();
    TrackControlPoint start;
    start.up = math::Vec3(0.0f, 1.0f, 0.0f);
    points.assign(1, start);
    params.assign(1, 0.0f);

    for (const auto& node : track->m_SplineEdits.m_Nodes) {
        auto found = m_Snippets.find(node.m_Value.SnippetName);
        if (found == m_Snippets.end()) continue;
        const int64_t v = song->PositionToSamples(node.m_Position.value);
        const int64_t w = song->AudioToTrackSamples(v);
        const float x = track->SampleToParam(w + kSplineEditLead);
        // The piece before this edit ends where this one takes over.
        size_t i = params.size();
        for (size_t k = std::min(points.size(), params.size()); k > 0 && params[k - 1] > x; --k) --i;
        if (i < params.size()) {
            points.resize(std::min(points.size(), i));
            params.resize(i);
            rebuildForTheNextStep();
        }
        int end = 0;
        if (!InsertControlPointsFromJson(end, song, found->second.contents, v, static_cast<int>(i))) continue;
        if (node.m_Value.HorizontalMirror) {
            rebuildForTheNextStep();
            const int j = m_SelectedPoint;
            if (j >= 0 && static_cast<size_t>(j) < points.size() && static_cast<size_t>(j) < params.size()) {
                math::Vec3 at, side;
                math::Quat rotation;
                track->FrameAt(params[static_cast<size_t>(j)], at, rotation, &side);
                const math::Vec3 q = points[static_cast<size_t>(j)].position;
                for (size_t k = static_cast<size_t>(j) + 1; k < points.size(); ++k) {
                    TrackControlPoint& cp = points[k];
                    const math::Vec3 p = math::ReflectInPlane(cp.position, q, side);
                    math::Vec3 up = math::ReflectInPlane(cp.position + cp.up, q, side) - p;
                    const float length = glm::length(up);
                    up = length < 1e-6f ? math::Vec3(1.0f, 0.0f, 0.0f) : up / length;
                    cp.position = p;
                    cp.up = up;
                }
            }
        }
        rebuildForTheNextStep();
    }

    const double end = song->SamplesToPosition(game->m_SongEndSample.Load());
    while (!points.empty() && points.size() <= params.size() &&
           end < track->ParamToSongPosition(params[points.size() - 1], *song)) {
        params.erase(params.begin() + static_cast<std::ptrdiff_t>(points.size() - 1));
        points.pop_back();
    }
    const size_t m = points.size();
    if (m > 2) {
        for (size_t n = m - 2; n >= 1; --n) {
            const math::Vec3& p = points[n + 1].position;
            const math::Vec3 nearest = math::ClosestPointOnSegment(p, points[n].position, points[n - 1].position);
            if (glm::length(p - nearest) < kNearlyStraight)
                points.erase(points.begin() + static_cast<std::ptrdiff_t>(n + 1));
        }
    }
    if (points.size() < 4) track->ResetControlPoints();
    // Rebuilt whatever the steps above erased: the tangent table is still to
    // make, and a rebuild of unchanged points gives the tables they had. A
    // reset track's point parameters then match its points.
    track->RebuildSpline();
}

void TrackEditor::AutogenerateTrack(Song* song, bool announce) {
    Track* track = CurrentTrack();
    if (!track || !song || !song->m_SongData) return;
    const SongData& entry = *song->m_SongData;
    if (!entry.m_TrackSplineAutogenKnown || !entry.m_TrackSplineAutogen) return;
    std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
    if (announce) GetNarratedChannel() << "Autogenerating track...\n";
    std::vector<std::string> usable;
    for (const auto& [name, snippet] : m_Snippets)
        if (snippet.official) usable.push_back(name);
    if (usable.empty()) return;
    const int count = static_cast<int>(usable.size());
    const std::vector<Position> positions = song->GetBeatPositions(16.0f);
    int32_t seed = 0;
    for (char c : entry.m_Name) seed += static_cast<int8_t>(c);
    platform::Srand(static_cast<uint32_t>(seed));
    auto& edits = track->m_SplineEdits;
    edits.m_Nodes.clear();
    // The no-repeat draw leaves out the last snippet and needs two others.
    const bool noRepeat = count >= 3;
    if (!noRepeat)
        Logger::Get() << "track autogeneration: only " << count
                      << " official snippets; consecutive placements may repeat one\n";
    int prev = 0;
    for (const Position& at : positions) {
        int t;
        if (noRepeat) {
            do t = platform::Rand() % (count - 1);
            while (t == prev);
        } else {
            t = platform::Rand() % count;
        }
        prev = t;
        const bool mirrored = (platform::Rand() & 1) != 0;
        edits.SetValue(at, Track::SplineEdit{usable[static_cast<size_t>(t)], mirrored, false}, 0);
    }
    edits.SortByPosition();
    ApplySplineEdits(song);
}

void TrackEditor::RandomTrack() {
    Track* track = CurrentTrack();
    if (!track) return;
    std::vector<TrackControlPoint> points;
    math::Vec3 pos(0.0f, 0.0f, 0.0f);
    const math::Vec3 down(0.0f, -1.0f, 0.0f);
    auto unit = [](int r) { return static_cast<float>(r) / 16383.5f - 1.0f; };
    for (int n = 0; n < 50; ++n) {
        TrackControlPoint cp;
        cp.position = pos;
        cp.up = down;
        points.push_back(cp);
        const int r1 = platform::Rand();
        const int r2 = platform::Rand();
        const int r3 = platform::Rand();
        math::Vec3 dir = math::SafeNormalize(math::Vec3(unit(r3), unit(r2), unit(r1)));
        dir.y *= 0.5f;
        pos += dir * (static_cast<float>(platform::Rand()) / 54.611668f + 200.0f);
        if ((platform::Rand() & 1) != 0) {
            if ((platform::Rand() & 1) != 0) dir.y = 0.0f;
            else dir.x = dir.z = 0.0f;
            dir = math::SafeNormalize(dir);
            const math::Vec3 from = cp.position;
            for (float along : {100.0f, 300.0f}) {
                cp.position = from + along * dir;
                points.push_back(cp);
            }
        }
    }
    RecordCopy(std::move(points), "random track");
    RebuildTrack(false);
}

void TrackEditor::ReverseTrack() {
    Track* track = CurrentTrack();
    if (!track) return;
    std::vector<TrackControlPoint> points;
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        points.assign(track->m_ControlPoints.rbegin(), track->m_ControlPoints.rend());
    }
    RecordCopy(std::move(points), "reverse track");
    RebuildTrack(false);
}
