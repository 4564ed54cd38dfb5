/*
 * Checks what a song entry and a course answer from their own fields, with no song loaded from
 * disk. The tests fill SongData by hand, then ask for ratings, counts, points, paths and search
 * matches. Scores and best times also depend on the timing difficulty held by the fixture's game,
 * so that has to be set before they are read. A course owns no figures of its own: it works them
 * out from the entries it points to, each paired with a difficulty.
 */
#include "library/LibraryTestSupport.h"

#include <limits>

using nlohmann::json;

// Pins the values an entry has before any catalogue data is written to it, so whatever a song's
// files leave out keeps these.
TEST_F(LibraryTest, AFreshSongEntryHasTheCatalogueDefaults) {
    SongData song;
    EXPECT_TRUE(song.m_Name.empty());
    EXPECT_TRUE(song.m_PackName.empty());
    EXPECT_FALSE(song.m_IsUgc);
    EXPECT_FALSE(song.m_Downloaded);
    // Results are kept per difficulty (five) and per timing difficulty (three). Rivals beaten
    // starts at -1, where the other results start at zero or false.
    for (int d = 0; d < 5; ++d)
        for (int t = 0; t < 3; ++t) {
            EXPECT_EQ(song.m_Score[d][t], 0.0f);
            EXPECT_EQ(song.m_BestTime[d][t], 0.0f);
            EXPECT_FALSE(song.m_FullCombo[d][t]);
            EXPECT_EQ(song.m_BestRivalsBeaten[d][t], -1);
        }
    for (int d = 0; d < 5; ++d) {
        EXPECT_EQ(song.m_Rating[d], 0.0f);
        // The override must start absent, not 0, because a present 0 would hide the real rating.
        EXPECT_FALSE(song.m_RatingOverride[d].has_value());
        EXPECT_EQ(song.m_ButtonCount[d], 0);
        EXPECT_EQ(song.m_HoldCount[d], 0);
        EXPECT_EQ(song.m_ButtonPatternHash[d], 0u);
    }
    EXPECT_FALSE(song.m_Hidden);
    EXPECT_FALSE(song.m_Locked);
    EXPECT_EQ(song.m_PreviewVolume, 0.5f);
    EXPECT_EQ(song.m_HighestBPM, 128.0f);
    EXPECT_EQ(song.m_LowestBPM, 128.0f);
    EXPECT_TRUE(song.m_LimitZigZagConnectorLength);
    EXPECT_EQ(song.m_EndOfTrackPosition.value, 0.0f);
    EXPECT_EQ(song.m_GameVersion, 1);
    EXPECT_FALSE(song.m_ZigZagAutogen);
    EXPECT_FALSE(song.m_TrackModelAutogen);
    EXPECT_EQ(song.m_ComboPieceIndex, 0);
    EXPECT_FALSE(song.m_TrackSplineAutogen);
    EXPECT_TRUE(song.m_AdvancedSplineEditor);
    // The comparison is exact, so these fields must hold doubles: 0.55 stored as a float and
    // widened again would no longer equal 0.55.
    for (const auto& band : song.m_AudioSettings.m_Bands) {
        EXPECT_EQ(band.limitLoudness, 0.55);
        EXPECT_EQ(band.attackSeconds, 0.004);
        EXPECT_EQ(band.releaseSeconds, 0.09);
        EXPECT_EQ(band.preAmpLoudness, 1.0);
        EXPECT_EQ(band.postAmpLoudness, 1.0);
    }
    EXPECT_EQ(song.m_AudioSettings.m_PreAmpLoudness, 1.0);
    EXPECT_EQ(song.m_AudioSettings.m_PostAmpLoudness, 1.0);

    // One row of expected defaults. The timeline is held by reference, so a row is valid only as
    // long as the song it was taken from.
    struct Timeline {
        const EditableTimeline<float, Position, true>& line;
        const char* key;
        const char* name;
        float value, alternate, step;
        size_t nodes;
        int interpolation;
    };
    // Pauses is the odd one out: it has a default value of 0.5 but starts without nodes, while the
    // others start with one node at position 0 holding their default.
    const Timeline timelines[] = {
        {song.m_BPMChanges, "bpmChanges", "BPM", 128.0f, 128.0f, 1.0f, 1, Interpolation_None},
        {song.m_GameSpeedChanges, "gameSpeedChanges", "Game Speed", 1.0f, 0.5f, 0.1f, 1, Interpolation_Linear},
        {song.m_Pauses, "pauses", "Pauses", 0.5f, 1.0f, 0.25f, 0, Interpolation_Linear},
        {song.m_Stretch, "Stretch", "Track Stretch", 1.0f, 2.0f, 0.1f, 1, Interpolation_Linear},
    };
    for (const Timeline& t : timelines) {
        SCOPED_TRACE(t.key);
        EXPECT_EQ(t.line.m_Key, t.key);
        EXPECT_EQ(t.line.m_DisplayName, t.name);
        EXPECT_EQ(t.line.DefaultValue(), t.value);
        EXPECT_EQ(t.line.m_Timeline.m_DefaultInterpolation, t.interpolation);
        EXPECT_EQ(t.line.m_AlternateDefault, t.alternate);
        EXPECT_EQ(t.line.m_Step, t.step);
        ASSERT_EQ(t.line.m_Timeline.m_Nodes.size(), t.nodes);
        if (t.nodes) {
            EXPECT_EQ(t.line.m_Timeline.m_Nodes[0].m_Position.value, 0.0f);
            EXPECT_EQ(t.line.m_Timeline.m_Nodes[0].m_Value, t.value);
        }
    }
}

// Covers the small queries one by one on a single entry, with each block building on the fields
// set before it.
TEST_F(LibraryTest, EntryQueriesAnswerFromTheirFields) {
    SongData song;
    song.m_Name = "Thalvex";
    // A difficulty without an element: nothing to play, nothing to rate.
    EXPECT_EQ(song.GetNoteCount(3), 0);
    EXPECT_EQ(song.GetMaxPoints(3), 0);
    EXPECT_EQ(song.GetRating(3), 0.0f);
    song.m_ButtonCount[2] = 120;
    song.m_HoldCount[2] = 7;
    // Ten points a note and three a hold: 1200 + 21 = 1221.
    EXPECT_EQ(song.GetMaxPoints(2), 120 * 10 + 7 * 3);

    song.m_Rating[1] = 45.0f;
    song.m_RatingOverride[1] = 0.0f;  // present, and it wins even at 0
    EXPECT_EQ(song.GetRating(1), 0.0f);
    song.m_RatingOverride[1].reset();
    EXPECT_EQ(song.GetRating(1), 45.0f);

    // The second index is the timing difficulty. With it at 0, 1 and 2, the score at difficulty 2
    // reads 0.9, 0 and 0.5, and the best time shows up only at 1.
    song.m_Score[2][0] = 0.9f;
    song.m_Score[2][2] = 0.5f;
    song.m_BestTime[2][1] = 61.0f;
    m_Game->m_TimingDifficulty = 0;
    EXPECT_EQ(song.GetScore(2), 0.9f);
    EXPECT_EQ(song.GetBestTime(2), 0.0f);
    m_Game->m_TimingDifficulty = 1;
    EXPECT_EQ(song.GetScore(2), 0.0f);
    EXPECT_EQ(song.GetBestTime(2), 61.0f);
    m_Game->m_TimingDifficulty = 2;
    EXPECT_EQ(song.GetScore(2), 0.5f);
    EXPECT_EQ(song.GetScore(7), 0.0f);  // no such difficulty

    // Matching ignores case and accepts any part of the name. An empty search matches everything,
    // even an entry without a name.
    EXPECT_TRUE(song.MatchesSearch("thal"));
    EXPECT_TRUE(song.MatchesSearch("VEX"));
    EXPECT_TRUE(song.MatchesSearch(""));
    EXPECT_FALSE(song.MatchesSearch("thalvexx"));
    SongData unnamed;
    EXPECT_TRUE(unnamed.MatchesSearch(""));

    EXPECT_TRUE(song.IsOfficial());
    song.m_IsUgc = true;
    EXPECT_FALSE(song.IsOfficial());
    // A user track is user content that was not downloaded, so setting m_Downloaded alone takes
    // the entry out of that group.
    EXPECT_TRUE(song.IsUserTrack());
    song.m_Downloaded = true;
    EXPECT_FALSE(song.IsUserTrack());
}

// The DLC prefix comes from m_DlcFolder, not from the pack name, and noPrefix drops it. A user
// song's key is already its path and is returned as it stands.
TEST_F(LibraryTest, FolderPathsOfBaseExpansionAndUserSongs) {
    struct Case {
        const char* pack;
        const char* folder;
        bool noPrefix;
        bool ugc;
        const char* key;
        const char* expected;
    } cases[] = {
        {"", "", false, false, "Thalvex", "Songs\\Thalvex"},
        {"MyPack", "MyPack", false, false, "Thalvex", "DLC\\MyPack\\Songs\\Thalvex"},
        {"MyPack", "MyPack", true, false, "Thalvex", "Songs\\Thalvex"},
        // A base song the pack table names: still the base folder.
        {"Act3Pack", "", false, false, "Mossvane", "Songs\\Mossvane"},
        // An archive whose product name differs from its file name.
        {"Velmora Dive", "VD.zip", false, false, "DemoDive1", "DLC\\VD.zip\\Songs\\DemoDive1"},
        {"", "", false, true, ".\\Tracks\\Mine", ".\\Tracks\\Mine"},
    };
    for (const Case& c : cases) {
        SongData song;
        song.m_PackName = c.pack;
        song.m_DlcFolder = c.folder;
        song.m_Key = c.key;
        song.m_IsUgc = c.ugc;
        // Starts as the opposite of the expected answer, so the check passes only if GetFolderPath
        // writes the flag in both cases.
        bool userTrack = !c.ugc;
        EXPECT_EQ(song.GetFolderPath(&userTrack, c.noPrefix), c.expected) << c.key << " " << c.pack;
        EXPECT_EQ(userTrack, c.ugc);
    }
}

// Compares a themed course, which plays every song at the difficulty asked for, with a ranked one,
// which uses the difficulty stored beside each song.
TEST_F(LibraryTest, ACourseAnswersFromItsSongs) {
    SongData a, b;
    a.m_Name = "A";
    a.m_Rating[0] = 20.0f;
    a.m_Rating[3] = 60.0f;
    a.m_ButtonCount[0] = 10;
    a.m_ButtonCount[3] = 40;
    a.m_HoldCount[3] = 2;
    a.m_HighestBPM = 170.0f;
    a.m_LowestBPM = 120.0f;
    b.m_Rating[1] = 30.0f;
    b.m_Rating[3] = 50.0f;
    b.m_ButtonCount[1] = 15;
    b.m_ButtonCount[3] = 35;
    b.m_HighestBPM = 140.0f;
    b.m_LowestBPM = 90.0f;

    Course themed;
    themed.m_Name = "Slow Jams";
    themed.m_Key = "SlowJams";
    themed.m_Songs = {{&a, 0}, {&b, 0}};
    EXPECT_TRUE(themed.HasSelectableDifficulty());
    // The rating is the hardest song's (60 over 50), while notes add up: 40 + 35 = 75. Points are
    // 75 * 10 plus 2 holds * 3, and the tempo range spans both songs.
    EXPECT_EQ(themed.GetRating(3), 60.0f);
    EXPECT_EQ(themed.GetNoteCount(3), 75);
    EXPECT_EQ(themed.GetMaxPoints(3), 750 + 6);
    EXPECT_EQ(themed.GetHighestBpm(), 170.0f);
    EXPECT_EQ(themed.GetLowestBpm(), 90.0f);
    EXPECT_EQ(themed.GetScoreKey(), "course__SlowJams");
    EXPECT_TRUE(themed.MatchesSearch("jam"));
    EXPECT_FALSE(themed.IsLocked());

    Course ranked;
    ranked.m_Ranking = true;
    ranked.m_RankedIndex = 1;
    ranked.m_Songs = {{&a, 0}, {&b, 1}};
    EXPECT_FALSE(ranked.HasSelectableDifficulty());
    // Difficulty 4 is ignored, as neither song has anything there. Song a counts at 0 (rating 20,
    // 10 notes) and b at 1 (rating 30, 15 notes), giving 30 and 25.
    EXPECT_EQ(ranked.GetRating(4), 30.0f);  // each track at its own difficulty
    EXPECT_EQ(ranked.GetNoteCount(4), 25);

    Course empty;
    EXPECT_EQ(empty.GetRating(0), 0.0f);
    // With no song to lower it, the minimum stays at its starting value, so a caller that shows
    // the tempo must handle an empty course itself.
    EXPECT_EQ(empty.GetLowestBpm(), std::numeric_limits<float>::max());
}
