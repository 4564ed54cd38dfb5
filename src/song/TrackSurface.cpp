// The textured strips that show the track's surface types.
#include <cmath>
#include <mutex>

#include "core/Game.h"
#include "platform/Random.h"
#include "render/DamagingTrack.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

constexpr float kHalfWidth = 8.0f;
constexpr float kBeatStep = 0.0625f;  // 1/16 beat, exact in float
constexpr float kSegmentBeats = 4.0f;

// A normal nudged by up to 0.004 on each axis, so neighbouring strips do not shade alike.
math::Vec3 JitteredNormal(const math::Vec3& up) {
    // The three draws are separate statements so that they happen in a fixed order, z then y then
    // x; as constructor arguments their order would be unspecified.
    const float z = static_cast<float>(platform::Rand()) / 4095874.75f - 0.004f;
    const float y = static_cast<float>(platform::Rand()) / 4095874.75f - 0.004f;
    const float x = static_cast<float>(platform::Rand()) / 4095874.75f - 0.004f;
    return math::SafeNormalize(up + math::Vec3(x, y, z));
}

}  // namespace

// The lock is held over both the clear and the rebuild, since BuildSurfacePieces appends to
// m_SurfacePieces without locking. When that returns early, the list stays empty.
void Track::GenerateTrackVertices(Song* song) {
    std::lock_guard<std::mutex> lock(m_VertexMutex);
    m_SurfacePieces.clear();
    BuildSurfacePieces(song);
}

void Track::BuildSurfacePieces(Song* song) {
    if (!IsDamagingTrackEnabled(song)) return;
    const Game* game = Game::Get();
    const int64_t endSample = game ? game->m_SongEndSample.Load() : 0;
    const float endBeat =
        static_cast<float>(song->SecondsToPosition(static_cast<double>(song->AudioToTrackSamples(endSample)) / 44100.0));
    const float length = Tables().m_Length;
    // The loop below ends only once a beat exceeds endBeat, which NaN or infinity would prevent.
    // The negated test also turns away a NaN length before it is used as a divisor.
    if (!std::isfinite(endBeat) || !(length > 0.0f)) return;

    std::vector<std::pair<math::Vec3, math::Quat>> run;
    int runType = 0;
    bool open = false;
    auto close = [&]() {
        if (open) BuildSurfacePiece(run, runType);
        run.clear();
        open = false;
    };

    bool finished = false;
    for (float c = 0.0f; !finished; c += kSegmentBeats) {
        // Both ends are included, so a full stretch of four beats gives 65 frames, and its last
        // beat is sampled again as the first of the next stretch. The strips therefore meet
        // without a gap.
        for (float h = c; h <= c + kSegmentBeats; h += kBeatStep) {
            if (h > endBeat) {
                finished = true;
                break;
            }
            // Seconds times 100 over the length gives a fraction of the track: 30 s on a length of
            // 6000 is 0.5.
            const float x = static_cast<float>(song->PositionToSeconds(h) * 100.0 / length);
            std::pair<math::Vec3, math::Quat> frame;
            FrameAt(x, frame.first, frame.second, nullptr, true);
            const int type = TrackTypeAt(Position(h), false);
            if (open && type != runType) {
                // The frame where the type changes ends the old run and also begins the new one.
                // With a change at beat 1 the first run holds 17 frames, beats 0 to 1, and the
                // next starts at beat 1 again. A change on a stretch's last beat leaves a run of
                // one frame, which BuildSurfacePiece drops.
                run.push_back(frame);
                close();
            }
            if (!open) {
                open = true;
                runType = type;
            }
            run.push_back(frame);
        }
        close();
    }
}

void Track::BuildSurfacePiece(const std::vector<std::pair<math::Vec3, math::Quat>>& frames, int type) {
    if (type == TrackType_None) return;
    // A single frame spans nothing to draw.
    if (frames.size() < 2) return;
    if (type == TrackType_Nine) type = TrackType_Normal;
    auto model = std::make_unique<Model>(4);
    model->m_Name = "track";
    model->m_Data.reserve((frames.size() - 1) * 6);

    const float n = static_cast<float>(frames.size());
    Model::Data previousA;
    Model::Data previousB;
    math::Vec3 previousUp(0.0f);
    for (size_t i = 0; i < frames.size(); ++i) {
        const math::Vec3& position = frames[i].first;
        const math::Quat& rotation = frames[i].second;
        const math::Vec3 s = math::Rotate(rotation, math::Vec3(1.0f, 0.0f, 0.0f));
        const math::Vec3 up = math::Rotate(rotation, math::Vec3(0.0f, 1.0f, 0.0f));
        Model::Data a;
        Model::Data b;
        a.position = position + s * kHalfWidth;
        b.position = position - s * kHalfWidth;
        a.color = b.color = math::Vec4(1.0f);
        if (i >= 1) {
            // Both edges of a quad get the same v, so it steps from quad to quad instead of
            // sliding along one. For 65 frames it falls from 64/65 to 1/65.
            const float v = 1.0f - static_cast<float>(i) / n;
            a.uv = previousA.uv = math::Vec2(0.0f, v);
            b.uv = previousB.uv = math::Vec2(1.0f, v);
            a.normal = JitteredNormal(up);
            b.normal = JitteredNormal(up);
            // The shared edge gets fresh normals here, so it differs slightly between the two
            // quads that meet on it.
            previousA.normal = JitteredNormal(previousUp);
            previousB.normal = JitteredNormal(previousUp);
            model->AddTriangle(a, b, previousA);
            model->AddTriangle(previousB, previousA, b);
        }
        previousA = a;
        previousB = b;
        previousUp = up;
    }

    auto piece = std::make_unique<TrackSurfacePiece>();
    piece->type = type;
    // Taken once all triangles are in, and before the model is moved into the piece.
    piece->bounds = model->GetBoundingSphere();
    // The game's surface texture of the type (empty until the start-up assets
    // load it) and its full-bright shader.
    Game* game = Game::Get();
    model->m_DiffuseOverride = game && type >= 0 && type < 10 ? game->m_TrackSurfaceTextures[type].get() : nullptr;
    model->m_DefaultSpecularStrength = 0.4f;
    model->m_DefaultReflectiveStrength = 0.3f;
    model->m_Shader = game ? game->m_FullBrightShader.get() : nullptr;
    piece->model = std::move(model);
    m_SurfacePieces.push_back(std::move(piece));
}
