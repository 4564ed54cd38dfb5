// Dialog boxes and faders in the particle registry, without GL: what a box
// leaves behind when it goes, the chain to the next dialog event, narration,
// the prompts of the buttons tutorials, and ids taken on several threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../core/CoreTestSupport.h"
#include "core/RelaxedAccess.h"
#include "render/DialogParticle.h"
#include "render/Fader.h"
#include "render/Particle.h"
#include "support/LogCapture.h"
#include "ui/RecordingNarrator.h"

namespace {

// Gives each test an empty particle registry and its own game. The game is a member, so it is
// still alive when TearDown clears the boxes, whose destructors write to it.
class DialogParticleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ClearParticles();
        // Reset after the clear, because a speaking box takes itself off this count when it is
        // destroyed; the other way round, a leftover box could push the count below zero.
        g_LiveSpeakingDialogs.store(0);
    }
    void TearDown() override { ClearParticles(); }

    // A box already past its lifetime: the next layer-1 pass ends it.
    static DialogParticle* Expired(DialogParticle* box) {
        // Moves the start back by the whole lifetime plus a second: an 8 s box starts 9000 ms
        // earlier. It returns the same pointer so that the call fits inside AddParticle.
        box->m_StartMs -= static_cast<int64_t>(box->m_Lifetime * 1000.0f) + 1000;
        return box;
    }
    ScopedGame m_Game;
};

// Looks up by id, since a pointer to a box that has ended may no longer be read.
bool DialogListed(int64_t id) { return FindParticle(id) != nullptr; }

}  // namespace

TEST_F(DialogParticleFixture, KillDialogParticlesMatchesTypeAndLocksTheRigOut) {
    Car& rig = m_Game->m_PlayerCars[0];
    // A value unlike the one a match writes, so an untouched lock can be told from a rewritten
    // one.
    RelaxedStore(rig.m_NoteLockLength, int64_t{7});
    auto* box = new DialogParticle("boost now", "", 8.0f);
    box->m_DialogType = "clearonboost";
    auto* other = new DialogParticle("steer", "", 8.0f);
    other->m_DialogType = "clearonboostx";  // same start, other label
    AddParticle(box);
    AddParticle(other);
    // Ids are kept now because the pass below may destroy a box.
    const int64_t boxId = box->m_Id, otherId = other->m_Id;

    KillDialogParticles("nothing", &rig);
    EXPECT_EQ(RelaxedLoad(rig.m_NoteLockLength), 7);  // no match: untouched
    KillDialogParticles("clearonboost", &rig);
    // The lock is replaced, not added to, or it would read 44107.
    EXPECT_EQ(RelaxedLoad(rig.m_NoteLockLength), 44100);
    DrawParticles(false, 0.0f, 1, 1);
    EXPECT_FALSE(DialogListed(boxId));
    EXPECT_TRUE(DialogListed(otherId));
}

TEST_F(DialogParticleFixture, AnEndingBoxStartsItsNextEventButAClearDoesNot) {
    testsupport::LogCapture log;
    auto* ending = new DialogParticle("first", "", 8.0f);
    ending->m_NextDialogEvent = "secondLine";
    AddParticle(Expired(ending));
    // The particle pass is the render thread's: the event waits for the main thread.
    t_ThreadRole = 3;
    DrawParticles(false, 0.0f, 1, 1);
    t_ThreadRole = 1;
    // Nothing is logged yet: the pass has only queued the event, and the call below fires it.
    EXPECT_EQ(log.Text().find("dialog event secondLine"), std::string::npos);
    m_Game->FireQueuedDialogEvents();
    EXPECT_NE(log.Text().find("dialog event secondLine"), std::string::npos);
    t_ThreadRole = 0;

    auto* cleared = new DialogParticle("first", "", 8.0f);
    cleared->m_NextDialogEvent = "neverShown";
    AddParticle(cleared);
    ClearParticles();
    EXPECT_EQ(log.Text().find("neverShown"), std::string::npos);
}

TEST_F(DialogParticleFixture, TheDestructorUndoesWhatTheBoxSet) {
    struct Case {
        const char* name;
        bool health, charges;
        int boxKind, gameKind, kindAfter;
        const char* speaker;
    };
    // A box resets the game's tutorial step only if the step still equals its own kind: 3 against
    // 3 goes to 0, while 3 against 5 leaves 5 for whichever box set it.
    const Case cases[] = {
        {"health highlight, equal kind", true, false, 3, 3, 0, ""},
        {"charges highlight, other kind stays", false, true, 3, 5, 5, ""},
        {"speaker, no flags", false, false, 0, 2, 2, "drevik"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both flags start on in every case, so one that is off afterwards was turned off by the
        // box.
        m_Game->m_HighlightHealth.store(true);
        m_Game->m_HighlightBoostCharges.store(true);
        m_Game->m_ButtonsTutorialStep.store(c.gameKind);
        auto* box = new DialogParticle("text", c.speaker, 8.0f);
        box->m_HighlightHealth = c.health;
        box->m_HighlightBoostCharges = c.charges;
        box->m_ButtonsTutorialKind = c.boxKind;
        const int speaking = g_LiveSpeakingDialogs.load();
        // A box with a speaker is counted from construction, before it joins the registry.
        EXPECT_EQ(speaking, *c.speaker ? 1 : 0);
        AddParticle(Expired(box));
        DrawParticles(false, 0.0f, 1, 1);
        // A box clears only the highlight it claims; the other one stays lit.
        EXPECT_EQ(m_Game->m_HighlightHealth.load(), !c.health);
        EXPECT_EQ(m_Game->m_HighlightBoostCharges.load(), !c.charges);
        EXPECT_EQ(m_Game->m_ButtonsTutorialStep.load(), c.kindAfter);
        EXPECT_EQ(g_LiveSpeakingDialogs.load(), 0);
    }
}

TEST_F(DialogParticleFixture, LifetimeIsSongTimeAndBoxesAreScreenLayerOne) {
    m_Game->m_GameSpeed.store(1.25);
    DialogParticle box("text", "", 8.0f);
    // The length is divided by the game speed: 8 / 1.25 = 6.4. With the speed of 0 set below, it
    // is kept as given.
    EXPECT_FLOAT_EQ(box.m_Lifetime, 6.4f);
    EXPECT_FALSE(box.m_InWorld);
    EXPECT_EQ(box.m_Layer, 1);
    m_Game->m_GameSpeed.store(0.0);  // never a box that cannot end
    DialogParticle still("text", "", 8.0f);
    EXPECT_FLOAT_EQ(still.m_Lifetime, 8.0f);
}

TEST_F(DialogParticleFixture, NarrationNamesTheSpeaker) {
    m_Game->m_Narration = 1;
    // Never handed to the boxes, so it has to exist before the first Narrate call.
    RecordingNarrator narrator;
    DialogParticle spoken("Keep to the line.", "drevik", 8.0f);
    spoken.Narrate();
    DialogParticle plain("Press boost.", "", 8.0f);
    plain.Narrate();
    ASSERT_EQ(narrator.requests.size(), 2u);
    // The speaker's id is turned into its display name, and the text ends in a space. Without a
    // speaker the line is read with no name before it.
    EXPECT_EQ(narrator.requests[0].text, "Drevik says Keep to the line. ");
    EXPECT_TRUE(narrator.requests[0].interrupt);
    EXPECT_FALSE(narrator.requests[0].polite);
    EXPECT_EQ(narrator.requests[1].text, "Press boost. ");
    EXPECT_EQ(spoken.m_Display.CopyLine().displayName, "Drevik");
    EXPECT_EQ(spoken.m_Display.CopyLine().line, "Keep to the line.");
}

TEST(DialogPrompts, KindsPickInputsAndControllerMasks) {
    struct Row {
        int kind, mode, first, second;
        uint32_t mask;
    };
    // Each mask has one bit set per input: 5 and 6 give 0x20 + 0x40 = 0x60, and -1 adds none. In
    // these rows the mode varies for kind 1 alone, where 2 and 4 pick input 2 while 0 and 3 pick
    // input 4. Kinds 0 and 8 lie just outside the range and give no prompt.
    const Row rows[] = {
        {1, 2, 2, -1, 0x4},   {1, 4, 2, -1, 0x4},   {1, 0, 4, -1, 0x10},   {1, 3, 4, -1, 0x10},
        {2, 0, 0, 3, 0x9},    {3, 0, 5, 6, 0x60},   {4, 0, 7, 8, 0x180},   {5, 0, 11, 12, 0x1800},
        {6, 0, 9, -1, 0x200}, {7, 0, 1, 2, 0x6},    {0, 0, -1, -1, 0},     {8, 0, -1, -1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind * 10 + r.mode);
        const DialogPromptSet set = DialogPromptsForKind(r.kind, r.mode);
        EXPECT_EQ(set.inputs[0], r.first);
        EXPECT_EQ(set.inputs[1], r.second);
        EXPECT_EQ(set.controllerMask, r.mask);
    }
}

TEST_F(DialogParticleFixture, AFaderFadesOverItsLastHalfSecondAndGoes) {
    auto* fader = new Fader(nullptr, 0.0f, 0.4f, 0.0f, 0.0f, 0.5f, 0.0f, 0.15f, 1.0f, 1);
    EXPECT_FALSE(fader->m_InWorld);
    EXPECT_EQ(fader->m_Layer, 1);
    AddParticle(fader);
    const int64_t id = fader->m_Id;
    DrawParticles(false, 0.0f, 1, 1);
    // An ASSERT, because the lines below read the fader, which is gone if it is no longer listed.
    ASSERT_TRUE(DialogListed(id));
    EXPECT_LE(fader->m_Remaining, 0.5f);
    // The lower bound allows almost 0.2 s of real time between construction and this pass.
    EXPECT_GT(fader->m_Remaining, 0.3f);
    fader->m_StartMs -= 300;
    DrawParticles(false, 0.0f, 1, 1);
    // Moving the start back 300 ms leaves at most 0.5 - 0.3 = 0.2, with a little room for
    // rounding.
    EXPECT_LT(fader->m_Remaining, 0.21f);
    fader->m_StartMs -= 300;  // past 0.5 s
    DrawParticles(false, 0.0f, 1, 1);
    EXPECT_FALSE(DialogListed(id));
}

TEST_F(DialogParticleFixture, IdsStayUniqueAcrossFourSpawningThreads) {
    const int64_t before = g_NextParticleId.load();
    // Sized before the threads start and never resized, so each thread can append to its own inner
    // list without a lock.
    std::vector<std::vector<int64_t>> ids(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < 500; ++i) {
                auto* box = new DialogParticle("x", "", 1.0f);
                ids[t].push_back(AddParticle(box)->m_Id);
            }
        });
    // The lists may be read only after the join.
    for (std::thread& thread : threads) thread.join();
    std::set<int64_t> all;
    for (const auto& list : ids) all.insert(list.begin(), list.end());
    // 4 x 500 boxes; a repeated id would make the set smaller.
    EXPECT_EQ(all.size(), 2000u);
    EXPECT_GT(*all.begin(), before);
    // Together with the two checks above, this shows there are no gaps: 2000 different ids between
    // before + 1 and before + 2000 must use every value.
    EXPECT_EQ(*all.rbegin(), before + 2000);
}
