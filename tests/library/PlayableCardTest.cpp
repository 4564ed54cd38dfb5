// The song and course cards, the rating meter, the list row and the small name
// helpers, drawn onto a recording canvas.
#include <cmath>
#include <string>
#include <vector>

#include "library/CardTestSupport.h"
#include "library/DrawOutlinedBox.h"
#include "library/PlayableCard.h"
#include "library/SongSelectionAssets.h"
#include "library/SongSelectionScreen.h"
#include "library/TrackInfoTexts.h"

namespace {

using Piece = RecordingCanvas::Piece;

// The channels come in as int because PartBar computes them; the narrowing casts mean that they
// must already lie in 0 to 255, or they would wrap.
sf::Color Opaque(int r, int g, int b, int a = 255) {
    return sf::Color(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), static_cast<uint8_t>(a));
}

// The colour of an unlit bar. Its 64 per channel is also the base PartBar starts from, so a
// fraction of 0 gives this grey and a fraction of 1 the full difficulty colour.
const sf::Color kGreyBar(64, 64, 64, 255);
// The full colour expected for difficulty 0, which is what the tests using it pass to the meter
// and the card.
const sf::Color kBeginner(255, 137, 169, 255);

// A bar's colour filled to f of c, as the meter truncates it.
sf::Color PartBar(sf::Color c, float f) {
    // The cast truncates instead of rounding. At f = 0.5 the green channel 137 becomes 64 + 73 x
    // 0.5 = 100.5, stored as 100.
    const auto ch = [f](uint8_t v) { return static_cast<int>(64.0f + (static_cast<float>(v) - 64.0f) * f); };
    return Opaque(ch(c.r), ch(c.g), ch(c.b));
}

// Returns the colours of one meter: six consecutive filled rectangles in drawing order, top bar
// first. With fewer recorded the result is shorter, so comparing it with six expected colours
// fails instead of reading past the end.
std::vector<sf::Color> BarColours(const RecordingCanvas& canvas, size_t first = 0) {
    std::vector<sf::Color> out;
    const auto rects = canvas.Of(Piece::Rect);
    for (size_t i = first; i < first + 6 && i < rects.size(); ++i) out.push_back(rects[i].colour);
    return out;
}

}  // namespace

// The bottom bar is lit at any rating, and the five above it share 60 points, 12 each. Rating 30
// gives 30 / 12 = 2.5, so two more bars are full and the next is half way between grey and the
// difficulty colour. Ratings below 0 draw like 0, and those above 60 draw like 60.
TEST_F(CardTest, TheMeterFillsOneBarPerTwelveRatingPointsFromTheBottom) {
    const sf::Color half = PartBar(kBeginner, 0.5f);
    // Pins the helper to literal numbers first, so that a mistake in PartBar cannot quietly become
    // the expected value below.
    EXPECT_EQ(half, Opaque(159, 100, 116));
    struct Case {
        int rating;
        std::vector<sf::Color> bars;  // top to bottom
    } cases[] = {
        {0, {kGreyBar, kGreyBar, kGreyBar, kGreyBar, kGreyBar, kBeginner}},
        {-5, {kGreyBar, kGreyBar, kGreyBar, kGreyBar, kGreyBar, kBeginner}},
        {11, {kGreyBar, kGreyBar, kGreyBar, kGreyBar, PartBar(kBeginner, 11.0f / 12.0f), kBeginner}},
        {30, {kGreyBar, kGreyBar, half, kBeginner, kBeginner, kBeginner}},
        {60, std::vector<sf::Color>(6, kBeginner)},
        {75, std::vector<sf::Color>(6, kBeginner)},
    };
    for (const Case& c : cases) {
        // BarColours reads from the first recorded rectangle, so without this each later case
        // would look at the bars of rating 0 again.
        m_Canvas.Clear();
        DrawDifficultyMeter(0.476f, 0.473f, 0.053f, 1.0f, 0, c.rating, nullptr);
        EXPECT_EQ(BarColours(m_Canvas), c.bars) << "rating " << c.rating;
    }
}

// The layout is 1.6 window heights wide and centred, with both the width and the side offset cut
// to whole pixels. At 1280 x 720 the width is 1152 and the offset 64, so x 0.476 lands at 612.352.
// At 1024 x 768 the width is 1228 and the offset -102: the layout is wider than the window and its
// left edge falls outside.
TEST_F(CardTest, MeterBarsStandWhereTheWindowPutsThem) {
    struct Case {
        int w, h;
        float x, y, size, alpha;
    } cases[] = {{1280, 720, 0.476f, 0.473f, 0.053f, 1.0f}, {1920, 1080, 0.21f, 0.369f, 0.0338f, 0.5f},
                 {1024, 768, 0.1f, 0.2f, 0.024f, 0.3f}};
    for (const Case& c : cases) {
        SetWindow(c.w, c.h);
        m_Canvas.Clear();
        // Rating 60 lights all six bars, so one colour can be expected for each of them.
        DrawDifficultyMeter(c.x, c.y, c.size, c.alpha, 3, 60, nullptr);
        const float H = static_cast<float>(c.h);
        const float U = static_cast<float>(static_cast<int>(1.6f * H));
        const float left = U * c.x + static_cast<float>(static_cast<int>(static_cast<float>(c.w) / 2 - U / 2));
        const auto rects = m_Canvas.Of(Piece::Rect);
        ASSERT_EQ(rects.size(), 6u);
        for (int i = 0; i < 6; ++i) {
            const Piece& bar = rects[static_cast<size_t>(i)];
            EXPECT_FLOAT_EQ(bar.rect.x, left);
            EXPECT_FLOAT_EQ(bar.rect.w, 0.71f * c.size * H);
            EXPECT_FLOAT_EQ(bar.rect.h, c.size * H / 10.0f);
            // The step from bar to bar is larger than a bar's height. For size 0.053 at 720 pixels
            // a bar is 3.816 high and the step is 6.996, which leaves a gap between bars.
            EXPECT_NEAR(bar.rect.y, H * c.y + static_cast<float>(i) * 1.1f * c.size * H / 6.0f, 1e-3f);
            // The alpha is truncated as well: 0.5 x 255 = 127.5 becomes 127.
            EXPECT_EQ(bar.colour, Opaque(239, 65, 54, static_cast<int>(c.alpha * 255.0f)));
        }
    }
}

// The rating of 70 at every difficulty keeps all bars full, so a colour here can differ only
// through the ranked course or a track's difficulty, not through a partly filled bar.
TEST_F(CardTest, ARankedCourseIsGreyOnRowAndCardWhileItsTracksKeepTheirColours) {
    SongData* a = AddSong({"Alpha", "", {70, 70, 70, 70, 70}});
    SongData* b = AddSong({"Beta", "", {70, 70, 70, 70, 70}});
    Course* course = AddCourse("Ranked", {a, b}, true);
    // The second member of a course entry is the difficulty its track is played at. Two different
    // values show that each track's meter takes its own and not the 3 handed to the card.
    course->m_Songs[0].second = 1;
    course->m_Songs[1].second = 4;
    // The card draws shared global text objects, so they have to be filled for this entry before
    // the draw.
    UpdateTrackInfoTexts(course);
    DrawPlayableCard(0.476f, 0.473f, 1.0f, 1.0f, 3, nullptr, course, true);
    const auto rects = m_Canvas.Of(Piece::Rect);
    // Three meters of six bars, the card's own first: the first track's bars start at index 6 and
    // the second's at 12.
    ASSERT_EQ(rects.size(), 18u);  // the card's meter and one per track
    for (int i = 0; i < 6; ++i) EXPECT_EQ(rects[static_cast<size_t>(i)].colour, Opaque(204, 204, 204)) << i;
    EXPECT_EQ(rects[6].colour, Opaque(0, 153, 0));
    EXPECT_EQ(rects[12].colour, Opaque(182, 0, 167));

    m_Game->m_SortMethod = SortMethod_Alphabetical;
    SongSelectionScreen screen(false);
    SongMenuItem row(course, 0);
    m_Canvas.Clear();
    DrawListRow(screen, row, 0.412f, 0.708f, 1.0f);
    for (const Piece& bar : m_Canvas.Of(Piece::Rect)) EXPECT_EQ(bar.colour, Opaque(204, 204, 204));
}

// A rating of 11.9 has to count as 11. The red channel tells them apart: 11 / 12 gives 64 + 191 x
// 0.9167 = 239, while 11.9 / 12 would give 253.
TEST_F(CardTest, CardsAndRowsCountARatingOnlyInWholePoints) {
    SongData* song = AddSong({"Song", "", {11.9f, 11.9f, 11.9f, 11.9f, 11.9f}});
    m_Game->m_PlayerCars[0].m_RigLevel = 0;
    UpdateTrackInfoTexts(song);
    DrawPlayableCard(0.476f, 0.473f, 1.0f, 1.0f, 0, song, nullptr, true);
    // Index 4 is the second bar from the bottom, the first one that can be partly filled.
    EXPECT_EQ(BarColours(m_Canvas)[4], PartBar(kBeginner, 11.0f / 12.0f));

    m_Game->m_SortMethod = SortMethod_Alphabetical;
    SongSelectionScreen screen(false);
    SongMenuItem row(song, 0);
    m_Canvas.Clear();
    DrawListRow(screen, row, 0.412f, 0.708f, 1.5f);
    EXPECT_EQ(BarColours(m_Canvas)[4], PartBar(kBeginner, 11.0f / 12.0f));
    // The row's background, meter and text, an alpha above 1 held at 1.
    const auto images = m_Canvas.Of(Piece::Image);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_FLOAT_EQ(images[0].alpha, 0.75f);
    // The background starts 0.004 to the left of the row's x of 0.412, and the text 0.02 to the
    // right of it.
    EXPECT_FLOAT_EQ(images[0].rect.x, 0.408f);
    EXPECT_FLOAT_EQ(images[0].rect.w, 0.3f);
    const auto texts = m_Canvas.TextsOf(row);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_FLOAT_EQ(texts[0].rect.x, 0.432f);
    EXPECT_FLOAT_EQ(texts[0].alpha, 1.0f);
}

// The score is stored under difficulty 2 and timing mode 1, so the rig level, the timing
// difficulty and the difficulty passed to the card must all point at that same record.
TEST_F(CardTest, MedalsFollowTheScoreOnlyInAScoreRace) {
    SongData* song = AddSong("Song");
    m_Game->m_PlayerCars[0].m_RigLevel = 2;
    m_Game->m_TimingDifficulty = 1;
    // Each score sits on the value where the result changes: 0.85 and 0.9 earn one medal of kinds
    // 0 and 1, and from 0.95 on the kind stays 2 while the count grows to four at 1.0. The last
    // case repeats the perfect score in race mode 2, where no medal is drawn.
    struct Case {
        float score;
        int raceMode;
        int count;
        int kind;
    } cases[] = {{1.0f, 1, 4, 2},  {0.995f, 1, 3, 2}, {0.97f, 1, 2, 2}, {0.95f, 1, 1, 2}, {0.9f, 1, 1, 1},
                 {0.85f, 1, 1, 0}, {0.849f, 1, 0, 0}, {1.0f, 2, 0, 0}};
    for (const Case& c : cases) {
        song->m_Score[2][1] = c.score;
        m_Game->m_RaceMode = c.raceMode;
        m_Canvas.Clear();
        DrawPlayableCard(0.29f, 0.3f, 1.0f, 0.5f, 2, song, nullptr, true);
        const auto medals = m_Canvas.Of(Piece::Medal);
        ASSERT_EQ(medals.size(), static_cast<size_t>(c.count)) << c.score << " mode " << c.raceMode;
        for (int k = 0; k < c.count; ++k) {
            const Piece& medal = medals[static_cast<size_t>(k)];
            EXPECT_EQ(medal.kind2, c.kind);
            // The card's x is scaled by 1.6 for the medals. At 0.29 the first stands at 0.464 +
            // 0.505 = 0.969, and since the step equals the medal width of 0.021, they stand edge
            // to edge.
            EXPECT_NEAR(medal.rect.x, 1.6f * 0.29f + 0.505f + 0.021f * static_cast<float>(k), 1e-5f);
            EXPECT_FLOAT_EQ(medal.rect.y, 0.55f);
            EXPECT_FLOAT_EQ(medal.rect.w, 0.021f);
            EXPECT_FLOAT_EQ(medal.alpha, 0.5f);
        }
    }
}

TEST_F(CardTest, ALockedEntryShowsTheLockAndStillEveryText) {
    SongData* song = AddSong({"Locked song", "", {1, 2, 3, 4, 5}, false, false, "Artist", 120.0f, true});
    // The seventh ranked course, no earlier one raced.
    Course* course = AddCourse("Locked course", {AddSong("Alpha")}, true);
    course->m_RankedIndex = 6;
    // A precondition: if the course were open, its case below would say nothing about the lock.
    ASSERT_TRUE(course->IsLocked());
    // The song expects the same 13 texts as an unlocked one. Of the course's seven, two are the
    // name and rating of its only track.
    struct Case {
        const SongData* song;
        const Course* course;
        size_t texts;
    } cases[] = {{song, nullptr, 13}, {nullptr, course, 7}};
    for (const Case& c : cases) {
        // The two branches are pointers to different classes. Casting one to the shared base gives
        // the conditional a common type.
        UpdateTrackInfoTexts(c.course ? static_cast<const PlayableBase*>(c.course) : c.song);
        m_Canvas.Clear();
        DrawPlayableCard(0.476f, 0.473f, 0.8f, 0.5f, 2, c.song, c.course, true);
        const auto models = m_Canvas.Of(Piece::Model);
        ASSERT_EQ(models.size(), 1u);
        EXPECT_EQ(models[0].object, m_Game->m_LockModel.get());
        // The lock takes the first alpha alone; the second one, 0.5, does not dim it.
        EXPECT_FLOAT_EQ(models[0].alpha, 0.8f);
        EXPECT_FLOAT_EQ(models[0].size, 40.0f);
        EXPECT_FLOAT_EQ(models[0].rect.w, 0.036875f);
        EXPECT_EQ(m_Canvas.Of(Piece::Text).size(), c.texts);
        // Without the lock shown, the meter instead.
        m_Canvas.Clear();
        DrawPlayableCard(0.29f, 0.473f, 1.0f, 1.0f, 2, c.song, c.course, false);
        EXPECT_TRUE(m_Canvas.Of(Piece::Model).empty());
    }
}

// The longer course goes first on purpose: it fills all eight shared track texts, so the
// four-track course must leave slots 4 to 7 undrawn although they were in use a moment before.
TEST_F(CardTest, ACourseCardShowsItsFirstEightTracksInTwoColumns) {
    std::vector<SongData*> songs;
    for (int i = 0; i < 10; ++i) songs.push_back(AddSong("Track " + std::to_string(i)));
    Course* ten = AddCourse("Ten", {});
    for (SongData* s : songs) ten->m_Songs.emplace_back(s, 2);
    Course* four = AddCourse("Four", {songs[0], songs[1], songs[2], songs[3]});
    struct Case {
        Course* course;
        size_t shown;
    } cases[] = {{ten, 8}, {four, 4}};
    for (const Case& c : cases) {
        UpdateTrackInfoTexts(c.course);
        m_Canvas.Clear();
        DrawPlayableCard(0.476f, 0.473f, 1.0f, 1.0f, 2, nullptr, c.course, true);
        for (size_t i = 0; i < 8; ++i) {
            const auto names = m_Canvas.TextsOf(g_CourseTrackNameTexts[i]);
            if (i >= c.shown) {
                EXPECT_TRUE(names.empty()) << i;
                continue;
            }
            ASSERT_EQ(names.size(), 1u) << i;
            EXPECT_EQ(names[0].text, "TRACK " + std::to_string(i));
            // Whole-number division picks the column and the remainder picks the row, so the first
            // column fills before the second. Track 5 is in column 1, row 1, at x 0.82789 and y
            // 0.61.
            EXPECT_NEAR(names[0].rect.x, 0.476f + 0.04189f + 0.26f * static_cast<float>(i / 4) + 0.05f, 1e-5f);
            EXPECT_NEAR(names[0].rect.y, 0.473f + 0.111f + 0.026f * static_cast<float>(i % 4), 1e-5f);
            const auto ratings = m_Canvas.TextsOf(g_CourseTrackRatingTexts[i]);
            ASSERT_EQ(ratings.size(), 1u);
            EXPECT_NEAR(ratings[0].rect.x, names[0].rect.x - 0.03f, 1e-5f);
        }
        // A song card's own lines are not drawn on a course card.
        EXPECT_TRUE(m_Canvas.TextsOf(g_BpmLabel).empty());
        EXPECT_TRUE(m_Canvas.TextsOf(g_RatingText).empty());
    }
}

// Both conditions are needed, so each is missing once: the first song has a creator but is no user
// track, and the last is a user track without a creator.
TEST_F(CardTest, TheCreatorLineIsOnlyForAUserTrackWithACreator) {
    SongData* base = AddSong({"Base", "", {1, 2, 3, 4, 5}, false});
    SongData* mine = AddSong({"Mine", "", {1, 2, 3, 4, 5}, true});
    SongData* nobody = AddSong({"Nobody", "", {1, 2, 3, 4, 5}, true});
    base->m_Creator = "Someone";
    mine->m_Creator = "Me";
    struct Case {
        SongData* song;
        bool creator;
    } cases[] = {{base, false}, {mine, true}, {nobody, false}};
    for (const Case& c : cases) {
        UpdateTrackInfoTexts(c.song);
        m_Canvas.Clear();
        DrawPlayableCard(0.476f, 0.473f, 1.0f, 1.0f, 2, c.song, nullptr, true);
        const auto value = m_Canvas.TextsOf(g_CreatorValueText);
        EXPECT_EQ(m_Canvas.TextsOf(g_CreatorLabel).size(), c.creator ? 1u : 0u) << c.song->m_Name;
        ASSERT_EQ(value.size(), c.creator ? 1u : 0u);
        if (c.creator) {
            EXPECT_EQ(value[0].text, "Me");
            // The creator takes the line after the artist: 0.555 plus four line steps of 0.0283 is
            // 0.6682.
            EXPECT_NEAR(value[0].rect.y, 0.473f + 0.082f + 4 * 0.0283f, 1e-5f);
        }
    }
}

TEST_F(CardTest, CardTextsStandAtTheirPlacesWithLabelAndValueAlphas) {
    SongData* song = AddSong({"Song", "", {1, 2, 3, 4, 5}, false, false, "Artist"});
    UpdateTrackInfoTexts(song);
    // Two different alphas keep labels and values apart. Labels use the first, 0.8, and values the
    // product, 0.8 x 0.5 = 0.4. The difficulty's name goes with the labels, the title with the
    // values.
    DrawPlayableCard(0.476f, 0.473f, 0.8f, 0.5f, 2, song, nullptr, true);
    struct Case {
        const RenderText* text;
        float x, y, alpha;
    } cases[] = {
        {&g_TrackTitleText, 0.476f + 0.04189f, 0.473f, 0.4f},
        {&g_CardDifficultyLabel, 0.476f + 0.04189f, 0.555f, 0.8f},
        {&g_DifficultyNameText, 0.586f, 0.555f, 0.8f},
        {&g_ScoreLabelText, 0.65225f, 0.555f, 0.8f},
        {&g_ScoreValueText, 0.7485f, 0.555f, 0.4f},
        {&g_RatingText, 0.476f + 0.04189f, 0.593f, 0.4f},
        // The rating "3" is one character of 0.01.
        {&g_HighestRatingText, 0.476f + 0.04189f + 0.01f + 0.00928f, 0.64f, 0.4f},
        {&g_BpmLabel, 0.65225f, 0.5833f, 0.8f},
        {&g_BpmText, 0.7485f, 0.5833f, 0.4f},
        {&g_NotesLabel, 0.65225f, 0.6116f, 0.8f},
        {&g_NoteCountText, 0.7485f, 0.6116f, 0.4f},
        {&g_ArtistLabel, 0.65225f, 0.6399f, 0.8f},
        {&g_ArtistValueText, 0.7485f, 0.6399f, 0.4f},
    };
    for (const Case& c : cases) {
        const auto drawn = m_Canvas.TextsOf(*c.text);
        ASSERT_EQ(drawn.size(), 1u) << c.text->m_String;
        EXPECT_NEAR(drawn[0].rect.x, c.x, 1e-5f) << c.text->m_String;
        EXPECT_NEAR(drawn[0].rect.y, c.y, 1e-5f) << c.text->m_String;
        EXPECT_FLOAT_EQ(drawn[0].alpha, c.alpha) << c.text->m_String;
    }
}

// The canvas counts 10 pixels per character. From 660 a title of 60 ends at 1260 and fits, while
// one of 62 reaches the window's edge at 1280 and is halved. At 0.29 it would start near 446 and
// have room, yet it is still halved, because the width is judged at the list place.
TEST_F(CardTest, ATitleTooWideAtTheListPlaceIsHalfSizeWherEverTheCardStands) {
    // The title starts at pixel 1152 x 0.51789 + 64 = 660 of 1280 when the card is at 0.476.
    struct Case {
        size_t length;
        float x;
        float size;
    } cases[] = {{60, 0.476f, 1.0f}, {62, 0.476f, 0.5f}, {62, 0.29f, 0.5f}, {60, 0.29f, 1.0f}};
    for (const Case& c : cases) {
        SongData* song = AddSong(std::string(c.length, 'W'));
        UpdateTrackInfoTexts(song);
        m_Canvas.Clear();
        DrawPlayableCard(c.x, 0.473f, 1.0f, 1.0f, 2, song, nullptr, false);
        const auto title = m_Canvas.TextsOf(g_TrackTitleText);
        ASSERT_EQ(title.size(), 1u);
        EXPECT_FLOAT_EQ(title[0].size, c.size) << c.length << " at " << c.x;
    }
}

// The request to show the lock is on, and even that draws nothing without an entry.
TEST_F(CardTest, NeitherSongNorCourseDrawsNothing) {
    DrawPlayableCard(0.476f, 0.473f, 1.0f, 1.0f, 2, nullptr, nullptr, true);
    EXPECT_TRUE(m_Canvas.pieces.empty());
}

TEST_F(CardTest, TheOutlinedBoxIsARoundedUnfilledOnePixelFrame) {
    const sf::RoundedRectangleShape shape = OutlinedBoxShape(ScreenRect{10, 20, 30, 40}, 0.5f, 0xFFFF55C8u, 720.0f);
    EXPECT_FLOAT_EQ(shape.getCornersRadius(), 0.004f * 720.0f);
    // Twenty points are five for each of the four corners.
    EXPECT_EQ(shape.getPointCount(), 20u);
    EXPECT_EQ(shape.getFillColor(), sf::Color(0, 0, 0, 0));
    // The colour is packed as red, green, blue, alpha from the high byte down. The last byte, C8,
    // is 200, and the factor 0.5 makes it 100.
    EXPECT_EQ(shape.getOutlineColor(), sf::Color(255, 255, 85, 100));
    EXPECT_FLOAT_EQ(shape.getOutlineThickness(), 1.0f);
    EXPECT_EQ(shape.getPosition(), sf::Vector2f(10, 20));
    EXPECT_EQ(shape.getSize(), sf::Vector2f(30, 40));
    // A factor above 1 cannot wrap the alpha round.
    EXPECT_EQ(OutlinedBoxShape(ScreenRect{}, 2.0f, 0xFFFFFFFFu, 720.0f).getOutlineColor().a, 255);
}

// The tables differ in where they begin: rival and timing names count from 0, Roman numerals from
// 1. Each is tried just past its end and just before its start.
TEST(CardNames, NamesOutsideTheirTablesAreEmpty) {
    struct Case {
        std::string got, want;
    } cases[] = {
        {RivalDifficultyName(0), "NOVICE"}, {RivalDifficultyName(4), "EXPERT"}, {RivalDifficultyName(7), "GODDESS"},
        {RivalDifficultyName(8), ""},       {RivalDifficultyName(-1), ""},      {ToRomanNumeral(1), "I"},
        {ToRomanNumeral(4), "IV"},          {ToRomanNumeral(0), ""},            {ToRomanNumeral(5), ""},
        {GetTimingWindowName(0), "STRICT"}, {GetTimingWindowName(2), "LOOSE"},  {GetTimingWindowName(3), ""},
        {GetTimingWindowName(-1), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// A null song does not mean an empty row, since a course row returns null as well; callers have to
// tell the two apart by other means.
TEST_F(CardTest, ARowWithoutEntryNamesNothingAndACourseRowHasNoSong) {
    SongData* song = AddSong("Song");
    Course* course = AddCourse("Course", {song});
    SongMenuItem empty(nullptr, 0);
    SongMenuItem courseRow(course, 0);
    SongMenuItem songRow(song, 2);
    EXPECT_EQ(empty.GetName(), "");
    EXPECT_EQ(empty.GetSong(), nullptr);
    EXPECT_EQ(courseRow.GetName(), "Course");
    EXPECT_EQ(courseRow.GetSong(), nullptr);
    EXPECT_EQ(songRow.GetSong(), song);
}
