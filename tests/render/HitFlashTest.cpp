// Button flashes, hold glows and hit flashes, without GL: what a hit adds to
// the particle registry and queues for the render thread, and how the render
// thread's flash slots start, fade and clear.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "../core/CoreTestSupport.h"
#include "editors/SongEditor.h"
#include "render/HitFlash.h"
#include "render/NewParticle.h"
#include "render/Particle.h"
#include "render/RaceFrame.h"
#include "render/RenderEvent.h"
#include "render/RenderThread.h"

namespace {

// Most tests here hand a built note to AddButtonFlash and then read its two results: effects added
// to the global particle registry, and requests left in the game's queue. The last two tests take
// up the flash slots that those requests feed, calling ActivateHitFlash, HandleRenderEvent and
// DrawHitFlashes directly. Effects copies the registry without changing it, while Requests empties
// the queue, so a request count covers everything since the previous count. The registry lives
// outside the fixture and is therefore cleared before and after each test.
class HitFlashFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ClearParticles();
        m_Game->m_PlayerCars[0].m_PlayerIndex = 0;
        m_Game->m_PlayerCars[1].m_PlayerIndex = 1;
    }
    void TearDown() override {
        ClearParticles();
        // The editor test points this at an editor owned by m_SongEditor. Resetting it while
        // m_Game still exists leaves no pointer to an editor that is about to be destroyed.
        m_Game->m_CurrentEditor = nullptr;
    }
    // Every NewParticle in the registry, in the order added.
    static std::vector<NewParticle*> Effects() {
        std::vector<NewParticle*> out;
        // The lock covers the walk over the registry. The pointers handed back still belong to the
        // registry, so tests read them before they call ClearParticles.
        std::lock_guard<std::recursive_mutex> lock(g_ParticleMutex);
        for (Particle* p : g_Particles)
            if (auto* n = dynamic_cast<NewParticle*>(p)) out.push_back(n);
        return out;
    }
    int Requests() {
        int n = 0;
        HitFlashRequest request;
        while (m_Game->m_HitFlashRequests.try_dequeue(request)) ++n;
        return n;
    }
    // A hold of 0 makes a tap. The height matters to column flashes, where 0.2 gives y = 0.2 * 8.5
    // = 1.7, and the two block values are the edges, -3 and 1, of a line note's span.
    static SongNote Note(int type, int64_t hold = 0) {
        SongNote note;
        note.m_ButtonType = type;
        note.m_HoldLength = hold;
        note.m_Height = 0.2f;
        note.m_PlayerBlock[2] = -3.0f;
        note.m_PlayerBlock[3] = 1.0f;
        return note;
    }
    static math::Vec4 Colour(const NewParticle& p) {
        return math::Vec4(p.m_DefaultEmissiveColor[0], p.m_DefaultEmissiveColor[1], p.m_DefaultEmissiveColor[2],
                          p.m_DefaultEmissiveColor[3]);
    }
    // Scales the 0 to 255 channels to 0 to 1, the range of the emissive colour. Tests compare the
    // result with EXPECT_EQ, so both sides must round alike.
    math::Vec4 Palette(int type) {
        const sf::Color c = m_Game->NoteColorForType(type);
        return math::Vec4(c.r, c.g, c.b, c.a) / 255.0f;
    }
    ScopedGame m_Game;
};

void ExpectVec3(const math::Vec3& a, const math::Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

}  // namespace

TEST_F(HitFlashFixture, NothingForAComputerRigOrNoType) {
    Car& rig = m_Game->m_PlayerCars[0];
    rig.m_PlayerIndex = -1;
    m_Game->AddButtonFlash(0, Note(1), rig, 0, true, false, false);
    // Restoring the index leaves the type of -1 as the one reason for the second call to do
    // nothing. Both calls report a hit, so the empty queue shows that the request is held back as
    // well as the particle.
    rig.m_PlayerIndex = 0;
    m_Game->AddButtonFlash(0, Note(-1), rig, 0, true, false, false);
    EXPECT_TRUE(Effects().empty());
    EXPECT_EQ(Requests(), 0);
}

TEST_F(HitFlashFixture, InAnEditorNoParticleYetARequestForAHit) {
    m_Game->m_SongEditor = std::make_unique<SongEditor>();
    m_Game->m_CurrentEditor = m_Game->m_SongEditor.get();
    // Outside an editor this held hit would add both a flash and a glow, so the empty registry
    // covers the two at once.
    m_Game->AddButtonFlash(0, Note(2, 44100), m_Game->m_PlayerCars[0], 0, true, false, false);
    EXPECT_TRUE(Effects().empty());
    EXPECT_EQ(Requests(), 1);
}

TEST_F(HitFlashFixture, ColumnHitsFlashBentAtTheirColumnAndHoldsGlow) {
    Car& rig = m_Game->m_PlayerCars[1];
    // The last three arguments are, in order: the note was hit, its glow is timed, and its glow is
    // left out.
    m_Game->AddButtonFlash(1, Note(0, 88200), rig, 0, true, false, false);
    std::vector<NewParticle*> added = Effects();
    ASSERT_EQ(added.size(), 2u);
    NewParticle& flash = *added[0];
    EXPECT_EQ(flash.m_Kind, "ButtonFlash");
    EXPECT_FALSE(flash.m_Loop);
    // Flat track (no cylinder): the bent point is the column's point itself.
    ExpectVec3(flash.m_StartTransform.position, math::Vec3((0.0f - 1.5f) * -2.666f, 0.2f * 8.5f, 0.0f));
    ExpectVec3(flash.m_StartTransform.scale, math::Vec3(5.0f));
    // Player index 1 gets bit 1 alone, whereas a flash added for player -1 gets 0xFF, all eight
    // bits.
    EXPECT_EQ(flash.m_PassMask, 2);
    EXPECT_TRUE(flash.m_OverrideDefaultEmissiveColor);
    EXPECT_EQ(Colour(flash), Palette(0));
    EXPECT_EQ(flash.m_Follow, m_Game->m_ViewTransforms[1]);
    NewParticle& glow = *added[1];
    EXPECT_EQ(glow.m_Kind, "HoldGlow");
    EXPECT_TRUE(glow.m_Loop);
    EXPECT_EQ(rig.m_LaneSlots[0].effectHandle, glow.m_Id);  // ends with the hold
    EXPECT_EQ(Colour(glow), Palette(0));
    EXPECT_EQ(Requests(), 1);

    // A second hit of the column ends the glow still running there.
    m_Game->AddButtonFlash(1, Note(0), rig, 0, true, false, false);
    // The old glow is read through its reference after the second hit, so this relies on it being
    // marked done rather than freed at once.
    EXPECT_TRUE(glow.m_Done.load());
}

TEST_F(HitFlashFixture, HyperDriftColoursTheFlashButNotTheGlow) {
    Car& rig = m_Game->m_PlayerCars[0];
    rig.m_HyperDrift = true;
    m_Game->AddButtonFlash(0, Note(3, 44100), rig, 0, true, false, false);
    // The flash is added before the glow, and the indices below depend on that order.
    std::vector<NewParticle*> added = Effects();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(Colour(*added[0]),
              math::Vec4(kHyperFlashColor[0], kHyperFlashColor[1], kHyperFlashColor[2], kHyperFlashColor[3]));
    EXPECT_EQ(Colour(*added[1]), Palette(3));
}

TEST_F(HitFlashFixture, GlowsTimedOrSkippedAndUnhitFlashesFollowTheirNote) {
    Car& rig = m_Game->m_PlayerCars[0];
    m_Game->AddButtonFlash(0, Note(1, 66150), rig, 0, true, true, false);
    std::vector<NewParticle*> added = Effects();
    ASSERT_EQ(added.size(), 2u);
    // The hold is in samples: 66150 / 44100 = 1.5 seconds.
    EXPECT_FLOAT_EQ(added[1]->m_Lifetime, 1.5f);
    // A timed glow ends by its own lifetime, so the lane keeps no handle to it, unlike the untimed
    // glow of a hold.
    EXPECT_EQ(rig.m_LaneSlots[1].effectHandle, 0);
    ClearParticles();

    m_Game->AddButtonFlash(0, Note(1, 66150), rig, 0, true, false, true);
    EXPECT_EQ(Effects().size(), 1u);  // no glow
    ClearParticles();

    SongNote shown = Note(2, 44100);
    // With a transform of its own to follow, the flash sits at that transform's origin at scale 1,
    // instead of at the column's point at scale 5.
    shown.m_Transform.store(std::make_shared<Transform>());
    m_Game->AddButtonFlash(-1, shown, rig, 0, false, false, false);
    added = Effects();
    ASSERT_EQ(added.size(), 1u);  // not hit: a flash without a glow, and no request
    EXPECT_EQ(added[0]->m_Follow, shown.m_Transform.load());
    EXPECT_EQ(added[0]->m_PassMask, 0xFF);
    ExpectVec3(added[0]->m_StartTransform.position, math::Vec3(0.0f));
    ExpectVec3(added[0]->m_StartTransform.scale, math::Vec3(1.0f));
    EXPECT_EQ(Requests(), 2);  // the two hits above
}

TEST_F(HitFlashFixture, WideAndLineNotes) {
    Car& rig = m_Game->m_PlayerCars[0];
    m_Game->AddButtonFlash(0, Note(4), rig, 0, true, false, false);
    EXPECT_TRUE(Effects().empty());  // a wide tap: no flash
    m_Game->AddButtonFlash(0, Note(4, 44100), rig, 0, true, false, false);
    std::vector<NewParticle*> added = Effects();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->m_Kind, "HoldGlow");
    ExpectVec3(added[0]->m_StartTransform.scale, math::Vec3(10.0f, 5.0f, 5.0f));
    ClearParticles();

    // h is the edge where the flash starts and i the signed distance it covers, with x mirrored.
    // For the span -3 to 1, types 5 and 7 start at x = -1 and drift by 5 * 4 = 20; types 6 and 8
    // start at x = 3 and drift by -20.
    struct Row {
        int type;
        float h, i;
    };
    // z3 = -3, z4 = 1.
    for (const Row& r : {Row{5, 1.0f, 4.0f}, Row{7, 1.0f, 4.0f}, Row{6, -3.0f, -4.0f}, Row{8, -3.0f, -4.0f}}) {
        SCOPED_TRACE(r.type);
        m_Game->AddButtonFlash(0, Note(r.type), rig, 0, true, false, false);
        added = Effects();
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added[0]->m_Kind, "ButtonFlash");
        ExpectVec3(added[0]->m_StartTransform.position, math::Vec3(-r.h, 0.0f, 0.0f));
        ExpectVec3(added[0]->m_MotionTransform.position, math::Vec3(5.0f * r.i, 0.0f, 0.0f));
        EXPECT_EQ(Colour(*added[0]), Palette(r.type));
        ClearParticles();
    }
    // A held line note hit with no glow still flashes, drifting.
    m_Game->AddButtonFlash(0, Note(5, 44100), rig, 0, true, false, true);
    added = Effects();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->m_Kind, "ButtonFlash");
    ClearParticles();
    m_Game->AddButtonFlash(0, Note(7, 44100), rig, 0, true, false, false);
    added = Effects();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->m_Kind, "HoldGlow");
    // The glow of a held line note stays in place, while the flash of a line note drifts.
    ExpectVec3(added[0]->m_MotionTransform.position, math::Vec3(0.0f));
    EXPECT_EQ(rig.m_LaneSlots[7].effectHandle, added[0]->m_Id);
    // One request for each hit: two wide notes, four line taps and two held line notes. The wide
    // tap counts although it added no particle.
    EXPECT_EQ(Requests(), 8);
}

TEST_F(HitFlashFixture, ActivationPlacesEachTypeAndDropsBadRequests) {
    struct Row {
        int type;
        float centre, width;
    };
    // Columns are 2.666 apart starting at -4, so type 3 lies at -4 + 3 * 2.666 = 3.998. The wide
    // note spans four columns, 4 * 2.666 = 10.664. Types 5 and 9 take the note's span: centre (-3
    // + 1) / 2 = -1, width 1 - -3 = 4.
    for (const Row& r : {Row{0, -4.0f, 2.666f}, Row{3, 3.998f, 2.666f}, Row{4, 0.0f, 10.664f}, Row{5, -1.0f, 4.0f},
                         Row{9, -1.0f, 4.0f}}) {
        SCOPED_TRACE(r.type);
        m_Game->ActivateHitFlash(1, Note(r.type), 1000);
        const HitFlashSlot& slot = m_Game->m_HitFlashSlots[1][r.type];
        EXPECT_TRUE(slot.m_Active);
        EXPECT_EQ(slot.m_Start, 1000);
        EXPECT_NEAR(slot.m_Centre, r.centre, 1e-4f);
        EXPECT_NEAR(slot.m_Width, r.width, 1e-4f);
        EXPECT_EQ(slot.m_DrawType, 5);
        ASSERT_EQ(slot.m_Data.size(), 24u);
        EXPECT_EQ(slot.m_Data[0].uv, math::Vec2(0.0f, 1.0f));
        EXPECT_EQ(slot.m_Data[23].uv, math::Vec2(1.0f, 0.0f));
        const sf::Color c = m_Game->NoteColorForType(r.type);
        EXPECT_EQ(slot.m_Color[0], c.r);
    }
    // The slots are two players by ten types, so player 2 and type 10 each lie one past the end.
    // The activations above all went to player 1, so player 0's row must still be clear.
    m_Game->ActivateHitFlash(2, Note(1), 0);
    m_Game->ActivateHitFlash(0, Note(10), 0);
    for (int type = 0; type < 10; ++type) EXPECT_FALSE(m_Game->m_HitFlashSlots[0][type].m_Active);
    // Render events 1 (a new song) and 14 (clear the flashes) end all 20.
    for (int event : {RenderEvent_SetSong, RenderEvent_ClearHitFlashes}) {
        SCOPED_TRACE(event);
        // Every slot is filled again on each pass, so each event has to clear them all by itself.
        for (int p = 0; p < 2; ++p)
            for (int type = 0; type < 10; ++type) m_Game->ActivateHitFlash(p, Note(type), 0);
        Screen* screen = nullptr;
        EXPECT_TRUE(HandleRenderEvent({event, nullptr, false}, screen));
        for (auto& player : m_Game->m_HitFlashSlots)
            for (HitFlashSlot& slot : player) EXPECT_FALSE(slot.m_Active);
    }
}

TEST_F(HitFlashFixture, FlashesStartNextFrameFadeAndEnd) {
    // Alpha falls in a straight line over 7350 samples: at 3675 it is 1 - 3675 / 7350 = 0.5. Past
    // the end it stays at 0 instead of going negative, and the flag cuts the starting value to a
    // quarter.
    EXPECT_FLOAT_EQ(HitFlashAlpha(0, false), 1.0f);
    EXPECT_FLOAT_EQ(HitFlashAlpha(0, true), 0.25f);
    EXPECT_FLOAT_EQ(HitFlashAlpha(3675, false), 0.5f);
    EXPECT_FLOAT_EQ(HitFlashAlpha(7350, false), 0.0f);
    EXPECT_FLOAT_EQ(HitFlashAlpha(9000, true), 0.0f);

    // Requests of both players are taken in the first view.
    m_Game->m_HitFlashRequests.enqueue(HitFlashRequest{0, Note(2)});
    m_Game->m_HitFlashRequests.enqueue(HitFlashRequest{1, Note(6)});
    RaceFrame frame;
    // A request carries no time of its own; the slot starts at the track time of the frame that
    // takes it from the queue.
    frame.trackTime = 5000;
    m_Game->DrawHitFlashes(0, frame);
    EXPECT_TRUE(m_Game->m_HitFlashSlots[0][2].m_Active);
    EXPECT_TRUE(m_Game->m_HitFlashSlots[1][6].m_Active);
    EXPECT_EQ(m_Game->m_HitFlashSlots[1][6].m_Start, 5000);
    frame.trackTime = 5000 + 7350;
    m_Game->DrawHitFlashes(0, frame);
    EXPECT_TRUE(m_Game->m_HitFlashSlots[0][2].m_Active);  // age 7350: not yet past
    // The alpha already reaches 0 at age 7350, but the slot ends on a strictly greater age: 12350
    // - 5000 keeps it active, 12351 - 5000 ends it.
    frame.trackTime = 5000 + 7351;
    m_Game->DrawHitFlashes(0, frame);
    EXPECT_FALSE(m_Game->m_HitFlashSlots[0][2].m_Active);
    EXPECT_TRUE(m_Game->m_HitFlashSlots[1][6].m_Active);  // player 2's view alone ends its own
    m_Game->DrawHitFlashes(1, frame);
    EXPECT_FALSE(m_Game->m_HitFlashSlots[1][6].m_Active);
}
