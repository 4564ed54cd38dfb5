/*
 * Checks whether a rig may play a note at a given sample time, using a table of rig, game, song
 * and mission states. Each row gets a new Game and Car, applies its setup, then makes one
 * CanPlayNotes call. Rows with note type 9, steering, show which rules stop even that: note lock,
 * wreck, practice point and failed mission do, a hyper lock-out does not.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "race/Car.h"
#include "song/Song.h"

namespace {

class CarTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Game = std::make_unique<Game>();
        g_Game = m_Game.get();
    }
    void TearDown() override {
        // The song and mission are locals of the test body, already destroyed here, so the globals
        // must not keep pointing at them.
        t_CurrentSong = nullptr;
        t_CurrentMission = nullptr;
        g_Game = nullptr;
    }
    std::unique_ptr<Game> m_Game;
};

}  // namespace

TEST_F(CarTest, CanPlayNotesTakesTheFirstRuleThatApplies) {
    Song song;  // 128 BPM: beat 8 is 165375 samples in
    MissionNode mission;
    struct Case {
        const char* name;
        std::function<void(Car&, Game&)> setUp;
        int64_t t;
        int noteType;
        bool expected;
    };
    // Paired rows pin the edges. A note lock ends at start plus length, 1000 + 44100 = 45100,
    // which is already playable; after a boost release, sample 88200 is still blocked and 88201 is
    // free.
    const Case cases[] = {
        {"fresh from the race reset", [](Car&, Game&) {}, 0, -1, true},
        {"note lock", [](Car& c, Game&) { c.m_NoteLockStart = 1000, c.m_NoteLockLength = 44100; }, 45099, 9, false},
        {"note lock over", [](Car& c, Game&) { c.m_NoteLockStart = 1000, c.m_NoteLockLength = 44100; }, 45100, -1,
         true},
        {"wrecked, even steering", [](Car& c, Game&) { c.m_Wrecked = true; }, 0, 9, false},
        {"before the practice point",
         [&](Car&, Game& g) {
             g.m_PracticeMode = true, g.m_RestartPointSet = true, g.m_RestartPoint = Position(8.0f);
             // The restart point is in beats and needs the current song's tempo to become samples:
             // 8 * 60 / 128 * 44100 = 165375.
             t_CurrentSong = &song;
         },
         165374, 9, false},
        {"at the practice point",
         [&](Car&, Game& g) {
             g.m_PracticeMode = true, g.m_RestartPointSet = true, g.m_RestartPoint = Position(8.0f);
             t_CurrentSong = &song;
         },
         165375, -1, true},
        {"failed mission", [&](Car&, Game& g) { g.m_RaceResult = -2, t_CurrentMission = &mission; }, 0, 9, false},
        {"steering during a hyper lock-out", [](Car& c, Game&) { c.m_HyperStart = 0, c.m_HyperLockout = 44100; },
         100, 9, true},
        {"hyper lock-out", [](Car& c, Game&) { c.m_HyperStart = 0, c.m_HyperLockout = 44100; }, 44099, -1, false},
        {"burst lock-out at level 2", [](Car& c, Game&) { c.m_DedicatedHyperTime = 0, c.m_RigLevel = 2; }, 24959, -1,
         false},
        {"burst lock-out over at level 2", [](Car& c, Game&) { c.m_DedicatedHyperTime = 0, c.m_RigLevel = 2; },
         24960, -1, true},
        {"weapon fired", [](Car& c, Game&) { c.m_LastWeaponTime = 0; }, 88199, -1, false},
        {"boost held", [](Car& c, Game&) { c.m_BoostHeld = true; }, 0, -1, false},
        {"88200 after the release", [](Car& c, Game&) { c.m_BoostEnd = 0; }, 88200, -1, false},
        {"88201 after the release", [](Car& c, Game&) { c.m_BoostEnd = 0; }, 88201, -1, true},
    };
    for (const Case& c : cases) {
        m_Game = std::make_unique<Game>();
        g_Game = m_Game.get();
        // Earlier rows leave these set, which would bring their song or mission into the next row.
        t_CurrentSong = nullptr;
        t_CurrentMission = nullptr;
        Car car;
        c.setUp(car, *m_Game);
        EXPECT_EQ(car.CanPlayNotes(c.t, c.noteType), c.expected) << c.name;
    }
}
