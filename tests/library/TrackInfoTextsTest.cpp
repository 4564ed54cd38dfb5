// The info panel's texts, the web address lookup and the spoken help of the
// arcade list.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "library/CardTestSupport.h"
#include "library/PlayableCard.h"
#include "library/SongSelectionAssets.h"
#include "library/SongSelectionScreen.h"
#include "library/TrackInfoTexts.h"
#include "ui/RecordingNarrator.h"

namespace {

// Builds {"artists": [{"name": ..., "website": ...}]} with a single artist. The website is taken
// as json, not as a string, so that a case can put a number there. The explicit array() fixes the
// type of the list, which the library would otherwise infer from the nested braces.
nlohmann::json ArtistsDocument(const std::string& name, const nlohmann::json& website) {
    return nlohmann::json{{"artists", nlohmann::json::array({{{"name", name}, {"website", website}}})}};
}

}  // namespace

// One song is refreshed again and again while race mode, score, time and beaten rival change. Race
// mode 1 gives a percentage whose colour follows the score. Modes 2 and 0 give a clock and leave
// the colour alone. In mode 2 a time of 0 reads NONE, while the negative time in mode 0 reads as a
// zero clock.
TEST_F(CardTest, TheScoreLineShowsAPercentageOrABestTime) {
    SongData* song = AddSong("Song");
    m_Game->m_PlayerCars[0].m_RigLevel = 1;
    m_Game->m_TimingDifficulty = 2;
    const sf::Color kept(1, 2, 3, 4);
    // A time is split into minutes, two-digit seconds and three-digit milliseconds: 65.25 s is 1
    // min, 5 s and 250 ms, so 1'05"250. A rival of -1 adds nothing to the time; 4 adds the
    // difficulty name EXPERT.
    struct Case {
        int raceMode;
        float score;
        float time;
        int rival;
        std::string label, value;
        sf::Color colour;  // `kept`: left as it was
    } cases[] = {
        {1, 0.0f, 0.0f, -1, "HIGH SCORE", "0.00%", sf::Color(85, 85, 85, 255)},
        {1, 0.5f, 0.0f, -1, "HIGH SCORE", "50.00%", sf::Color(153, 153, 153, 255)},
        {1, 0.85f, 0.0f, -1, "HIGH SCORE", "85.00%", sf::Color(255, 255, 255, 255)},
        {1, 0.925f, 0.0f, -1, "HIGH SCORE", "92.50%", sf::Color(255, 255, 136, 255)},
        {1, 1.0f, 0.0f, -1, "HIGH SCORE", "100.00%", sf::Color(255, 255, 136, 255)},
        {2, 0.9f, 0.0f, -1, "BEST TIME", "NONE", kept},
        {2, 0.9f, 65.25f, -1, "BEST TIME", "1'05\"250", kept},
        {2, 0.9f, 185.5f, -1, "BEST TIME", "3'05\"500", kept},
        {2, 0.9f, 59.999f, -1, "BEST TIME", "0'59\"999", kept},
        {2, 0.9f, 65.25f, 4, "BEST TIME", "1'05\"250 EXPERT", kept},
        {0, 0.9f, -3.0f, -1, "BEST TIME", "0'00\"000", kept},
    };
    for (const Case& c : cases) {
        m_Game->m_RaceMode = c.raceMode;
        // The indices are the rig level (1) and the timing difficulty (2) set above. The panel has
        // to combine both settings to find these three values.
        song->m_Score[1][2] = c.score;
        song->m_BestTime[1][2] = c.time;
        song->m_BestRivalsBeaten[1][2] = c.rival;
        // Needed before each case: the text is a global, so the colour of a percentage case would
        // otherwise still be there when a time case checks that its colour was left alone.
        g_ScoreValueText.SetColors(kept, sf::Color(0, 0, 0, 0));
        UpdateTrackInfoTexts(song);
        EXPECT_EQ(g_ScoreLabelText.m_String, c.label);
        EXPECT_EQ(g_ScoreValueText.m_String, c.value);
        EXPECT_EQ(g_ScoreValueText.m_FillColor, c.colour) << c.value;
    }
}

// Checks the lookup and the panel line built from it. The artist's name must match in letter case,
// a song's own address wins over the artist's, and a course has no address. Device 0 puts F4 in
// front, device 1 L3, and device 2 nothing.
TEST_F(CardTest, TheWebLineOffersTheAddressesWithTheKeyOfTheDevice) {
    SongData* song = AddSong({"Song", "", {1, 2, 3, 4, 5}, false, false, "Artist"});
    SongData* cased = AddSong({"Cased", "", {1, 2, 3, 4, 5}, false, false, "ARTIST"});
    SongData* own = AddSong({"Own", "", {1, 2, 3, 4, 5}, false, false, "Artist"});
    // The document used with this song also lists a website for its artist, so the expected text
    // shows which of the two addresses comes first.
    own->m_Url = "https://own.example";
    // Its one track does have an artist with a website. The empty result shows that a course does
    // not take the address over from its tracks.
    Course* course = AddCourse("Course", {song});
    struct Case {
        // The later cases bend the document's shape: a website that is a number, "artists" as an
        // object or as plain text, and an array at the top. These give an empty address and no
        // failure. In the last case unusable elements stand before the good one, so the search has
        // to step over them and go on.
        nlohmann::json artists;
        const PlayableBase* entry;
        int device;
        std::string website, line;
    } cases[] = {
        {ArtistsDocument("Artist", "a,b"), song, 0, "a,b", " F4  a\n     b"},
        {ArtistsDocument("Artist", "a,b"), song, 1, "a,b", " L3  a\n     b"},
        {ArtistsDocument("Artist", "a,b"), song, 2, "a,b", "a\n     b"},
        {ArtistsDocument("Artist", "a"), own, 0, "https://own.example", " F4  https://own.example"},
        {ArtistsDocument("Artist", "a"), cased, 0, "", ""},
        {ArtistsDocument("Artist", "a"), course, 0, "", ""},
        {ArtistsDocument("Artist", 5), song, 0, "", ""},
        {nlohmann::json{{"artists", {{"name", "Artist"}}}}, song, 0, "", ""},
        {nlohmann::json{{"artists", "Artist"}}, song, 0, "", ""},
        {nlohmann::json::array({1, 2}), song, 0, "", ""},
        {nlohmann::json{{"artists", {1, {{"name", 3}}, {{"name", "Artist"}, {"website", "w"}}}}}, song, 0, "w", " F4  w"},
    };
    for (const Case& c : cases) {
        g_ArtistsJson = c.artists;
        m_Game->m_LastInputDevice = c.device;
        EXPECT_EQ(GetArtistWebsite(c.entry), c.website) << c.artists.dump();
        // The lookup returns the website text untouched, as "a,b". The comma becomes a line break
        // only in the panel, with five spaces that indent the second address.
        UpdateTrackInfoTexts(c.entry);
        EXPECT_EQ(g_WebsiteText.m_String, c.line) << c.artists.dump();
    }
}

// Follows the remaining texts through three songs and two rig levels. The title is upper-cased
// except for the é, while the artist keeps its spelling. A rating is shown as a whole number.
TEST_F(CardTest, TheRestOfThePanelFollowsTheEntryAndDifficulty) {
    SongData* song = AddSong({"Mixed case é", "", {1.5f, 2.4f, 3, 4, 5}, false, false, "Someone", 128.0f});
    // Slot 1 belongs to rig level 1, which is set further down. The same index picks the rating
    // 2.4, shown as 2.
    song->m_ButtonCount[1] = 345;
    SongData* range = AddSong({"Range", "", {1, 2, 3, 4, 5}});
    // Differing lowest and highest values turn the tempo into a range, 90-180. With a single tempo
    // one number is shown, and its fraction only if there is one: 128 but 127.5.
    range->m_LowestBPM = 90.0f;
    range->m_HighestBPM = 180.0f;
    SongData* halves = AddSong({"Halves", "", {1, 2, 3, 4, 5}, false, false, "", 127.5f});
    // Rounded to the nearest whole number like the ratings: 59.5 becomes "/ 60".
    m_Game->m_HighestSongRating = 59.5f;
    m_Game->m_PlayerCars[0].m_RigLevel = 1;
    UpdateTrackInfoTexts(song);
    EXPECT_EQ(g_TrackTitleText.m_String, "MIXED CASE é");
    EXPECT_EQ(g_DifficultyNameText.m_String, "EASY");
    EXPECT_EQ(g_DifficultyNameText.m_FillColor, sf::Color(0, 153, 0, 255));
    EXPECT_EQ(g_RatingText.m_String, "2");
    EXPECT_EQ(g_HighestRatingText.m_String, "/ 60");
    EXPECT_EQ(g_NoteCountText.m_String, "345");
    EXPECT_EQ(g_BpmText.m_String, "128");
    EXPECT_EQ(g_ArtistValueText.m_String, "Someone");
    UpdateTrackInfoTexts(range);
    EXPECT_EQ(g_BpmText.m_String, "90-180");
    UpdateTrackInfoTexts(halves);
    EXPECT_EQ(g_BpmText.m_String, "127.5");
    m_Game->m_PlayerCars[0].m_RigLevel = 0;
    UpdateTrackInfoTexts(song);
    EXPECT_EQ(g_RatingText.m_String, "2");  // 1.5 rounds away from zero
}

// Compares the two kinds of course. A ranked one rates each track at the difficulty stored beside
// it; a plain one ignores that and uses player 1's.
TEST_F(CardTest, ARankedCourseIsFixedAndRatesEachTrackAtItsOwnDifficulty) {
    std::vector<SongData*> songs;
    for (int i = 0; i < 10; ++i) songs.push_back(AddSong({"Track " + std::to_string(i), "", {10, 20, 30, 40, 50}}));
    Course* ranked = AddCourse("Ranked", {songs[0], songs[1]}, true);
    // The stored difficulties, 0 and 4, both differ from the player's 3. The tracks must therefore
    // read 10 and 50; using the player's difficulty would give 40 twice.
    ranked->m_Songs[0].second = 0;
    ranked->m_Songs[1].second = 4;
    Course* ten = AddCourse("Ten", {});
    // The stored 2 would rate these tracks 30. The 40 expected below can come only from the
    // player's difficulty 3.
    for (SongData* s : songs) ten->m_Songs.emplace_back(s, 2);
    m_Game->m_PlayerCars[0].m_RigLevel = 3;
    UpdateTrackInfoTexts(ranked);
    EXPECT_EQ(g_DifficultyNameText.m_String, "FIXED");
    EXPECT_EQ(g_DifficultyNameText.m_FillColor, sf::Color(255, 255, 255, 255));
    EXPECT_EQ(g_CourseTrackRatingTexts[0].m_String, "10");
    EXPECT_EQ(g_CourseTrackRatingTexts[1].m_String, "50");
    EXPECT_EQ(g_ArtistValueText.m_String, "");
    EXPECT_EQ(g_WebsiteText.m_String, "");
    // A ranked course fades the highlight to difficulty 0's colour.
    EXPECT_EQ(m_Game->m_HighlightNewColor, sf::Color(255, 137, 169, 255));

    // A course of two tracks does not clear the eighth line. A track line can thus still hold the
    // text of a longer course shown before, and its text alone does not tell whether it belongs to
    // the current one.
    g_CourseTrackNameTexts[7].SetString("UNTOUCHED");
    UpdateTrackInfoTexts(ranked);
    EXPECT_EQ(g_CourseTrackNameTexts[7].m_String, "UNTOUCHED");
    UpdateTrackInfoTexts(ten);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(g_CourseTrackNameTexts[i].m_String, "TRACK " + std::to_string(i));
        EXPECT_EQ(g_CourseTrackRatingTexts[i].m_String, "40");  // player 1's difficulty
    }
    EXPECT_EQ(g_DifficultyNameText.m_String, "HARD");
}

// A refresh in the middle of a fade starts a new one from the colour on screen, not from either
// end of the old fade, so the highlight does not jump. The exact comparison of the start time
// needs a clock that stands still during the test.
TEST_F(CardTest, TheHighlightFadesFromWhatIsShownTowardTheShownDifficulty) {
    SongData* song = AddSong("Song");
    m_Game->m_HighlightPreviousColor = sf::Color(200, 100, 0, 255);
    m_Game->m_HighlightNewColor = sf::Color(0, 100, 200, 255);
    m_Game->m_HighlightFadeStartMs = m_Game->GetClockMilliseconds() - 250;
    // Has to be read before the refresh, which overwrites both colours and the start time.
    const sf::Color shown = m_Game->FadedHighlightColor();
    m_Game->m_PlayerCars[0].m_RigLevel = 3;
    UpdateTrackInfoTexts(song);
    EXPECT_EQ(m_Game->m_HighlightPreviousColor, shown);
    EXPECT_EQ(m_Game->m_HighlightNewColor, sf::Color(239, 65, 54, 255));
    EXPECT_EQ(m_Game->m_HighlightFadeStartMs, m_Game->GetClockMilliseconds());
}

// A null entry means "use the selected row". With no rows, or an index past the last row, the
// refresh leaves the title as it was; with a valid index it also stores the row's entry in
// m_LastSelectedPlayable.
TEST_F(CardTest, WithoutAnEntryTheSelectedRowIsShownAndRemembered) {
    SongData* song = AddSong("Song");
    g_TrackTitleText.SetString("BEFORE");
    UpdateTrackInfoTexts(nullptr);  // no rows
    EXPECT_EQ(g_TrackTitleText.m_String, "BEFORE");
    EXPECT_EQ(m_Game->m_LastSelectedPlayable.load(), nullptr);
    BuildSongMenuItems();
    g_SelectedItemIndex = 0;
    UpdateTrackInfoTexts(nullptr);
    EXPECT_EQ(g_TrackTitleText.m_String, "SONG");
    EXPECT_EQ(m_Game->m_LastSelectedPlayable.load(), song);
    g_SelectedItemIndex = 5;  // stale
    // The title reads SONG by now, which a wrong refresh from the only row would write again. The
    // marker makes such a write visible.
    g_TrackTitleText.SetString("BEFORE");
    UpdateTrackInfoTexts(nullptr);
    EXPECT_EQ(g_TrackTitleText.m_String, "BEFORE");
}

// TrackHelpText gives the sentences with key names in brackets. NarrateHelp speaks them for the
// selected row, with the brackets replaced by real keys. Both are checked on the same songs.
TEST_F(CardTest, TheHelpDescribesTheEntryAndListsTheKeys) {
    RecordingNarrator narrator;
    m_Game->m_Narration = 1;
    m_Game->m_LastInputDevice = 0;
    SongData* mine = AddSong({"Example Song", "", {1, 12.4f, 3, 4, 5}, true, false, "Example Artist", 128.0f});
    mine->m_ButtonCount[1] = 345;
    SongData* base = AddSong({"Base", "", {1, 2, 3, 4, 5}, false, false, "Band"});
    base->m_LowestBPM = 90.0f;
    base->m_HighestBPM = 180.0f;
    // Lists only "Band", so the sentence about the web site belongs in the help of the second song
    // and not in that of the first.
    g_ArtistsJson = ArtistsDocument("Band", "https://band.example");
    m_Game->m_PlayerCars[0].m_RigLevel = 1;
    m_Game->m_SortMethod = SortMethod_Alphabetical;
    BuildSongMenuItems();
    SongSelectionScreen screen(false);
    // These sentences stand in each expected text, between the description and the player
    // sentence. The closing space matters, since the next sentence is appended directly.
    const std::string keys =
        "press [confirmbutton] to start.  [backbutton] to go back. press [changesort] to change sorting. press "
        "[opengamesettings] to open game settings. press [SHOP] to open upgrades. press control f to search. ";
    struct Case {
        const SongData* song;
        int players;
        std::string text;
    } cases[] = {
        {mine, 1,
         "selected Example Song , local copy, by Example Artist. easy difficulty. rated 12. 128 bpm. 345 notes. " + keys +
             "press start on another controller to join as player 2. press F2 to open editor options. "},
        {base, 2,
         "selected Base by Band. easy difficulty. rated 2. 90 to 180 bpm. 0 notes. " + keys +
             "press start on player 2's controller to leave. press [webbutton] to visit the artist's web site. press F2 "
             "to open editor options. "},
    };
    for (const Case& c : cases) {
        // With one player the help offers to join as player 2; with two it tells player 2 how to
        // leave.
        m_Game->m_NumPlayers = c.players;
        EXPECT_EQ(TrackHelpText(c.song), c.text);
        // TrackHelpText is handed the song, but NarrateHelp goes by the selected row, so the index
        // must point at the same song.
        g_SelectedItemIndex = IndexOf(c.song->m_Name);
        narrator.requests.clear();
        screen.NarrateHelp();
        // An assertion that ends the test, because the lines below read the first request and
        // would go out of bounds without one.
        ASSERT_EQ(narrator.requests.size(), 1u);
        EXPECT_TRUE(narrator.requests[0].interrupt);
        EXPECT_FALSE(narrator.requests[0].polite);
        // The narrator names the keyboard's keys.
        EXPECT_EQ(narrator.requests[0].text.find('['), std::string::npos) << narrator.requests[0].text;
        EXPECT_NE(narrator.requests[0].text.find("press enter to start."), std::string::npos);
    }
    // Narration off: nothing said.
    m_Game->m_Narration = 0;
    // The last request of the loop is still recorded and would make the check fail.
    narrator.requests.clear();
    screen.NarrateHelp();
    EXPECT_TRUE(narrator.requests.empty());
    // No selected row: the key sentences alone.
    m_Game->m_NumPlayers = 1;
    EXPECT_EQ(TrackHelpText(nullptr),
              keys + "press start on another controller to join as player 2. press F2 to open editor options. ");
}

// The spoken help lists ten tracks, two more than the panel lines checked for such a course. The
// ranked course also names a difficulty for each track and adds that difficulty and pause are
// fixed.
TEST_F(CardTest, TheHelpOfACourseNamesEveryTrack) {
    std::vector<SongData*> songs;
    for (int i = 0; i < 10; ++i) songs.push_back(AddSong({"T" + std::to_string(i), "", {10, 20, 30.4f, 40, 50}}));
    Course* ten = AddCourse("Ten", {});
    for (SongData* s : songs) ten->m_Songs.emplace_back(s, 0);
    Course* ranked = AddCourse("Ranked", {songs[0], songs[1]}, true);
    // Only the second track is changed. The first keeps the difficulty AddCourse stored, which the
    // help calls medium: rating 30.4, spoken as 30. The second is expert, rated 50.
    ranked->m_Songs[1].second = 4;
    m_Game->m_PlayerCars[0].m_RigLevel = 2;
    std::string tracks;
    // The tracks store difficulty 0, rated 10. The spoken 30 is the rating 30.4 at the player's
    // difficulty 2.
    for (int i = 0; i < 10; ++i) tracks += "T" + std::to_string(i) + " rated 30. ";
    // Finding the text at position 0 means the help begins with it. What follows the first key
    // sentence is left open.
    EXPECT_EQ(TrackHelpText(ten).substr(0, 1000).find("selected Ten a course with 10 tracks.  " + tracks +
                                                     "A non-stop circuit with multiple tracks and a more difficult "
                                                     "health bar. press [confirmbutton]"),
              0u);
    EXPECT_EQ(TrackHelpText(ranked).find("selected Ranked a course with 2 tracks.  T0 medium rated 30. T1 expert rated "
                                         "50. A non-stop circuit with multiple tracks and a more difficult health bar. "
                                         "The difficulty is fixed and pause is disabled. press"),
              0u);
}

// One thread rewrites the panel's texts without pause while this one draws them. A title made of
// parts of two entries, or any other unexpected text, counts as torn.
TEST_F(CardTest, TextsRefreshedOnOneThreadWhileAnotherDrawsStayWhole) {
    SongData* a = AddSong({"Alpha", "", {10, 20, 30, 40, 50}, false, false, "One"});
    SongData* b = AddSong({"A much longer title", "", {11, 21, 31, 41, 51}, true, false, "Two"});
    b->m_Creator = "Maker";
    Course* course = AddCourse("Course", {a, b});
    // Fills the title before the writer starts. Otherwise the first draws could show whatever the
    // text held earlier, which would count as torn.
    UpdateTrackInfoTexts(a);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        // The three titles differ in length, so a text read halfway through a change would hardly
        // match one of them.
        const PlayableBase* entries[3] = {a, b, course};
        for (int i = 0; !stop.load(); ++i) UpdateTrackInfoTexts(entries[i % 3]);
    });
    // Bad titles are collected here and judged after the writer has ended. Leaving the loop early
    // would destroy a thread that is still joinable, and that ends the whole program.
    std::vector<std::string> torn;
    // The drawn song changes with each pass and the course is handed over on every third, so draws
    // 0 to 5 go through the six combinations, independent of what the writer is doing.
    for (int i = 0; i < 2000; ++i) {
        // Drops the previous pass's drawing, so that only titles from this draw are examined.
        m_Canvas.Clear();
        DrawPlayableCard(0.476f, 0.473f, 1.0f, 1.0f, 2, i % 2 ? b : a, i % 3 ? nullptr : course, true);
        // The title drawn is one whole entry's.
        for (const auto& title : m_Canvas.TextsOf(g_TrackTitleText))
            if (title.text != "ALPHA" && title.text != "A MUCH LONGER TITLE" && title.text != "COURSE")
                torn.push_back(title.text);
    }
    stop = true;
    writer.join();
    // front() is evaluated only if the check fails, when the list has an element.
    EXPECT_TRUE(torn.empty()) << torn.front();
}
