// The note-model builders on the default straight track, without GL.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "../core/CoreTestSupport.h"
#include "library/SongData.h"
#include "render/NoteModels.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

// A song of hand-made commands on the default tempo map, current on this thread.
class NoteFixture : public ::testing::Test {
protected:
    // The tempo map is rebuilt before any test body runs because AddNote and the tests convert
    // between samples and song positions through it. The thread's current song points at a member
    // of this fixture, so TearDown has to clear it before the fixture is destroyed.
    void SetUp() override {
        m_Entry.m_GameVersion = 2;
        m_Song.m_SongData = &m_Entry;
        m_Song.RebuildTempoMap();
        t_CurrentSong = &m_Song;
        m_Game->m_PlayerCars[0].m_RigLevel = 2;
    }
    void TearDown() override { t_CurrentSong = nullptr; }

    // Appends a note for player 0. Only the last command is compared, so notes at one time share a
    // command if added back to back, and calls should go in rising time. The returned reference
    // lies inside its command, which is held by pointer, so adding a note at another time leaves
    // it valid.
    SongNote& AddNote(int64_t time, int type, int64_t hold = 0) {
        auto& commands = m_Song.m_PlayerCommands[0];
        if (commands.empty() || commands.back()->m_Time != time) {
            auto command = std::make_unique<SongCommand>(time, Position(static_cast<float>(m_Song.SamplesToPosition(time))));
            commands.push_back(std::move(command));
        }
        SongNote& note = commands.back()->m_Notes.emplace_back();
        note.m_ButtonType = type;
        note.m_HoldLength = hold;
        note.m_NoteTime = time;
        return note;
    }

    // Centre of the track at a sample, with no lateral or vertical offset. Tests subtract it from
    // a vertex to get the offset the builder added.
    math::Vec3 TrackPoint(int64_t sample) {
        return m_Game->m_Track->FrameAtSongPosition(m_Song, m_Song.SamplesToPosition(sample), math::Vec2(0.0f)).position;
    }

    // Declared first and so destroyed last: notes in the song hold raw pointers to models that the
    // game's lists keep.
    ScopedGame m_Game;
    SongData m_Entry;
    Song m_Song;
};

math::Vec3 Pos(const ZigZagModelData& v) { return math::Vec3(v.x, v.y, v.z); }

}  // namespace

TEST_F(NoteFixture, RibbonWidthsAndSectionsByType) {
    struct Case {
        int type;
        float width;
        int across;
    };
    // Type, full ribbon width and number of points across. Type 4 has 8 points, so 7 columns of
    // about 1.904 units each.
    const Case cases[] = {{4, 13.33f, 8}, {9, 6.0f, 4}, {0, 2.5f, 2}, {2, 2.5f, 2}};
    int64_t t = 4410;
    for (const Case& c : cases) {
        AddNote(t, c.type, 5880);  // two sections per 2940 samples: k = 3
        t += 22050;
    }
    // These two have hold lengths as well, yet must add no ribbon. They come after the four cases
    // so that ribbon i still belongs to command i.
    AddNote(t, 5, 4410);  // line holds are part of their strip
    AddNote(t + 100, -1, 4410);
    m_Game->BuildHoldRibbons(0);
    const auto& ribbons = m_Game->m_HoldRibbons[0];
    ASSERT_EQ(ribbons.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        const auto& data = ribbons[i].model->m_Data;
        EXPECT_EQ(ribbons[i].type, c.type);
        EXPECT_EQ(ribbons[i].model->m_DrawType, 4);
        // A hold of 5880 gives k = 5880 / 2940 + 1 = 3 gaps between sections, with six vertices
        // for each column in a gap. Type 4 thus needs 3 * 6 * 7 = 126 vertices, and type 0 needs 3
        // * 6 * 1 = 18.
        EXPECT_EQ(data.size(), static_cast<size_t>(3 * 6 * (c.across - 1))) << c.type;
        // The first triangle's first two vertices span one column of section 0.
        const float column = glm::length(Pos(data[1]) - Pos(data[0]));
        EXPECT_NEAR(column * static_cast<float>(c.across - 1), c.width, 1e-3f) << c.type;
        EXPECT_EQ(m_Song.m_PlayerCommands[0][i]->m_Notes[0].m_HoldModel, ribbons[i].model.get());
        for (const ZigZagModelData& v : data) ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.z));
    }
}

TEST_F(NoteFixture, ShortHoldsStillMakeTwoSections) {
    for (int64_t hold : {1, 2939, 2940}) {
        // Only the commands are cleared here. The ribbon count staying at one shows that each
        // build replaces the list from the previous round.
        m_Song.m_PlayerCommands[0].clear();
        AddNote(4410, 1, hold);
        m_Game->BuildHoldRibbons(0);
        ASSERT_EQ(m_Game->m_HoldRibbons[0].size(), 1u);
        // The division rounds down: 1 and 2939 give k = 1 and a single gap of 6 vertices, while
        // 2940 gives k = 2 and 12 vertices.
        const size_t sections = hold < 2940 ? 2 : 3;  // k = 1 or 2
        EXPECT_EQ(m_Game->m_HoldRibbons[0][0].model->m_Data.size(), (sections - 1) * 6) << hold;
    }
}

TEST_F(NoteFixture, WideNoteBandOnTheFlatTrack) {
    AddNote(22050, 4);
    CreateButton4Models(0);
    ASSERT_EQ(m_Game->m_Button4Models[0].size(), 1u);
    const Model& band = *m_Game->m_Button4Models[0][0].model;
    EXPECT_EQ(band.m_DrawType, 5);
    ASSERT_EQ(band.m_Data.size(), 4u);
    EXPECT_FLOAT_EQ(band.m_Data[0].uv.x, 0.0f);
    EXPECT_FLOAT_EQ(band.m_Data[1].uv.y, 1.0f);
    EXPECT_FLOAT_EQ(band.m_Data[2].uv.x, 8.0f);
    // Vertex 2 lies across the band from vertex 0: 16 units while u runs from 0 to 8, one texture
    // repeat every 2 units.
    EXPECT_NEAR(glm::length(band.m_Data[2].position - band.m_Data[0].position), 16.0f, 1e-3f);
    EXPECT_EQ(m_Song.m_PlayerCommands[0][0]->m_Notes[0].m_WideNoteModel, m_Game->m_Button4Models[0][0].model.get());

    // The note is still there, so the second build must both skip it and drop the model made
    // before.
    m_Entry.m_GameVersion = 1;
    CreateButton4Models(0);
    EXPECT_TRUE(m_Game->m_Button4Models[0].empty());
}

TEST_F(NoteFixture, WideNoteBetweenNarrowBentWallsStaysEmpty) {
    Track& track = *m_Game->m_Track;
    track.m_Cylinder.m_Timeline.SetValue(Position(0.0f), 0.5f, 0);
    // Walls 1.5 apart once bent: (int)W is 1, a column spacing of 0 / 0.
    const float k = 0.5f;
    // Bending stretches the width by 0.5 * 0.5708 + 1, about 1.285. Walls at plus and minus 0.583
    // are 1.167 apart when flat and 1.5 when bent.
    const float w = 0.75f / (k * (1.5707964f - 1.0f) + 1.0f);
    track.m_LeftWallPosition.m_Timeline.SetValue(Position(0.0f), -w, 0);
    track.m_RightWallPosition.m_Timeline.SetValue(Position(0.0f), w, 0);
    AddNote(22050, 4);
    CreateButton4Models(0);
    // The note still gets its entry; only the vertex data is left out, so no undefined spacing
    // reaches a vertex.
    ASSERT_EQ(m_Game->m_Button4Models[0].size(), 1u);
    EXPECT_TRUE(m_Game->m_Button4Models[0][0].model->m_Data.empty());
}

TEST_F(NoteFixture, MagicLinesWidthsAlphaAndSets) {
    AddNote(0, 0);
    AddNote(m_Song.PositionToSamples(16.0), 0);
    m_Game->m_SongEndSample = m_Song.PositionToSamples(16.0);
    m_Game->m_MusicEndSample = m_Song.PositionToSamples(40.0);
    Track& track = *m_Game->m_Track;
    struct Case {
        const char* what;
        int mask;  // -1: an empty timeline
        size_t lowerModels, upperModels;
    };
    // Bit 0 of the mask selects the lower lines and bit 1 the upper ones. An empty timeline counts
    // as lower only, unlike an explicit 0, which draws none. Mask 2 must stay last, because the
    // height check after the loop reads the models it leaves.
    const Case cases[] = {{"empty timeline", -1, 10, 0}, {"mask 0", 0, 0, 0}, {"mask 3", 3, 10, 10}, {"mask 2", 2, 0, 10}};
    for (const Case& c : cases) {
        // Without this the node of the previous case would remain in the timeline.
        track.m_TrackLines.m_Nodes.clear();
        if (c.mask >= 0) track.m_TrackLines.SetValue(Position(0.0f), static_cast<Track::TrackLines>(c.mask), 0);
        m_Game->BuildMagicLineModels(0);
        size_t lower = 0, upper = 0;
        for (const MagicLineEntry& e : m_Game->m_MagicLines[0]) (e.upper ? upper : lower)++;
        EXPECT_EQ(lower, c.lowerModels) << c.what;  // two 8-beat pieces of five lines
        EXPECT_EQ(upper, c.upperModels) << c.what;
    }
    for (const MagicLineEntry& e : m_Game->m_MagicLines[0]) {
        const auto& d = e.model->m_Data;
        ASSERT_GE(d.size(), 2u);
        // The two outermost lines are 0.6 wide and the three inner ones 0.1.
        const float half = e.line == 0 || e.line == 4 ? 0.3f : 0.05f;
        EXPECT_NEAR(glm::length(Pos(d[0]) - Pos(d[1])), 2.0f * half, 1e-4f);
        EXPECT_FLOAT_EQ(d[0].alpha, 0.75f);
        // A vertex's frame is its sample, so the track height is looked up there. The 9.5 is the
        // height of the upper set, the only one left by the last case.
        EXPECT_NEAR(Pos(d[0]).y - TrackPoint(static_cast<int64_t>(d[0].frame)).y, 9.5f, 1e-3f);
    }
}

TEST_F(NoteFixture, MagicLinesCutAtMiddleLineNodes) {
    AddNote(0, 0);
    AddNote(m_Song.PositionToSamples(8.0), 0);
    m_Game->m_SongEndSample = m_Song.PositionToSamples(8.0);
    m_Game->m_MusicEndSample = m_Song.PositionToSamples(20.0);
    m_Game->m_Track->m_TrackMiddle[2].m_Timeline.SetValue(Position(3.0f), 0.0f, 0);
    m_Game->BuildMagicLineModels(0);
    ASSERT_EQ(m_Game->m_MagicLines[0].size(), 5u);
    const float cut = static_cast<float>(m_Song.PositionToSamples(3.0));
    bool found = false;
    // An exact match is intended: a vertex must carry the node's own sample, not that of a nearby
    // regular step. The node is on index 2, but the first entry is searched.
    for (const ZigZagModelData& v : m_Game->m_MagicLines[0][0].model->m_Data) found = found || v.frame == cut;
    EXPECT_TRUE(found);
}

TEST_F(NoteFixture, ZigZagStripsStepsAlphasAndWidth) {
    // An orange note that does not start a line stands on the running lateral.
    SongNote& lone = AddNote(44100, 5, 2940);
    lone.m_PlayerBlock[0] = lone.m_PlayerBlock[1] = 0.0f;
    m_Game->BuildZigZagModels(0);
    ASSERT_EQ(m_Game->m_ZigZagModels[0].size(), 1u);
    {
        const auto& d = m_Game->m_ZigZagModels[0][0].model->m_Data;
        ASSERT_GE(d.size(), 2u);
        const math::Vec3 mid = (Pos(d[0]) + Pos(d[1])) * 0.5f;
        // The zero player blocks would put the strip at the centre; 5.332 shows that they are
        // ignored for a note that starts no line.
        EXPECT_NEAR(mid.x - TrackPoint(44100).x, 5.332f, 1e-3f);
    }

    // A line: start (lead-in), a gap (connector), an end (tail).
    m_Song.m_PlayerCommands[0].clear();
    SongNote& a = AddNote(44100, 6, 2940);
    a.m_StartOfZigZag = true;
    a.m_PlayerBlock[0] = 2.0f;
    a.m_PlayerBlock[1] = 3.0f;
    SongNote& b = AddNote(44100 + 2940 + 2000, 7, 0);  // the other line: its own pass
    b.m_StartOfZigZag = b.m_EndOfZigZag = true;
    // Types 6 and 5 join into one strip although the type 7 note lies between them in time. The
    // gap runs from 47040, where the first hold ends, to 49140.
    SongNote& c = AddNote(44100 + 2940 + 2000 + 100, 5, 0);
    c.m_EndOfZigZag = true;
    m_Game->BuildZigZagModels(0);
    ASSERT_EQ(m_Game->m_ZigZagModels[0].size(), 2u);
    const ZigZagModelEntry& orange = m_Game->m_ZigZagModels[0][0];
    EXPECT_EQ(orange.line, 0);
    const auto& d = orange.model->m_Data;
    // Lead-in 3 steps (fade in), body 3, connector 3 (notch), tail 3 + 3 (fade out).
    ASSERT_EQ(d.size(), 2u * 15);
    const float alphas[15] = {0.0f, 0.5f, 1.0f, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0.5f, 0.0f};
    // Both vertices of a step share its alpha, so step i is read at 2 * i. Step 7, the middle of
    // the connector, is the notch at 0.
    for (int i = 0; i < 15; ++i) EXPECT_FLOAT_EQ(d[2 * i].alpha, alphas[i]) << i;
    EXPECT_FLOAT_EQ(d[0].frame, 44100.0f - 2205.0f);
    // Step 12 opens the last run: the tail stays opaque for 2205 samples after the final note,
    // then fades.
    EXPECT_FLOAT_EQ(d[2 * 12].frame, static_cast<float>(44100 + 2940 + 2100 + 2205));
    // Away from the mitred run starts the strip is 3.0 wide.
    EXPECT_NEAR(glm::length(Pos(d[2]) - Pos(d[3])), 3.0f, 1e-3f);
    // The lead-in sits at the first lateral.
    const math::Vec3 lead = (Pos(d[2]) + Pos(d[3])) * 0.5f;
    // A player block of 2.0 becomes a lateral of -2.0, so the sign flips.
    EXPECT_NEAR(lead.x - TrackPoint(static_cast<int64_t>(d[2].frame)).x, -2.0f, 0.05f);
}

TEST_F(NoteFixture, ZigZagStepsOnABentTrack) {
    m_Game->m_Track->m_Cylinder.m_Timeline.SetValue(Position(0.0f), 0.5f, 0);
    SongNote& a = AddNote(44100, 5, 735);
    a.m_StartOfZigZag = a.m_EndOfZigZag = true;
    m_Game->BuildZigZagModels(0);
    ASSERT_EQ(m_Game->m_ZigZagModels[0].size(), 1u);
    // Five runs of at least 32 steps each.
    EXPECT_EQ(m_Game->m_ZigZagModels[0][0].model->m_Data.size(), 2u * 32 * 4);
}

TEST_F(NoteFixture, NothingBuiltWithoutCommandsOrPlayers) {
    m_Game->BuildZigZagModels(0);
    m_Game->BuildHoldRibbons(0);
    m_Game->BuildMagicLineModels(0);
    CreateButton4Models(0);
    // An index with no player behind it must simply return.
    m_Game->BuildHoldRibbons(5);
    EXPECT_TRUE(m_Game->m_ZigZagModels[0].empty());
    EXPECT_TRUE(m_Game->m_HoldRibbons[0].empty());
    EXPECT_TRUE(m_Game->m_MagicLines[0].empty());
    EXPECT_TRUE(m_Game->m_Button4Models[0].empty());
}
