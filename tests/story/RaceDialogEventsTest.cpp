// Race dialog events against fixture rigs: which entries become dialog boxes,
// what they say and set, the note hold and the stay-ahead lead; and events
// raised off the main thread, which wait for the main thread's next tick.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "campaign/MissionNode.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"
#include "race/rivals/StayAheadType.h"
#include "render/DialogParticle.h"
#include "story/StoryTestSupport.h"
#include "support/LogCapture.h"

namespace {

using nlohmann::json;

// Each test starts with no particles and an empty dialog list. It puts its own entries in with
// List, raises an event, and reads the outcome from the global particle list through Boxes and
// from the fixture's narrator and cars.
class RaceEventsTest : public ::testing::Test, public StoryFixture {
protected:
    RaceEventsTest() {
        ClearParticles();
        *G().m_DialogLines = json::array();
    }
    // One test points this at a MissionNode on its own stack, which is gone by the time the
    // fixture is destroyed, so the pointer must not outlive the test.
    ~RaceEventsTest() override { t_CurrentMission = nullptr; }
    // Swaps the whole list under its mutex, because the threaded test does this while another
    // thread is raising events.
    void List(const std::string& text) {
        std::lock_guard<std::mutex> lock(G().m_DialogMutex);
        *G().m_DialogLines = json::parse(text);
    }
    // The boxes come in g_Particles order, which the comparison of shown lines depends on. The
    // lock ends on return and the pointers own nothing, so use them only while no other thread
    // draws and before ClearParticles.
    static std::vector<DialogParticle*> Boxes() {
        std::vector<DialogParticle*> boxes;
        std::lock_guard<std::recursive_mutex> lock(g_ParticleMutex);
        for (Particle* particle : g_Particles)
            if (auto* box = dynamic_cast<DialogParticle*>(particle)) boxes.push_back(box);
        return boxes;
    }
};

// One row of the event table. The shown texts keep their markup, while the spoken ones have it
// stripped, carry the speaker's name and end in a space.
struct EventCase {
    const char* name;
    const char* list;
    const char* event;
    std::vector<std::string> shown;
    std::vector<std::string> spoken;
    int64_t hold = 0;  // samples of the note hold; 0: untouched
    int narration = 1;
    bool tapToBoost = false;
    int gameMode = 0;
    int tier = 1;
};

}  // namespace

// The hold comes out as the duration plus one second, at 44100 samples a second: a missing or
// unusable duration counts as 8 and gives 9 * 44100 = 396900. With duration 2 and a next event it
// is 3 * 44100 + 176400 = 308700.
TEST_F(RaceEventsTest, EntriesFiredByAnEvent) {
    const EventCase cases[] = {
        {"no matching entry", R"([{"onEvent": "other", "text": "x"}, {"time": 1, "text": "timed"}])", "mine", {}, {}},
        {"two matches show two lines at once",
         R"([{"onEvent": "e", "text": "one <pause:200> more", "speaker": "drevik"}, {"onEvent": "e", "text": "two"}])",
         "e", {"one <pause:200> more", "two"}, {"Drevik says one more ", "two "}, 9 * 44100},
        {"narration-only is left out while narration is off", R"([{"onEvent": "e", "text": "n", "narrationOnly": true}])",
         "e", {}, {}, 0, 0},
        {"narration-only shows with narration on", R"([{"onEvent": "e", "text": "n", "narrationOnly": true}])", "e",
         {"n"}, {"n "}, 9 * 44100, 1},
        {"tap-to-boost leaves its excluded entries out",
         R"([{"onEvent": "e", "text": "t", "excludeWhenTapToBoostEnabled": true}])", "e", {}, {}, 0, 1, true},
        {"an audible-cue mode shows the audio text", R"([{"onEvent": "e", "text": "see", "audioModeText": "hear"}])",
         "e", {"hear"}, {"hear "}, 9 * 44100, 1, false, 2},
        {"a chained line holds the notes 4 s longer",
         R"([{"onEvent": "e", "text": "c", "duration": 2, "nextDialogEvent": "f"}])", "e", {"c"}, {"c "},
         3 * 44100 + 176400},
        {"a negative duration reads 8", R"([{"onEvent": "e", "text": "d", "duration": -3}])", "e", {"d"}, {"d "},
         9 * 44100},
        {"a duration of another type reads 8", R"([{"onEvent": "e", "text": "d", "duration": "long"}])", "e", {"d"},
         {"d "}, 9 * 44100},
        {"a list that is not an array does nothing", R"({"onEvent": "e", "text": "x"})", "e", {}, {}},
        {"entries that are not objects are passed over",
         R"([3, "e", null, {"onEvent": 5, "text": "five"}, {"onEvent": "e", "text": "ok", "speaker": 4}])", "e", {"ok"},
         {"ok "}, 9 * 44100},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearParticles();
        narrator.requests.clear();
        // Zeroed before each case, so an expected hold of 0 proves that the event left the cars
        // alone.
        for (Car& rig : G().m_PlayerCars) RelaxedStore(rig.m_NoteLockLength, int64_t{0});
        G().m_Narration = c.narration;
        G().m_TapToBoostEnabled = c.tapToBoost;
        G().m_GameMode = c.gameMode;
        List(c.list);
        testsupport::LogCapture log;
        G().TriggerDialogEvent(c.event, false);
        // The event is logged even when no entry matches or the list is not an array.
        EXPECT_NE(log.Text().find(std::string("dialog event ") + c.event), std::string::npos);
        std::vector<std::string> shown;
        for (DialogParticle* box : Boxes()) shown.push_back(box->m_RawText);
        EXPECT_EQ(shown, c.shown);
        std::vector<std::string> spoken;
        for (const auto& request : narrator.requests) spoken.push_back(request.text);
        EXPECT_EQ(spoken, c.spoken);
        // Each player car gets the same hold, and two matching entries do not add up: that case
        // still expects 9 * 44100.
        for (const Car& rig : G().m_PlayerCars) EXPECT_EQ(RelaxedLoad(rig.m_NoteLockLength), c.hold);
    }
}

TEST_F(RaceEventsTest, WhatAnEntrySets) {
    struct Case {
        int tier;
        bool boostDisabled;
    };
    // Only tier 1 turns boosting off. It runs first, so the later rounds also show the flag going
    // back to false without a reset in this test.
    for (const Case c : {Case{1, true}, Case{2, false}, Case{0, false}}) {
        SCOPED_TRACE(c.tier);
        *G().CurrentMissionDifficulty() = c.tier;
        List(R"([{"onEvent": "e", "text": "t", "BoostDisabledForTutorial": true, "buttonstutorial": 3,
                 "hilighthealth": true, "hilightboostcharges": true, "dialogtype": "clearonboost",
                 "nextDialogEvent": "next", "speaker": "brivo"}])");
        G().TriggerDialogEvent("e", false);
        EXPECT_EQ(G().m_BoostDisabledForTutorial.load(), c.boostDisabled);
        EXPECT_EQ(G().m_ButtonsTutorialStep.load(), 3);
        EXPECT_TRUE(G().m_HighlightHealth.load());
        EXPECT_TRUE(G().m_HighlightBoostCharges.load());
        const std::vector<DialogParticle*> boxes = Boxes();
        // An assertion rather than an expectation, since the lines below index the first box.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]->m_DialogType, "clearonboost");
        EXPECT_EQ(boxes[0]->m_NextDialogEvent, "next");
        EXPECT_EQ(boxes[0]->m_ButtonsTutorialKind, 3);
        EXPECT_EQ(boxes[0]->m_Display.CopyLine().displayName, "Brivo");
        // Boosting dismisses a clear-on-boost line and cuts the hold to a second.
        KillDialogParticles("clearonboost", &G().m_PlayerCars[0]);
        // With no duration and a next event the hold had been 9 * 44100 + 176400 = 573300 samples.
        EXPECT_EQ(RelaxedLoad(G().m_PlayerCars[0].m_NoteLockLength), 44100);
        ClearParticles();
    }
}

TEST_F(RaceEventsTest, TheStayAheadLeadOnlyForASingleStayAheadRivalInAMission) {
    MissionNode mission;
    Car first, second;
    auto* type = first.SetAIType<StayAheadType>();
    second.SetAIType<StayAheadType>();
    // The two numbers are seconds and end up as samples: a lead of 3 * 44100 = 132300, kept for 2
    // * 44100 = 88200.
    List(R"([{"onEvent": "e", "text": "t", "duration": 2, "stayAheadDistanceSeconds": 3}])");
    struct Case {
        const char* name;
        bool mission;
        std::vector<Car*> rivals;
        bool set;
    };
    const Case cases[] = {
        {"no mission", false, {&first}, false},
        {"two rivals", true, {&first, &second}, false},
        {"one stay-ahead rival in a mission", true, {&first}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Put back each round, so a lead set by one case cannot pass for the result of the next.
        type->m_OverrideLead = StayAheadType::kNoOverride;
        t_CurrentMission = c.mission ? &mission : nullptr;
        G().m_ComputerCars = c.rivals;
        G().TriggerDialogEvent("e", false);
        EXPECT_EQ(type->m_OverrideLead, c.set ? 3 * 44100 : StayAheadType::kNoOverride);
        if (c.set) EXPECT_EQ(type->m_OverrideDuration, 2 * 44100);
    }
    // The cars are locals of this test, so the global list must let go of them before they are
    // destroyed.
    G().m_ComputerCars.clear();
}

// A box of the render thread's particle pass that ends raises its next event;
// that event waits for the main thread, which meanwhile replaces the list.
TEST_F(RaceEventsTest, EventsRaisedOffTheMainThreadWaitForIt) {
    List(R"([{"onEvent": "chain", "text": "next line", "duration": 1}])");
    std::atomic<bool> stop{false};
    std::thread render([&] {
        // The role is set inside the new thread, before anything there can raise an event.
        t_ThreadRole = 3;
        for (int i = 0; i < 200; ++i) {
            auto* box = new DialogParticle("ending", "", 0.0f);
            box->m_NextDialogEvent = "chain";
            // Moving the start a second back makes the box already over at its first draw, so each
            // of the 200 rounds raises "chain" once.
            box->m_StartMs -= 1000;
            AddParticle(box);
            DrawParticles(false, 0.0f, 1, 1);
        }
        stop = true;
    });
    int fired = 0;
    // Replacing the list and firing the queue here overlaps with the other thread's raising, which
    // is the contention under test.
    while (!stop.load()) {
        List(R"([{"onEvent": "chain", "text": "next line", "duration": 1}])");
        G().FireQueuedDialogEvents();
        ++fired;
    }
    render.join();
    // Events raised after the loop's last pass are still queued. After the join no more can come,
    // so this call takes the rest.
    G().FireQueuedDialogEvents();
    EXPECT_GT(fired, 0);
    // Every raised event became one box of the main thread's list.
    int lines = 0;
    // Counts by text, so a leftover "ending" box does not matter. Exactly 200 means that no event
    // was lost or fired twice.
    for (DialogParticle* box : Boxes()) lines += box->m_RawText == "next line";
    EXPECT_EQ(lines, 200);

    // Raised on another thread, an event does nothing until the main thread fires it.
    ClearParticles();
    std::thread other([&] {
        t_ThreadRole = 3;
        G().TriggerDialogEvent("chain", false);
    });
    other.join();
    EXPECT_TRUE(Boxes().empty());
    G().FireQueuedDialogEvents();
    EXPECT_EQ(Boxes().size(), 1u);
}
