// Laying on-track objects along the track: posed copies of shared models, and
// copies bent over the track's curve.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/Game.h"
#include "core/Logger.h"
#include "editors/WorldEditor.h"
#include "song/Song.h"
#include "song/Track.h"
#include "world/WorldObject.h"
#include "world/WorldObjectMaterial.h"
#include "world/WorldObjectType.h"

namespace {

constexpr int kMaxRepeat = 100000;

// Without an editor the generation stays 0, so a placement stamped 0 counts as current until
// RefreshTrackPlacements overwrites its stamp with INT_MIN.
int CurrentGeneration(const Game& game) {
    return game.m_WorldEditor ? game.m_WorldEditor->m_PlacementGeneration.load() : 0;
}

// Menus and pastes can hand us any count: clamp it before a list is sized.
void ClampRepeat(WorldObject& object) {
    if (object.repeat >= 0 && object.repeat <= kMaxRepeat) return;
    const int clamped = std::clamp(object.repeat, 0, kMaxRepeat);
    Logger::Get() << "world object repeat " << object.repeat << " clamped to " << clamped << "\n";
    object.repeat = clamped;
}

float ParamAtBeat(const Track& track, Song& song, float beat) {
    return track.SampleToParam(song.AudioToTrackSamples(song.PositionToSamples(beat)));
}

// The track at one parameter: the frame's origin and rotation, the two wall positions negated (d
// is the lower bound across, e the upper), and the cylinder amount.
struct FrameSample {
    math::Vec3 point;
    math::Quat rotation;
    float e;
    float d;
    float cylinder;
};

// Float keys to sample indices by open addressing on the key's bits: a bend
// looks up every vertex, and a tree of nodes made that lookup cost more than
// the track itself. Equal keys are those that compare equal (0 and -0 alike).
class FloatSlots {
public:
    void Reset(size_t count) {
        // The size is a power of two, so that m_Mask can wrap an index, and at least twice the
        // count: 100 vertices give 256 slots. A vertex adds at most one key, so half the table
        // stays free and the probe in Find comes to an end.
        size_t size = 16;
        while (size < count * 2) size *= 2;
        // Old keys may stay, because a value of -1 alone marks a slot as free.
        m_Keys.resize(size);
        m_Values.assign(size, -1);
        m_Mask = size - 1;
    }
    // The slot of the key: -1 when the key is new (the caller fills it).
    int32_t& Find(float key) {
        // Adding 0 turns -0 into 0, so both have the same bits.
        key += 0.0f;
        uint32_t bits;
        std::memcpy(&bits, &key, sizeof bits);
        size_t i = (bits * 2654435769u) & m_Mask;
        while (m_Values[i] >= 0 && m_Keys[i] != bits) i = (i + 1) & m_Mask;
        // The slot counts as free until the caller fills the value, so that must happen before the
        // next Find on the same table.
        m_Keys[i] = bits;
        return m_Values[i];
    }

private:
    std::vector<uint32_t> m_Keys;
    std::vector<int32_t> m_Values;
    size_t m_Mask = 0;
};

// Kept per thread so that bending one copy after another allocates nothing.
struct BendScratch {
    std::vector<FrameSample> samples;
    FloatSlots byParam;
    FloatSlots byZ;
};
thread_local BendScratch t_BendScratch;

// One stale record to bend, with what its model entry gives it.
struct BendJob {
    StretchedPlacement* record;
    Model* source;
    float offset;
    WorldObjectType::Heights heights;
    bool horizontalMirror;
    bool verticalMirror;
    int materialIndex;
};

// More threads than this gain nothing on a few dozen copies.
constexpr unsigned kMostBendThreads = 8;

// Each job writes only its own record and reads the track and the song, which
// nobody changes while the caller waits here: the records are bent side by
// side. The helpers read the tables and time maps this thread reads (its pins,
// or the published ones), whichever thread it is.
void BendRecords(WorldObject& object, const std::vector<BendJob>& jobs, Song* song) {
    const auto bend = [&](const BendJob& job) {
        object.BendModelOntoTrack(*job.record, job.source, song, job.offset, job.heights.highest,
                                  job.heights.lowest, job.horizontalMirror, job.verticalMirror, job.materialIndex);
    };
    // 3 jobs on 16 cores take 3 threads, 40 jobs take 8. hardware_concurrency may return 0 when it
    // cannot tell, hence the floor of 1. No jobs gives 0 threads, and the loop below does nothing.
    const unsigned threads = std::min(
        {static_cast<unsigned>(jobs.size()), std::max(1u, std::thread::hardware_concurrency()), kMostBendThreads});
    if (threads <= 1) {
        for (const BendJob& job : jobs) bend(job);
        return;
    }
    const TrackTablesPinSlot tablesPin = t_TrackTablesPin;
    const SongMapsPinSlot mapsPin = t_SongMapsPin;
    // The threads draw job numbers from this counter, so no job is bent twice and a quick thread
    // simply takes more. Relaxed order is enough: the number need only be unique, and starting and
    // joining the threads orders the other data.
    std::atomic<size_t> next{0};
    // A helper's failure (out of memory, say) reaches the caller as it would
    // have bending alone, once every helper has stopped.
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto work = [&] {
        try {
            for (size_t i = next.fetch_add(1, std::memory_order_relaxed); i < jobs.size();
                 i = next.fetch_add(1, std::memory_order_relaxed))
                bend(jobs[i]);
        } catch (...) {
            // An exception leaving a helper's function would end the program. The first failure is
            // kept; the thread that failed takes no more jobs while the others carry on.
            std::lock_guard<std::mutex> lock(failureMutex);
            if (!failure) failure = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    try {
        for (unsigned k = 1; k < threads; ++k)
            helpers.emplace_back([&] {
                t_TrackTablesPin = tablesPin;
                t_SongMapsPin = mapsPin;
                work();
            });
    } catch (const std::system_error& error) {
        // No more threads to be had: the ones started and this one do the rest.
        Logger::Get() << "bending set pieces on " << helpers.size() + 1 << " threads: " << error.what() << "\n";
    }
    work();
    // Joining comes before the rethrow: the helpers use this function's locals by reference, and
    // destroying a joinable std::thread would end the program.
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

// Takes the track frame at song position b, shifts it sideways by the walls, and turns or scales
// it as the entry, the type and the object ask. The object's own timelines are read at a instead.
// Without a game, track, song or type the placement is left as it was.
void WorldObject::PlaceTrackCopy(TrackPlacement& placement, float b, Song* song, float a) {
    Game* game = Game::Get();
    if (!game || !game->m_Track || !song || !m_Type) return;
    const Track& track = *game->m_Track;
    Transform frame;
    track.TransformAtParam(track.SongPositionToParam(b, *song), frame);
    placement.position = frame.position;
    placement.rotation = frame.rotation;
    const math::Vec3 across = math::Rotate(frame.rotation, math::Vec3(-1.0f, 0.0f, 0.0f));
    placement.scale = math::Vec3(1.0f);
    const Position at(b);
    const float left = track.m_LeftWallPosition.m_Timeline.ValueAt(at);
    const float right = track.m_RightWallPosition.m_Timeline.ValueAt(at);
    // A left wall at -8 or a right wall at 8 gives a shift of 0; a left wall at -10 gives -2.
    const float w = placement.mirroredModel ? right - 8.0f : left + 8.0f;

    if (placement.entry && placement.entry->AlignToWorld) {
        math::Vec3 d = placement.entry->AlignToWorldOffset;
        if (placement.mirroredModel) d.x = -d.x;
        d.x -= w;
        // The offset is turned by the track frame before the rotation is reset, so the copy
        // follows the track's position but keeps the world's axes.
        placement.position += math::Rotate(placement.rotation, d);
        placement.rotation = math::IdentityQuat();
    } else if (!useTransformWhileOnTrack) {
        if (m_Type->CenteredOnTrack) {
            placement.position += across * ((left + right) * 0.5f);
            // 0.0625 is 1/16, so walls 16 apart leave the size as it is. Walls at -8 and 16 put
            // the copy at 4 and scale it by 1.5.
            placement.scale *= (right - left) * 0.0625f;
        } else {
            placement.position += across * w;
        }
    }
    if (useTransformWhileOnTrack) {
        // This writes to the object's own m_Transform, not just to the placement. While paused the
        // timelines are not sampled and the transform is used as it stands.
        if (!game->m_Paused.load()) {
            m_Transform.position = m_PositionTimeline.m_Timeline.ValueAt(Position(a));
            m_Transform.rotation = m_OrientationTimeline.ValueAt(Position(a));
        }
        Transform start;
        track.TransformAtParam(track.SongPositionToParam(placement.trackPosition, *song), start);
        placement.position += math::Rotate(start.rotation, m_Transform.position);
        // Replaces the rotation set above, including the one from AlignToWorld.
        placement.rotation = start.rotation * m_Transform.rotation;
    }
    placement.sphere = m_Type->m_BoundingSphere;
    placement.sphere.centre += placement.position;
}

// Types that do not stretch get posed copies of shared models, rebuilt together when the
// generation or the count changes. Stretched types get one bent model per record, and just the
// stale records are bent; the range, in track parameters, applies to these alone.
void WorldObject::RebuildTrackPlacements(Song* song, const float* rangeLo, const float* rangeHi) {
    if (!onTrack || !m_Type) return;
    Game* game = Game::Get();
    if (!game) return;
    std::lock_guard<std::recursive_mutex> lock(game->m_WorldObjectsMutex);
    ClampRepeat(*this);
    const int generation = CurrentGeneration(*game);
    WorldObjectType& type = *m_Type;
    const size_t typeModels = type.m_Models.size();

    if (!type.StretchOverTrack) {
        if (flipped || mirrored) type.BuildMirroredModels();
        const std::vector<Model*>& models = mirrored ? type.m_AllModels : flipped ? type.m_MirroredModels : type.m_Models;
        const size_t expected = models.size() * static_cast<size_t>(repeat);
        if (m_PlacementVersion == generation && m_Placements.size() == expected) return;
        m_PlacementVersion = generation;
        m_Placements.clear();
        m_Placements.reserve(expected);
        if (typeModels == 0 || type.m_SetPieceModels.size() < typeModels) return;
        for (size_t m = 0; m < models.size(); ++m) {
            float b = trackPosition;
            for (int k = 0; k < repeat; ++k) {
                TrackPlacement placement;
                placement.model = models[m];
                // m_AllModels holds the models followed by their mirror images: with 3 models,
                // index 4 is the mirror image of model 1 and shares its entry.
                placement.entry = &type.m_SetPieceModels[m % typeModels];
                placement.mirroredModel = mirrored ? m >= typeModels : flipped;
                placement.trackPosition = b;
                PlaceTrackCopy(placement, b, song, 0.0f);
                placement.materialIndex = m_Materials.empty() ? -1 : static_cast<int>(m % m_Materials.size());
                placement.writeToDepth = placement.entry->WriteToDepthBuffer;
                if (m == 0 && k == 0 && placement.model) {
                    Transform pose;
                    pose.position = placement.position;
                    pose.rotation = placement.rotation;
                    m_PlacementBounds = placement.model->GetBoundingBox(&pose);
                }
                m_Placements.push_back(placement);
                b += repeatBeatInterval;
            }
        }
        return;
    }

    if (!song || !game->m_Track) return;
    const size_t variants = (mirrored ? 2u : 1u) * (mirroredVertically ? 2u : 1u);
    const size_t perRepeat = variants * typeModels;
    // Resizing keeps the records already bent, so a higher repeat count leaves the earlier ones in
    // place. It is done before jobs takes pointers into this vector, since a resize could leave
    // them dangling.
    m_StretchedPlacements.resize(perRepeat * static_cast<size_t>(repeat));
    std::vector<bool> horizontal = flipped ? std::vector<bool>{true}
                                   : mirrored ? std::vector<bool>{false, true}
                                              : std::vector<bool>{false};
    std::vector<bool> vertical = flippedVertically    ? std::vector<bool>{true}
                                 : mirroredVertically ? std::vector<bool>{false, true}
                                                      : std::vector<bool>{false};
    float lo = 0.0f;
    float hi = 0.0f;
    const bool ranged = rangeLo && rangeHi;
    if (ranged) {
        lo = std::min(*rangeLo, *rangeHi);
        hi = std::max(*rangeLo, *rangeHi);
    }
    // The bounds come from the first record once a first repeat has been
    // visited; that record is bent (if at all) before any such visit.
    bool boundsWanted = false;
    std::vector<BendJob> jobs;
    for (size_t m = 0; m < typeModels && m < type.m_SetPieceModels.size(); ++m) {
        const SetPieceModel& entry = type.m_SetPieceModels[m];
        const WorldObjectType::Heights heights =
            m < type.m_ModelHeights.size() ? type.m_ModelHeights[m] : WorldObjectType::Heights{};
        float offset = 0.0f;
        for (int j = 0; j < repeat; ++j, offset += repeatBeatInterval) {
            const float start = trackPosition + offset;
            if (ranged) {
                const float pStart = ParamAtBeat(*game->m_Track, *song, start);
                const float pEnd = ParamAtBeat(*game->m_Track, *song, start + repeatBeatInterval);
                // A repeat that just touches the range is kept. One left out keeps its old stamp,
                // so a later call with another range still finds it stale.
                if (pEnd < lo || pStart > hi) continue;
            }
            if (entry.RepeatBegin && j > 0) continue;
            if (entry.RepeatEnd && j < repeat - 1) continue;
            // With both m_Any flags set and 3 repeats, the first repeat takes the RepeatBegin
            // entries, the last the RepeatEnd entries, and the middle one those with neither flag.
            if (type.m_AnyRepeatBegin && j == 0 && !entry.RepeatBegin) continue;
            if (type.m_AnyRepeatEnd && j == repeat - 1 && !entry.RepeatEnd) continue;
            // Records are ordered by repeat, then model, then variant. With 2 models and 2
            // variants perRepeat is 4, so repeat 3 of model 1 starts at 3 * 4 + 1 * 2 = 14.
            size_t index = static_cast<size_t>(j) * perRepeat + m * variants;
            for (bool v : vertical)
                for (bool h : horizontal) {
                    StretchedPlacement& record = m_StretchedPlacements[index++];
                    if (record.generation == generation) continue;
                    jobs.push_back({&record, type.m_Models[m], offset, heights, h, v, static_cast<int>(m)});
                    record.writeToDepth = entry.WriteToDepthBuffer;
                }
            if (j == 0) boundsWanted = true;
        }
    }
    BendRecords(*this, jobs, song);
    if (boundsWanted && !m_StretchedPlacements.empty() && m_StretchedPlacements[0].model)
        m_PlacementBounds = m_StretchedPlacements[0].model->GetBoundingBox(nullptr);
}

// Turns a vertex's z into a beat within the copy's repeat interval, and lets the track frame at
// that beat carry its x and y. The source is shared and stays untouched; the bent model is built
// aside and put into the record at the end.
void WorldObject::BendModelOntoTrack(StretchedPlacement& record, Model* source, Song* song, float offset, float maxZ,
                                     float minZ, bool horizontalMirror, bool verticalMirror, int materialIndex) {
    Game* game = Game::Get();
    record.horizontalMirror = horizontalMirror;
    record.verticalMirror = verticalMirror;
    record.materialIndex = materialIndex;
    // Stamped before the checks below, so a model that cannot be bent is not tried again at the
    // same generation.
    record.generation = game ? CurrentGeneration(*game) : 0;
    // Trimming 0.02 from both ends makes a copy reach slightly past its interval, into its
    // neighbours. Heights 0 to 16 give a zLo of 0.02 and a span of 15.96, and a vertex at z = 0
    // lands just before the start.
    const float zLo = minZ + 0.02f;
    const float span = (maxZ - 0.02f) - zLo;
    // Written as !(span > 0) so that a NaN span is refused too.
    if (!source || !game || !game->m_Track || !song || !m_Type || !(span > 0.0f)) {
        // A flat or empty model (or a "minZ" above its top) has no length to stretch.
        if (source && !(span > 0.0f))
            Logger::Get() << "set piece " << m_Type->Name << ": model " << source->m_SourcePath
                          << " has no length along z to bend over the track\n";
        record.model.reset();
        record.sphere = Model::Sphere{};
        return;
    }
    auto bent = std::make_unique<Model>(source->m_DrawType);
    bent->m_SourcePath = source->m_SourcePath;
    bent->m_TextureParent = source->m_TextureParent ? source->m_TextureParent : source;
    bent->m_DefaultSpecularStrength = source->m_DefaultSpecularStrength;
    bent->m_DefaultReflectiveStrength = source->m_DefaultReflectiveStrength;
    // Written vertex by vertex below: one pass over the source, no copy first.
    bent->m_Data.reserve(source->m_Data.size());
    bent->m_GLTextureFiltering = source->m_GLTextureFiltering;

    const Track& track = *game->m_Track;
    const float scale = m_Type->Scale;
    const float start = offset + trackPosition;
    // One track evaluation per track parameter; a model's vertices share few
    // z values, so the sample of each z is kept too.
    BendScratch& scratch = t_BendScratch;
    scratch.samples.clear();
    scratch.byParam.Reset(source->m_Data.size());
    scratch.byZ.Reset(source->m_Data.size());
    float lastZ = 0.0f;
    int32_t lastSample = -1;
    for (Model::Data vertex : source->m_Data) {
        float x = vertex.position.x;
        float y = vertex.position.y;
        const float z = vertex.position.z - zLo;
        // The shift comes before the mirroring, so x is reflected about the shifted origin: 0
        // becomes -7.998, or 7.998 when mirrored.
        if (!centered) x -= 7.998f;
        if (horizontalMirror) x = -x;
        // Reflects about 4.75: 0 and 9.5 change places.
        if (verticalMirror) y = 9.5f - y;
        // Neighbouring vertices of a triangle often share their z.
        if (lastSample < 0 || !(z == lastZ)) {
            int32_t& atZ = scratch.byZ.Find(z);
            if (atZ < 0) {
                // With an interval of 4 and a start at beat 10, a z a quarter along the span gives
                // beat 11.
                const float b = z / span * repeatBeatInterval + start;
                // One snap of the beat serves the tempo map and the three timelines.
                const Position at(b);
                const float w = track.SecondsToParam(static_cast<float>(
                    song->AudioToTrackSeconds(static_cast<float>(song->PositionToSeconds(b, at)))));
                int32_t& found = scratch.byParam.Find(w);
                if (found < 0) {
                    FrameSample sample;
                    track.FrameAt(w, sample.point, sample.rotation);
                    sample.cylinder = track.CylinderAt(at);
                    sample.e = -track.WallPositionAt(true, at, sample.cylinder);
                    sample.d = -track.WallPositionAt(false, at, sample.cylinder);
                    found = static_cast<int32_t>(scratch.samples.size());
                    scratch.samples.push_back(sample);
                }
                atZ = found;
            }
            lastZ = z;
            lastSample = atZ;
        }
        const FrameSample& f = scratch.samples[static_cast<size_t>(lastSample)];
        const float xs = scale * x;
        y *= scale;
        float across;
        // With d = -8 and e = 8, xs is unchanged. With d = -8 and e = 16, an xs of 4 becomes 4 *
        // 24 / 16 + 4 = 10, while an xs of 20 lies past e and moves by 8 to 28.
        if (f.d < xs && xs < f.e) across = xs * (f.e - f.d) * 0.0625f + (f.d + f.e) * 0.5f;
        else if (xs > f.e) across = xs + (f.e - 8.0f);
        else across = xs + (f.d + 8.0f);
        if (std::fabs(f.cylinder) > 0.01f) {
            const math::Vec3 rolled = BendOntoCylinder(f.e, f.d, math::Vec2(across, y), f.cylinder);
            across = rolled.x;
            y = rolled.y;
        }
        // The z here is 0 because the place along the track is already in f.point.
        vertex.position = math::Rotate(f.rotation, math::Vec3(across, y, 0.0f)) + f.point;
        vertex.normal = math::Rotate(f.rotation, vertex.normal);
        bent->m_Data.push_back(vertex);
    }
    record.sphere = bent->GetBoundingSphere();
    // The old copy's buffers go through the deferred deletion.
    record.model = std::move(bent);
}

void WorldObject::PreloadModels() {
    if (!m_Type) return;
    for (Model* model : m_Type->m_Models)
        if (model) model->Preload();
    for (Model* model : m_Type->m_AllModels)
        if (model) model->Preload();
    for (StretchedPlacement& record : m_StretchedPlacements)
        if (record.model) record.model->Preload();
    for (TrackPlacement& placement : m_Placements)
        if (placement.model) placement.model->Preload();
}

Model::Box WorldObject::GetWorldBox() const {
    if (onTrack) return m_PlacementBounds;
    Model::Box box = m_Type ? m_Type->m_Bounds : Model::Box{};
    box.minimum += m_Transform.position;
    box.maximum += m_Transform.position;
    return box;
}

// Without a game the returned lock owns no mutex, and callers go on unlocked. The result must be
// held in a variable for as long as the objects are used.
std::unique_lock<std::recursive_mutex> LockWorldObjects() {
    Game* game = Game::Get();
    return game ? std::unique_lock<std::recursive_mutex>(game->m_WorldObjectsMutex)
                : std::unique_lock<std::recursive_mutex>();
}

void WorldObject::SetOnTrack(bool on) {
    if (onTrack == on) return;
    if (!on) {
        std::unique_lock<std::recursive_mutex> lock = LockWorldObjects();
        onTrack = false;
        m_StretchedPlacements.clear();
        m_Placements.clear();
        return;
    }
    {
        std::unique_lock<std::recursive_mutex> lock = LockWorldObjects();
        onTrack = true;
        trackPosition = g_EditorCursor.value;
    }
    RefreshTrackPlacements();
}

void WorldObject::RefreshTrackPlacements() {
    Game* game = Game::Get();
    if (!game) return;
    {
        std::lock_guard<std::recursive_mutex> lock(game->m_WorldObjectsMutex);
        m_PlacementVersion = INT_MIN;
        for (StretchedPlacement& record : m_StretchedPlacements) record.generation = INT_MIN;
    }
    // Without a current song the stamps stay stale, so the next rebuild that has one does the
    // work.
    if (t_CurrentSong) RebuildTrackPlacements(t_CurrentSong);
}
