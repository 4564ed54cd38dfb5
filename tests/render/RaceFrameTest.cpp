// The race frame's values, the chase camera and the note passes, without GL:
// the passes draw into a recording backend.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../core/CoreTestSupport.h"
#include "audio/SoundEffectPlayer.h"
#include "campaign/MissionNode.h"
#include "core/MainLoop.h"
#include "core/RelaxedAccess.h"
#include "editors/WorldEditor.h"
#include "library/SongData.h"
#include "platform/Random.h"
#include "render/NoteModels.h"
#include "race/Judgement.h"
#include "race/rivals/BoostAttack.h"
#include "render/RaceFrame.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

// What the passes asked to draw, in order.
class RecordingBackend : public NoteDrawBackend {
public:
    struct Draw {
        std::string what;  // "strip", "model", "label"
        NoteAsset asset = NoteAsset::None;
        int index = 0;
        float alpha = 0.0f;
        bool hasColor = false;
        glm::vec4 color{0.0f};
        const void* model = nullptr;
    };
    void Label(const char* label) override { draws.push_back({std::string("label:") + label}); }
    void SetDepthTest(bool) override {}
    void SetCulling(bool) override {}
    void SetFrontFaceFlipped(bool) override {}
    void SetStripReveal(bool, bool, float, float) override {}
    void DrawStrip(ZigZagModel& model, NoteAsset texture, float, float, float alpha, const glm::vec4* color, float,
                   const glm::vec4*) override {
        draws.push_back({"strip", texture, 0, alpha, color != nullptr, color ? *color : glm::vec4(0.0f), &model});
    }
    void DrawModel(Model* model, NoteAsset asset, int index, const Transform*, const glm::vec4* color,
                   float alpha) override {
        draws.push_back({"model", asset, index, alpha, color != nullptr, color ? *color : glm::vec4(0.0f), model});
    }
    int64_t AddHoldGlow(const HoldGlowRequest&, SongNote&) override {
        ++spawned;
        return ++nextId;
    }
    void KillParticle(int64_t id) override { killed.push_back(id); }

    size_t Count(const std::string& what, NoteAsset asset) const {
        size_t n = 0;
        for (const Draw& d : draws) n += d.what == what && d.asset == asset;
        return n;
    }
    std::vector<Draw> draws;
    int spawned = 0;
    int64_t nextId = 0;
    std::vector<int64_t> killed;
};

class FrameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_Entry.m_GameVersion = 2;
        m_Song.m_SongData = &m_Entry;
        m_Song.RebuildTempoMap();
        t_CurrentSong = &m_Song;
        Car& rig = m_Game->m_PlayerCars[0];
        rig.m_RigLevel = 2;
        rig.m_PlayerIndex = 0;
        rig.SetUpStats();
        m_Game->m_windowWidth = 1280;
        m_Game->m_windowHeight = 720;
        // Every race frame starts with all draw flags on.
        InitFlagPairs(*m_Game);
    }
    void TearDown() override { t_CurrentSong = nullptr; }

    SongCommand& AddCommand(int64_t time, int type, int64_t hold = 0) {
        auto command = std::make_unique<SongCommand>(time, Position(static_cast<float>(m_Song.SamplesToPosition(time))));
        SongNote& note = command->m_Notes.emplace_back();
        note.m_ButtonType = type;
        note.m_HoldLength = hold;
        note.m_NoteTime = time;
        m_Song.m_PlayerCommands[0].push_back(std::move(command));
        return *m_Song.m_PlayerCommands[0].back();
    }

    RaceFrame FrameAt(int64_t t) {
        RaceFrame frame;
        frame.drawTime = t;
        frame.trackTime = m_Song.AudioToTrackSamples(t);
        frame.beat = m_Song.SamplesToPosition(t);
        return frame;
    }

    // The poses the render thread gives `rig` at 0.5 s and 2 s, the times the
    // pose tests alternate between.
    struct PlacedPoses {
        int64_t times[2] = {22050, 88200};
        Transform poses[2];
        // One of the two, whole.
        bool Contains(const Transform& pose) const {
            for (const Transform& p : poses)
                if (pose.position == p.position && pose.rotation == p.rotation && pose.scale == p.scale) return true;
            return false;
        }
    };
    static PlacedPoses PlaceTwice(Car& rig) {
        PlacedPoses placed;
        for (int i = 0; i < 2; ++i) {
            rig.UpdateTransform(placed.times[i], placed.times[i]);
            placed.poses[i] = rig.Entity::GetTransform();
        }
        return placed;
    }

    ScopedGame m_Game;
    SongData m_Entry;
    Song m_Song;
};

}  // namespace

TEST(RaceFrameValues, TimesOffsetsDistancesAndBeat) {
    // The previous draw time is held within a quarter second below raw.
    EXPECT_EQ(ClampPreviousDrawTime(0, 100000), 100000 - 11025);
    EXPECT_EQ(ClampPreviousDrawTime(95000, 100000), 95000);
    EXPECT_EQ(ClampPreviousDrawTime(120000, 100000), 100000);
    EXPECT_EQ(DrawTimeFromRaw(44100, 20), 44100 - 882);
    EXPECT_EQ(DrawTimeFromRaw(-100, 0), -100);

    struct Beat {
        double beat;
        bool lessFlashing;
        float value;
    };
    for (const Beat& b : {Beat{3.0, false, 1.0f}, Beat{3.75, false, 0.5f}, Beat{3.75, true, 0.5f}, Beat{2.0, true, 0.5f}})
        EXPECT_FLOAT_EQ(WorldBeatValue(b.beat, b.lessFlashing), b.value) << b.beat;

    struct Hud {
        int players, width, height;
        float offset;
    };
    for (const Hud& h : {Hud{2, 1280, 720, 6.0f}, Hud{1, 1024, 768, 2.0f}, Hud{1, 1280, 720, 0.0f}, Hud{1, 1280, 860, 2.0f}, Hud{1, 1280, 800, 0.0f}})
        EXPECT_FLOAT_EQ(TrackEdgeHudOffsetFor(h.players, h.width, h.height), h.offset) << h.width << "x" << h.height;
}

TEST(RaceFrameValues, DrawDistanceSettings) {
    ScopedGame game;
    struct Case {
        int setting;
        float distance;
    };
    for (const Case& c : {Case{0, 400.0f}, Case{1, 1000.0f}, Case{2, 3000.0f}}) {
        game->m_DrawDistance = c.setting;
        UpdateDrawDistance(*game, 0.0f);
        EXPECT_FLOAT_EQ(game->m_DrawDistanceUnits, c.distance);
        EXPECT_FLOAT_EQ(game->m_FadeDistance, c.distance);
        EXPECT_FLOAT_EQ(game->m_DrawDistanceSq, c.distance * c.distance);
    }
    // An unknown setting keeps both.
    game->m_DrawDistance = 7;
    UpdateDrawDistance(*game, 0.0f);
    EXPECT_FLOAT_EQ(game->m_DrawDistanceUnits, 3000.0f);
    // Automatic: over budget it falls by 7.5 per 8.3 ms of work, never below 300.
    game->m_DrawDistance = 3;
    game->m_DrawDistanceFPSTarget = 60.0f;
    game->m_AutoDrawDistanceTarget = 305.0f;
    game->m_RenderFrameWorkUs = 8333 * 3;
    UpdateDrawDistance(*game, 0.0f);
    EXPECT_FLOAT_EQ(game->m_DrawDistanceUnits, 300.0f);
    // Under budget it rises, never above 5000 / (1 + stretch).
    game->m_AutoDrawDistanceTarget = 2499.98f;
    game->m_RenderFrameWorkUs = 1000;
    UpdateDrawDistance(*game, 1.0f);
    EXPECT_FLOAT_EQ(game->m_DrawDistanceUnits, 2500.0f);
}

TEST(RaceFrameValues, RampValueAndChains) {
    EXPECT_FLOAT_EQ(RampValue(735, 735, 0.0f, 1.0f, 0.5f, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(RampValue(735, 735, 0.0f, 1.0f, 0.5f, 0.1f), 0.1f);
    EXPECT_FLOAT_EQ(RampValue(-5, 735, 0.3f, 1.0f, 0.5f, 0.5f), 0.3f);
    EXPECT_FLOAT_EQ(RampValue(7350, 735, 0.9f, 1.0f, 0.5f, 0.5f), 1.0f);  // never past the target

    math::Vec3 chain[20];
    for (int i = 0; i < 20; ++i) chain[i] = math::Vec3(0.0f, 0.0f, static_cast<float>(i));
    const math::Vec3 z(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(IntersectChainWithPlane(chain, math::Vec3(0, 0, 4.5f), z), math::Vec3(0, 0, 4.5f));
    EXPECT_EQ(IntersectChainWithPlane(chain, math::Vec3(0, 0, -3.0f), z), math::Vec3(0, 0, -3.0f));  // ray back
    EXPECT_EQ(IntersectChainWithPlane(chain, math::Vec3(0, 0, 30.0f), z), math::Vec3(0, 0, 30.0f));  // ray ahead
    EXPECT_EQ(IntersectChainWithPlane(chain, math::Vec3(0, 0, 5.0f), math::Vec3(1, 0, 0)), math::Vec3(0.0f));
}

TEST_F(FrameFixture, CameraHeightsFieldOfViewAndPlanes) {
    AddCommand(44100, 0);
    Car& rig = m_Game->m_PlayerCars[0];
    RaceFrame frame = FrameAt(22050);
    m_Game->ComputeRaceCamera(0, frame);
    const ViewTransform& view = m_Game->m_ViewTransform;
    math::Vec3 P;
    math::Quat R, T;
    rig.GetTransform(P, R, frame.drawTime, frame.drawTime, nullptr, &T);
    // At rest: 4.5 above the rig with an 80 degree view; near 0.1, far 5000.
    EXPECT_FLOAT_EQ(frame.fieldOfView, 80.0f);
    EXPECT_NEAR(view.m_EyePosition.y - P.y, 4.5f, 0.1f);
    EXPECT_NEAR(P.z - view.m_EyePosition.z, 2.2f, 0.2f);
    EXPECT_LT(view.m_EyePosition.z, P.z);
    const math::Mat4 expected = glm::perspective(math::DegreesToRadians(80.0f), 1280.0f / 720.0f, 0.1f, 5000.0f);
    EXPECT_EQ(view.m_ProjectionMatrix, expected);
    for (const math::Vec3& plane : m_Game->m_PlayerViews[0].planes)
        EXPECT_NEAR(glm::length(plane), 1.0f, 1e-4f);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) ASSERT_TRUE(std::isfinite(view.m_ViewMatrix[i][j]));

    // Two players: half the width for the aspect.
    m_Game->m_NumPlayers = 2;
    m_Game->ComputeRaceCamera(0, frame);
    EXPECT_EQ(view.m_ProjectionMatrix,
              glm::perspective(math::DegreesToRadians(80.0f), 640.0f / 720.0f, 0.1f, 5000.0f));
}

TEST_F(FrameFixture, CameraFramesTheTargetBarAndTheTrackAhead) {
    // Where a player looks: the bar under the rig wide across the lower part
    // of the view, centred, and the track ahead above it near the middle.
    const Car& rig = m_Game->m_PlayerCars[0];
    for (int players : {1, 2}) {
        m_Game->m_NumPlayers = players;
        RaceFrame frame = FrameAt(22050);
        m_Game->ComputeRaceCamera(0, frame);
        const ViewTransform& view = m_Game->m_ViewTransform;
        const float middle = m_Game->m_Track->TrackMiddleAt(rig.m_RigLevel, Position(static_cast<float>(frame.beat)));
        const Transform lane = m_Game->m_Track->FrameAtSongPosition(m_Song, frame.beat, math::Vec2(-middle, 0.0f));
        const math::Vec3 right = math::Rotate(lane.rotation, math::Vec3(1.0f, 0.0f, 0.0f));
        math::Vec3 centre, left, rightEdge;
        EXPECT_TRUE(view.WorldToScreen(lane.position, centre, false)) << players;
        EXPECT_NEAR(centre.x, 0.5f, 0.05f) << players;
        EXPECT_GT(centre.y, 0.6f) << players;
        EXPECT_LT(centre.y, 1.0f) << players;
        // The bar's ends (lateral 5.332 either way): +x is on the left. In a
        // half-width view they reach past its sides.
        EXPECT_EQ(view.WorldToScreen(lane.position + right * 5.332f, left, false), players == 1) << players;
        EXPECT_EQ(view.WorldToScreen(lane.position - right * 5.332f, rightEdge, false), players == 1) << players;
        EXPECT_LT(left.x, rightEdge.x) << players;
        EXPECT_GT(rightEdge.x - left.x, 0.5f) << players;
        // One and two seconds ahead: higher up, still near the middle.
        float previousY = centre.y;
        for (int64_t ahead : {int64_t{44100}, int64_t{88200}}) {
            const Transform next = m_Game->m_Track->FrameAtSongPosition(
                m_Song, m_Song.SamplesToPosition(frame.drawTime + ahead), math::Vec2(-middle, 0.0f));
            math::Vec3 screen;
            EXPECT_TRUE(view.WorldToScreen(next.position, screen, false)) << players << " " << ahead;
            EXPECT_NEAR(screen.x, 0.5f, 0.1f) << players << " " << ahead;
            EXPECT_LT(screen.y, previousY) << players << " " << ahead;
            previousY = screen.y;
        }
    }
}

TEST_F(FrameFixture, CameraSoloScoreLanesFixTheSpeed) {
    m_Game->m_RaceMode = 1;
    RaceFrame frame = FrameAt(22050);
    for (int lane = 0; lane < 5; ++lane) {
        m_Game->m_PlayerCars[0].m_RigLevel = lane;
        m_Game->ComputeRaceCamera(0, frame);
        EXPECT_FLOAT_EQ(m_Game->m_RaceCamera[0].speed, 35.0f + 10.0f * static_cast<float>(lane));
    }
}

TEST_F(FrameFixture, CameraReadsTheRigWhileTheMainThreadSetsItUpAndMovesIt) {
    // The render thread aims the camera while the main thread sets the rig up
    // (a restart) and moves it: top speed, speed, lean and hyper drift are
    // published as relaxed atomics, so the thread sanitizer sees no race and
    // every frame is whole.
    Car& rig = m_Game->m_PlayerCars[0];
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::atomic<bool> finite{true};
    std::thread render([&] {
        RaceFrame frame = FrameAt(22050);
        while (!stop.load() || frames.load() < 20) {
            frame.frameStep = frame.trackStep = 735;
            m_Game->ComputeRaceCamera(0, frame);
            if (!std::isfinite(m_Game->m_RaceCamera[0].speed) || !std::isfinite(m_Game->m_AberrationKick))
                finite = false;
            frames.fetch_add(1);
        }
    });
    for (int i = 0; i < 200; ++i) {
        rig.SetUpStats();
        rig.ApproachSpeed(60.0f, 1.0f, 1.0f);
        rig.Steer(i % 2 ? 0.5f : -0.5f, true);
        RelaxedStore(rig.m_HyperStart, int64_t{0});
        RelaxedStore(rig.m_HyperDrift, i % 2 == 0);
    }
    stop = true;
    render.join();
    EXPECT_TRUE(finite.load());
    EXPECT_GE(frames.load(), 20);

    // Settled, the camera speed reaches the rig's and a hyper drift past its
    // lock-out kicks the aberration up.
    RelaxedStore(rig.m_HyperDrift, true);
    RaceFrame frame = FrameAt(22050);
    frame.frameStep = frame.trackStep = 735;
    for (int i = 0; i < 400; ++i) m_Game->ComputeRaceCamera(0, frame);
    EXPECT_NEAR(m_Game->m_RaceCamera[0].speed, rig.m_Speed, 1e-3f);
    EXPECT_GT(m_Game->m_AberrationKick, 0.9f);
}

TEST_F(FrameFixture, RigPosesTheRenderThreadPlacesReachTheMainThreadWhole) {
    // The render thread places a rival for every frame it draws while the main
    // thread sweeps the collisions, lets the rival's attack sphere ride with it
    // and moves its sound: each pose the main thread takes is one the render
    // thread placed, never part of one and part of the next.
    Car rival;
    rival.Register();
    rival.m_RigLevel = 2;
    const PlacedPoses placed = PlaceTwice(rival);
    const int64_t (&times)[2] = placed.times;
    ASSERT_NE(placed.poses[0].position, placed.poses[1].position);
    const auto isPlaced = [&](const Transform& pose) { return placed.Contains(pose); };
    BoostAttack sphere(&rival);
    sphere.Register();
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread render([&] {
        t_CurrentSong = &m_Song;
        for (int i = 0; !stop.load() || frames.load() < 20; ++i) {
            rival.UpdateTransform(times[i % 2], times[i % 2]);
            frames.fetch_add(1);
        }
    });
    int torn = 0;
    for (int i = 0; i < 500; ++i) {
        Entity::UpdateAll();
        Entity::CheckCollisions();
        torn += !isPlaced(rival.Entity::GetTransform());
        torn += !isPlaced(sphere.GetTransform());
    }
    stop = true;
    render.join();
    EXPECT_EQ(torn, 0);
    EXPECT_GE(frames.load(), 20);
}

TEST_F(FrameFixture, TheSoundListenersTakeWholePosesTheRenderThreadPlaces) {
    // The render thread places the player's rig for every frame it draws while
    // the main thread's tick puts the sound listener at the rig: each listener
    // pose is one the render thread placed, never part of one and part of the next.
    Car& rig = m_Game->m_PlayerCars[0];
    const PlacedPoses placed = PlaceTwice(rig);
    const int64_t (&times)[2] = placed.times;
    ASSERT_NE(placed.poses[0].position, placed.poses[1].position);
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread render([&] {
        t_CurrentSong = &m_Song;
        for (int i = 0; !stop.load() || frames.load() < 20; ++i) {
            rig.UpdateTransform(times[i % 2], times[i % 2]);
            frames.fetch_add(1);
        }
    });
    const SoundEffectPlayer& sounds = SoundEffectPlayer::Get();
    int torn = 0;
    for (int i = 0; i < 500; ++i) {
        UpdateSoundListeners(*m_Game, 1);
        torn += !placed.Contains(sounds.m_Listeners[0]);
    }
    stop = true;
    render.join();
    EXPECT_EQ(torn, 0);
    EXPECT_GE(frames.load(), 20);
}

TEST_F(FrameFixture, CameraStaysAboveTheTrackAndFinite) {
    // A camera height far below the track would put the eye under it; the
    // ground clamp holds it 0.5 above the rig.
    m_Game->m_Track->m_CameraHeight.m_Timeline.SetValue(Position(0.0f), -30.0f, 0);
    RaceFrame frame = FrameAt(22050);
    m_Game->ComputeRaceCamera(0, frame);
    math::Vec3 P;
    math::Quat R, T;
    m_Game->m_PlayerCars[0].GetTransform(P, R, frame.drawTime, frame.drawTime, nullptr, &T);
    const math::Vec3 up = math::Rotate(T, math::Vec3(0, 1, 0));
    EXPECT_GE(glm::dot(m_Game->m_ViewTransform.m_EyePosition - (P + up * 0.5f), up), -1e-3f);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) ASSERT_TRUE(std::isfinite(m_Game->m_ViewTransform.m_ViewMatrix[i][j]));
}

TEST_F(FrameFixture, CommandVisibility) {
    Car& rig = m_Game->m_PlayerCars[0];
    SongCommand empty(44100, Position(1.0f));
    SongCommand& near = AddCommand(44100, 0);
    SongCommand& far = AddCommand(44100 * 12, 0);
    SongCommand& beyond = AddCommand(44100 * 8, 0);  // past the scroll window of 4 s at level 2
    float alpha = 0.7f;
    EXPECT_FALSE(m_Game->IsCommandVisible(0, rig, empty, alpha));
    EXPECT_TRUE(m_Game->IsCommandVisible(0, rig, near, alpha));
    EXPECT_FLOAT_EQ(alpha, 0.7f);
    EXPECT_FALSE(m_Game->IsCommandVisible(0, rig, far, alpha));
    EXPECT_FALSE(m_Game->IsCommandVisible(0, rig, beyond, alpha));
    // Refused by the rig after a boost (its line notes held from after the
    // command, or a boost that ended under 2 s before it), unless paused in
    // practice.
    struct BoostCase {
        int64_t heldFrom, boostEnd;
        bool visible;
    };
    for (const BoostCase& c : {BoostCase{0, -4410000, true}, BoostCase{66150, -4410000, false},
                               BoostCase{0, 22050, false}, BoostCase{0, 44100 - 88201, true}}) {
        rig.m_LineNotesHeldFrom = c.heldFrom;
        rig.m_BoostEnd = c.boostEnd;
        EXPECT_EQ(m_Game->IsCommandVisible(0, rig, near, alpha), c.visible) << c.heldFrom << " " << c.boostEnd;
    }
    rig.m_LineNotesHeldFrom = 66150;
    m_Game->m_Paused = m_Game->m_PracticeMode = true;
    EXPECT_TRUE(m_Game->IsCommandVisible(0, rig, near, alpha));
}

TEST_F(FrameFixture, HoldGlowSpawnsOnceAndDiesWhenInactive) {
    Car& rig = m_Game->m_PlayerCars[0];
    SongCommand& held = AddCommand(44100, 1, 22050);
    AddCommand(44100 + 10, 9, 22050);  // a boost lane never glows
    m_Game->BuildHoldRibbons(0);
    m_Song.m_PlayerCommands[0][0]->m_Notes[0].m_Transform = std::make_shared<Transform>();
    m_Song.m_PlayerCommands[0][1]->m_Notes[0].m_Transform = std::make_shared<Transform>();
    EXPECT_FALSE(m_Song.m_PlayerCommands[0][1]->m_Notes[0].IsHoldGlowActive(0, 44100, rig));

    RecordingBackend backend;
    RaceFrame frame = FrameAt(0);
    m_Game->DrawNotePasses(0, frame, backend);
    m_Game->DrawNotePasses(0, frame, backend);
    EXPECT_EQ(backend.spawned, 1);
    ASSERT_EQ(m_Game->m_OnHoldNotes.size(), 1u);
    EXPECT_NE(held.m_Notes[0].m_HoldGlowParticle, 0);

    // Past the note the glow turns off: killed the first frame, then free to come back.
    RaceFrame later = FrameAt(50000);
    m_Game->DrawNotePasses(0, later, backend);
    EXPECT_EQ(backend.killed.size(), 1u);
    EXPECT_TRUE(m_Game->m_OnHoldNotes.empty());
    EXPECT_EQ(held.m_Notes[0].m_HoldGlowParticle, 0);
    m_Game->DrawNotePasses(0, frame, backend);
    EXPECT_EQ(backend.spawned, 2);

    m_Game->ClearHoldParticles();
    EXPECT_TRUE(m_Game->m_OnHoldNotes.empty());
}

TEST_F(FrameFixture, NotesJudgedOnTheMainThreadLeaveTheDrawnPasses) {
    // The render thread draws the note passes while the main thread's
    // missed-note step judges the same notes: autoplay hits the first four,
    // the other four pass unplayed. A hit note's head is drawn no more, nor
    // the ribbon of a missed hold.
    for (int i = 0; i < 8; ++i) AddCommand(44100 + 11025 * i, i % 4, i % 2 ? 11025 : 0);
    m_Game->BuildHoldRibbons(0);
    m_Game->m_Track->PlaceNoteTransforms(0, m_Song);
    m_Game->m_CommandCursor = 7;
    RaceFrame frame = FrameAt(44100);
    RecordingBackend before;
    m_Game->DrawNotePasses(0, frame, before);
    ASSERT_EQ(before.Count("model", NoteAsset::ButtonTop), 8u);
    ASSERT_EQ(before.Count("strip", NoteAsset::None), 4u);

    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread render([&] {
        t_CurrentSong = &m_Song;
        RaceFrame drawn = FrameAt(44100);
        RecordingBackend backend;
        while (!stop.load() || frames.load() < 20) {
            backend.draws.clear();
            m_Game->DrawNotePasses(0, drawn, backend);
            frames.fetch_add(1);
        }
    });
    const auto judgeUpTo = [&](int64_t from, int64_t to) {
        for (int64_t t = from; t <= to; t += 735)
            m_Game->CheckMissedNotes(t, static_cast<float>(m_Song.SamplesToPosition(t)));
    };
    platform::Srand(1);
    const float accuracy = g_AutoPlayAccuracy.exchange(1.0f);
    g_AutoPlay = true;
    judgeUpTo(44100, 44100 + 11025 * 3 + 735);
    g_AutoPlay = false;
    g_AutoPlayAccuracy = accuracy;
    judgeUpTo(44100 + 11025 * 4, 44100 * 4);
    stop = true;
    render.join();
    EXPECT_GE(frames.load(), 20);

    int hit = 0, missed = 0;
    for (const auto& command : m_Song.m_PlayerCommands[0]) {
        hit += command->m_Notes[0].m_Hit;
        missed += command->m_Notes[0].m_Missed;
    }
    EXPECT_EQ(hit, 4);
    EXPECT_EQ(missed, 4);
    RecordingBackend after;
    m_Game->DrawNotePasses(0, frame, after);
    EXPECT_EQ(after.Count("model", NoteAsset::ButtonTop), 4u);
    EXPECT_EQ(after.Count("strip", NoteAsset::None), 2u);
}

TEST_F(FrameFixture, TheHudsAccuracyFollowsTheTalliesTheMainThreadCounts) {
    // The HUD reads the rig's accuracy every frame while the missed-note step
    // counts autoplay's hits: each value read is whole, and none is below the
    // one read before.
    constexpr int kNotes = 40;
    for (int i = 0; i < kNotes; ++i) AddCommand(44100 + 2205 * i, i % 4);
    m_Game->m_CommandCursor = kNotes - 1;
    Car& rig = m_Game->m_PlayerCars[0];
    rig.m_Judgements.m_Notes = kNotes;
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> wrong{0};
    std::thread render([&] {
        t_CurrentSong = &m_Song;
        float last = 0.0f;
        while (!stop.load() || reads.load() < 20) {
            const float accuracy = rig.m_Judgements.GetAccuracy();
            if (!(accuracy >= last && accuracy <= 1.0f)) wrong.fetch_add(1);
            last = accuracy;
            reads.fetch_add(1);
        }
    });
    platform::Srand(1);
    const float accuracy = g_AutoPlayAccuracy.exchange(1.0f);
    g_AutoPlay = true;
    for (int64_t t = 44100; t <= 44100 + 2205 * kNotes; t += 735)
        m_Game->CheckMissedNotes(t, static_cast<float>(m_Song.SamplesToPosition(t)));
    g_AutoPlay = false;
    g_AutoPlayAccuracy = accuracy;
    stop = true;
    render.join();
    const JudgementCounts& counts = rig.m_Judgements;
    EXPECT_EQ(counts.m_Sync + counts.m_Great + counts.m_Good, kNotes);
    EXPECT_GT(counts.GetAccuracy(), 0.5f);
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(FrameFixture, HoldsAndPressesTheMainThreadTakesReachTheDrawnPasses) {
    // The render thread draws the note passes and the rig's jump while the
    // main thread presses a button and hits hold notes, by button and by mouse,
    // each taking its column's hold from the one before (a jump hold among
    // them). Once it is done, the last holds are what the passes and the jump
    // see.
    Car& rig = m_Game->m_PlayerCars[0];
    const JudgementWindows windows = g_JudgementWindows;
    g_JudgementWindows = BaseJudgementWindows(0);
    constexpr int kRounds = 40;
    const auto timeOf = [](int i) { return int64_t{44100} + 4410 * i; };
    for (int i = 0; i < kRounds; ++i) {
        AddCommand(timeOf(i), 1, 22050);
        AddCommand(timeOf(i) + 1, 4, 22050 + i);
    }
    m_Game->BuildHoldRibbons(0);
    m_Game->m_Track->PlaceNoteTransforms(0, m_Song);

    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread render([&] {
        t_CurrentSong = &m_Song;
        RecordingBackend backend;
        for (int i = 0; !stop.load() || frames.load() < 20; ++i) {
            RaceFrame drawn = FrameAt(timeOf(i % kRounds));
            backend.draws.clear();
            m_Game->DrawNotePasses(0, drawn, backend);
            int64_t length = 0;
            rig.JumpHeight(drawn.trackTime, &length);
            frames.fetch_add(1);
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        const int64_t t = timeOf(i);
        const bool mouse = i % 2 == 1;
        rig.SetButtonHeld(1, true);
        m_Game->HitUpdate(0, rig, 1, t, t - 735, PressModifiers{}, mouse);
        m_Game->HitUpdate(0, rig, 4, t + 1, t - 734, PressModifiers{}, mouse);
        if (i + 1 < kRounds) rig.SetButtonHeld(1, false);
    }
    stop = true;
    render.join();
    g_JudgementWindows = windows;
    EXPECT_GE(frames.load(), 20);

    const auto& commands = m_Song.m_PlayerCommands[0];
    const SongNote& lastHold = commands[2 * kRounds - 2]->m_Notes[0];
    const SongNote& lastJump = commands[2 * kRounds - 1]->m_Notes[0];
    for (const SongNote* note : {&lastHold, &lastJump}) {
        EXPECT_TRUE(note->m_Hit);
        EXPECT_TRUE(note->m_FromMouse);
        EXPECT_TRUE(rig.m_ColumnSlots[note->m_ButtonType].Holds(*note));
    }
    int64_t length = 0;
    rig.JumpHeight(m_Song.AudioToTrackSamples(timeOf(kRounds - 1)), &length);
    EXPECT_EQ(length, 22050 + kRounds - 1);

    // A few frames let the held button's bar sink in.
    RaceFrame last = FrameAt(timeOf(kRounds - 1));
    last.frameStep = last.trackStep = 735;
    RecordingBackend after;
    for (int i = 0; i < 5; ++i) {
        after.draws.clear();
        m_Game->DrawNotePasses(0, last, after);
    }
    int shimmering = 0;
    for (const RecordingBackend::Draw& d : after.draws)
        if (d.what == "strip" && (d.model == lastHold.m_HoldModel || d.model == lastJump.m_HoldModel))
            shimmering += d.alpha == m_Game->m_NoteShimmer;
    EXPECT_EQ(shimmering, 2);
    EXPECT_GE(after.Count("model", NoteAsset::TargetBarPressed), 1u);
}

TEST_F(FrameFixture, PassOrderLabelsAndGameVersionOne) {
    AddCommand(44100, 0, 4410);
    AddCommand(44100 * 2, 4, 0);
    SongNote& line = AddCommand(44100 * 3, 5, 4410).m_Notes[0];
    line.m_StartOfZigZag = line.m_EndOfZigZag = true;
    m_Game->m_SongEndSample = 44100 * 3;
    m_Game->m_MusicEndSample = 44100 * 6;
    m_Game->BuildHoldRibbons(0);
    m_Game->BuildZigZagModels(0);
    m_Game->BuildMagicLineModels(0);
    CreateButton4Models(0);
    m_Game->m_Track->PlaceNoteTransforms(0, m_Song);

    RecordingBackend backend;
    RaceFrame frame = FrameAt(22050);
    m_Game->DrawNotePasses(0, frame, backend);
    std::vector<std::string> labels;
    for (const auto& d : backend.draws)
        if (d.what.rfind("label:", 0) == 0) labels.push_back(d.what.substr(6));
    const std::vector<std::string> expected = {"draw hit flashes", "draw target bar", "draw buttons", "draw more buttons",
                                               "draw zig zags", "draw zig zags", "clear out old on-hold particles"};
    EXPECT_EQ(labels, expected);
    EXPECT_EQ(backend.Count("model", NoteAsset::ButtonTop), 1u);      // the column note's head
    EXPECT_EQ(backend.Count("model", NoteAsset::ButtonShadow), 1u);
    EXPECT_EQ(backend.Count("model", NoteAsset::HoldEndMarker), 1u);
    EXPECT_EQ(backend.Count("model", NoteAsset::None), 1u);           // the wide-note band
    EXPECT_GE(backend.Count("strip", NoteAsset::TrackLines), 5u);
    EXPECT_EQ(backend.Count("model", NoteAsset::TargetBarBG), 7u);

    // Format version 1: wide notes are heads, no bands, shadows or lines.
    m_Entry.m_GameVersion = 1;
    RecordingBackend old;
    m_Game->DrawNotePasses(0, frame, old);
    EXPECT_EQ(old.Count("model", NoteAsset::ButtonTopWide), 1u);
    EXPECT_EQ(old.Count("model", NoteAsset::ButtonShadow), 0u);
    EXPECT_EQ(old.Count("model", NoteAsset::None), 0u);
    EXPECT_EQ(old.Count("strip", NoteAsset::TrackLines), 0u);

    // Audible cues 1 and a wrecked rig draw no notes.
    m_Entry.m_GameVersion = 2;
    m_Game->m_GameMode = 1;
    RecordingBackend audible;
    m_Game->DrawNotePasses(0, frame, audible);
    EXPECT_EQ(audible.Count("model", NoteAsset::ButtonTop), 0u);
    EXPECT_EQ(audible.Count("strip", NoteAsset::TrackLines), 0u);
    m_Game->m_GameMode = 0;
    m_Game->m_PlayerCars[0].m_Wrecked = true;
    RecordingBackend wrecked;
    m_Game->DrawNotePasses(0, frame, wrecked);
    EXPECT_EQ(wrecked.Count("model", NoteAsset::ButtonTop), 0u);
    EXPECT_EQ(wrecked.Count("model", NoteAsset::TargetBarBG), 0u);
}

TEST_F(FrameFixture, MagicLineSpansAndTints) {
    m_Game->m_LaneColors[m_Game->m_NoteColor[5]] = sf::Color(255, 0, 0, 255);
    m_Game->m_LaneColors[m_Game->m_NoteColor[6]] = sf::Color(0, 0, 255, 255);
    struct Span {
        int64_t start, end;
        bool drawn;
    };
    const Span spans[] = {{0, 10000, false}, {0, 100000 - 44100, true}, {100000 + 308700, 900000, true},
                          {100000 + 308701, 900000, false}};
    for (const Span& s : spans) {
        MagicLineEntry& e = m_Game->m_MagicLines[0].emplace_back();
        e.model = std::make_unique<ZigZagModel>();
        e.start = s.start;
        e.end = s.end;
        e.line = static_cast<int>(m_Game->m_MagicLines[0].size()) == 2 ? 4 : 0;
    }
    RecordingBackend backend;
    m_Game->DrawMagicLines(m_Game->m_PlayerCars[0], 0, 100000, backend);
    ASSERT_EQ(backend.draws.size(), 2u);
    EXPECT_EQ(backend.draws[0].model, m_Game->m_MagicLines[0][1].model.get());
    EXPECT_EQ(backend.draws[0].color, glm::vec4(1.0f, 0.5f, 0.5f, 1.0f));  // line 4: orange, lightened
    EXPECT_EQ(backend.draws[1].color, glm::vec4(0.5f, 0.5f, 1.0f, 1.0f));  // line 0: blue, lightened
}

TEST_F(FrameFixture, NoteHeadAlphaWithReducedFlashing) {
    RecordingBackend backend;
    const Transform pose;
    const glm::vec4 white(1.0f);
    struct Case {
        bool lessFlashing;
        int64_t t, noteTime;
        float alpha;
    };
    const Case cases[] = {{false, 0, 44100, 0.8f}, {true, 0, 44100, 0.2f}, {true, 44100 + 11025, 44100, 0.8f},
                          {true, 44100 + 5512, 44100, 0.8f * (5512.0f / 11025.0f * 0.75f + 0.25f)}};
    for (const Case& c : cases) {
        m_Game->m_LessFlashing = c.lessFlashing;
        backend.draws.clear();
        m_Game->DrawNoteHead(0, pose, white, c.t, c.noteTime, 0.8f, 1.0f, 0, backend);
        ASSERT_EQ(backend.draws.size(), 1u);
        EXPECT_FLOAT_EQ(backend.draws[0].alpha, c.alpha) << c.t;
    }
}

TEST_F(FrameFixture, TutorialFlagsByRhythmInputMode) {
    MissionNode mission;
    mission.m_Tutorial = true;
    t_CurrentMission = &mission;
    Track::WhichButtonsToDraw all;
    m_Game->m_Track->m_ButtonsToDraw.SetValue(Position(0.0f), all, 0);
    AddCommand(44100, 0);
    AddCommand(44100 + 1, 1);
    AddCommand(44100 + 2, 4);
    m_Game->m_Track->PlaceNoteTransforms(0, m_Song);
    m_Entry.m_GameVersion = 1;
    struct Case {
        int mode;
        size_t heads;  // column 0 (outer), column 1 (inner), the wide note
    };
    for (const Case& c : {Case{1, 3}, Case{2, 2}, Case{3, 2}, Case{4, 1}, Case{5, 1}}) {
        m_Game->m_NumberOfRhythmInputs = c.mode;
        InitFlagPairs(*m_Game);
        RecordingBackend backend;
        RaceFrame frame = FrameAt(22050);
        m_Game->DrawNotePasses(0, frame, backend);
        EXPECT_EQ(backend.Count("model", NoteAsset::ButtonTop) + backend.Count("model", NoteAsset::ButtonTopWide),
                  c.heads)
            << c.mode;
    }
    t_CurrentMission = nullptr;
}
