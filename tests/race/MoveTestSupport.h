#pragma once
// A race on Velkaron's tempo map over a fixture track, for the movement step's
// tests: one player rig set up as the race reset sets it, steps at chosen song
// times, and what the rig asked for (sounds, particles, events) recorded.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "campaign/MissionNode.h"
#include "contentgen/DemoSongs.h"
#include "core/Game.h"
#include "core/ProtectedObjectAccess.h"
#include "race/Car.h"
#include "song/Song.h"
#include "song/Track.h"
#include "support/RaceHarness.h"
#include "support/RaceRecorder.h"
#include "support/TestSupport.h"

class MoveFixture : public ::testing::Test {
public:
    // The demo content, generated once for all the suite's tests.
    static void SetUpTestSuite() {
        s_Content = new testsupport::TempDir;
        contentgen::GenerateDemoContent(s_Content->Str());
    }
    static void TearDownTestSuite() {
        delete s_Content;
        s_Content = nullptr;
    }
    void SetUp() override {
        t_CurrentSong = nullptr;
        t_CurrentMission = nullptr;
        m_Game = std::make_unique<Game>();
        g_Game = m_Game.get();
        m_Game->m_AssetFolder = s_Content->Str() + "/";
        m_Game->Initialize(m_Game->m_AssetFolder.c_str());
        m_Recorder = std::make_unique<RaceRecorder>(*m_Game);
        m_Harness = std::make_unique<RaceHarness>(*m_Game);
        ASSERT_TRUE(m_Harness->LoadSong("Velkaron"));
        m_Harness->SetUpRigs(1, {});
        FixtureTrack(0.0f);
    }
    void TearDown() override {
        m_Harness.reset();
        m_Recorder.reset();
        t_CurrentSong = nullptr;
        t_CurrentMission = nullptr;
        m_Game.reset();
        g_Game = nullptr;
    }

    // A 30 s track along +z without surfaces, objects, lines or tube; with a
    // radius it bends steadily to one side.
    void FixtureTrack(float radius) {
        Track& track = *m_Game->m_Track;
        track.ResetToDefault();
        track.m_TrackTypes.m_Nodes.clear();
        track.TrackStartOffset = 0.0f;
        {
            ProtectedObjectAccess lanes(track.m_LaneObjectMutex, track.m_LaneObjects);
            lanes->m_Nodes.clear();
        }
        track.m_ControlPoints.clear();
        for (int i = 0; i <= 60; ++i) {
            TrackControlPoint point;
            const float s = 50.0f * static_cast<float>(i);
            point.position = radius > 0.0f ? math::Vec3(radius - radius * std::cos(s / radius), 0.0f,
                                                        radius * std::sin(s / radius))
                                           : math::Vec3(0.0f, 0.0f, s);
            point.up = math::Vec3(0.0f, 1.0f, 0.0f);
            track.m_ControlPoints.push_back(point);
        }
        track.RebuildSpline();
    }

    Car& Player() { return m_Game->m_PlayerRigs[0]; }
    Song& CurrentSong() { return *m_Harness->GetSong(); }

    // One movement step at song time t, as a tick runs it.
    void Step(Car& car, int64_t t) {
        m_Game->m_PreviousSongTime = m_Game->m_TickSample;
        m_Game->m_TickSample = t;
        const int64_t ct = car.ToCarTime(t);
        car.Move(static_cast<float>(static_cast<double>(ct) / 44100.0),
                 static_cast<float>(CurrentSong().SamplesToPosition(ct)), t);
    }

    // A steering section over [from, to) beats of a player's timeline, as the
    // line-note layout will fill it.
    void SteeringSection(int player, float from, float to, const SongNote& note = {}) {
        auto& lanes = CurrentSong().m_SteeringLanes[player];
        lanes.SetValue(Position(0.0f), Song::SteeringLanes(0, SongNote()), 0);
        lanes.SetValue(Position(from), Song::SteeringLanes(1, note), 0);
        lanes.SetValue(Position(to), Song::SteeringLanes(0, SongNote()), 0);
    }

    void AddLaneObject(float beat, int type, float x, int value = 0) {
        Track& track = *m_Game->m_Track;
        ProtectedObjectAccess lanes(track.m_LaneObjectMutex, track.m_LaneObjects);
        LaneObject object;
        object.m_Type = type;
        object.m_X = x;
        object.m_Value = value;
        lanes->SetValue(Position(beat), object, 0);
    }

    inline static testsupport::TempDir* s_Content = nullptr;
    std::unique_ptr<Game> m_Game;
    std::unique_ptr<RaceRecorder> m_Recorder;
    std::unique_ptr<RaceHarness> m_Harness;
};
