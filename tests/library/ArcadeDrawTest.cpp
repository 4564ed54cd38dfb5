// One frame of the arcade list, drawn onto a recording canvas with the clock
// held still: the rows' glide, the difficulty column, the keys, the panels, the
// click areas and the start of a race.
#include <SFML/Window/Event.hpp>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/SoundEffect.h"
#include "library/ArcadeFrame.h"
#include "library/CardTestSupport.h"
#include "library/SongSelectionAssets.h"
#include "library/SongSelectionScreen.h"
#include "library/TrackInfoTexts.h"

namespace {

using DrawPiece = RecordingCanvas::Piece;

// Draws single frames of the list and looks at the pieces the canvas recorded. A test adds its
// entries, calls Open, which leaves the clock at 200'000 ms, changes the state it is about and
// then calls Frame. Pieces are matched by the address of the text or bitmap drawn, so the helpers
// find a given object and not one that looks alike.
class ArcadeDrawTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        m_Game->m_HyperEndSound = std::make_unique<SoundEffect>();
        // Index 4 is the last of the five difficulties, so none is locked unless a test lowers
        // this. The selected difficulty is 2 for player 1.
        m_Game->m_HighestUnlockedDifficulty = 4;
        m_Game->m_PlayerCars[0].m_RigLevel = 2;
        m_Game->m_SortMethod = SortMethod_Alphabetical;
        m_Game->m_LastInputDevice = 0;
        // This is a global, so without the reset it could still point at an entry of an earlier
        // test.
        g_InfoPlayable = nullptr;
        // As start-up loading names them; an empty name takes no line.
        const char* names[5] = {"BEGINNER", "EASY", "MEDIUM", "HARD", "EXTREME"};
        for (int j = 0; j < 5; ++j) g_DifficultyNameTexts[j].SetString(names[j]);
    }
    void TearDown() override {
        // The screen is destroyed before the base fixture takes down the game and the lists it was
        // built on.
        m_Screen.reset();
        CardTest::TearDown();
    }
    // Songs "S00".."Snn" with ratings 10..50.
    void AddSongs(int count) {
        // Two digits keep alphabetical and numeric order the same: "S09" comes before "S10". This
        // holds for counts up to 100.
        for (int i = 0; i < count; ++i) AddSong({(i < 10 ? "S0" : "S") + std::to_string(i), "", {10, 20, 30, 40, 50}});
    }
    // The list opened long enough ago for every fade and fly-in to be over.
    SongSelectionScreen& Open(int selected = 0) {
        At(100'000);
        m_Screen = std::make_unique<SongSelectionScreen>(false);
        m_Screen->SetUp();
        // A negative argument keeps the selection SetUp made, which is what the empty list test
        // needs.
        if (selected >= 0) g_SelectedItemIndex = selected;
        At(200'000);
        // Both times are written by hand, so at 200'000 the list has been open for 100 s and the
        // last move is 200 s old.
        m_Screen->m_SetUpTime = 100'000;
        m_Screen->m_LastMoveTime = 0;
        return *m_Screen;
    }
    void Frame() {
        // Without the clear, the pieces of earlier frames would be counted along with this one's.
        m_Canvas.Clear();
        m_Screen->Draw();
    }
    // The rows drawn this frame, as the x and y of their backgrounds.
    std::vector<ScreenRect> RowsDrawn() const {
        std::vector<ScreenRect> out;
        for (const DrawPiece& p : m_Canvas.Of(DrawPiece::Image))
            if (p.object == &m_Screen->m_CardBackground) out.push_back(p.rect);
        return out;
    }
    const DrawPiece* ImageOf(const Bitmap& image) const {
        // Returns the first match, or null when the image was not drawn. The pointer leads into
        // the canvas's own list and is good only until the next Frame clears it.
        for (const DrawPiece& p : m_Canvas.pieces)
            if (p.kind == DrawPiece::Image && p.object == &image) return &p;
        return nullptr;
    }
    std::unique_ptr<SongSelectionScreen> m_Screen;
};

}  // namespace

TEST_F(ArcadeDrawTest, AfterAMoveTheRowsGlideBackAndTheTitleBlinksIn) {
    AddSongs(20);
    Open(5);
    // The offset starts as the full direction, is a quarter of it at 100 ms and nothing from 200
    // ms on, which fits the square of the remaining time: (1 - 100/200)² = 0.25. The title's alpha
    // is linear over the same time, so it is 0.5 at 100 ms.
    struct Case {
        int age;
        float direction;
        float offset, titleAlpha;
    } cases[] = {{0, -1.0f, -1.0f, 0.0f}, {0, 1.0f, 1.0f, 0.0f}, {100, -1.0f, -0.25f, 0.5f},
                 {200, -1.0f, 0.0f, 1.0f}, {5000, 1.0f, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        m_Screen->m_LastMoveTime = 200'000 - c.age;
        m_Screen->m_ScrollDirection = c.direction;
        const ArcadeFrame f = ComputeArcadeFrame(*m_Screen, 200'000);
        EXPECT_FLOAT_EQ(f.offset, c.offset) << c.age;
        EXPECT_FLOAT_EQ(f.titleAlpha, c.titleAlpha) << c.age;
        Frame();
        const auto rows = RowsDrawn();
        // Sixteen rows are nine before the card and seven after it, so index 9 is the first one
        // after.
        ASSERT_EQ(rows.size(), 16u);
        // The first row after the card (the tenth drawn), at 0.412 - 0.004 and 0.708 - 0.004.
        EXPECT_NEAR(rows[9].x, 0.408f + 0.041f * c.offset, 1e-5f);
        // A full offset is one row step. With offset -1 the row stands at x 0.408 - 0.041 = 0.367
        // and y 0.704 + 0.049 = 0.753; with -0.25 it is already at y 0.71625.
        EXPECT_NEAR(rows[9].y, 0.704f - 0.049f * c.offset, 1e-5f);
        const auto title = m_Canvas.TextsOf(g_TrackTitleText);
        ASSERT_FALSE(title.empty());
        EXPECT_FLOAT_EQ(title[0].alpha, c.titleAlpha);
    }
}

TEST_F(ArcadeDrawTest, DifficultyOrderDrawsNoWrappedRowsAndDimsTheArrowAtAnEnd) {
    AddSongs(8);
    m_Game->m_SortMethod = SortMethod_Difficulty;
    Open();
    const int last = static_cast<int>(Rows().size()) - 1;
    // At least 18 rows are needed for the case at index 10: it then has ten rows before it and
    // seven after, enough to fill the nine and seven places.
    ASSERT_GE(last, 17);
    // Left moves to the next row and Right to the previous one, so the right arrow is dim (0.15)
    // at index 0 and the left arrow at the last row. Between the ends both pulse.
    struct Case {
        int selected;
        size_t before, after;
        float left, right;  // arrow alphas, 0: pulse
    } cases[] = {{0, 0, 7, 0.0f, 0.15f}, {last, 9, 0, 0.15f, 0.0f}, {10, 9, 7, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        g_SelectedItemIndex = c.selected;
        Frame();
        const int card = m_Canvas.IndexOf(DrawPiece::Text, &g_TrackTitleText);
        size_t before = 0, after = 0;
        // Rows before the card lie in the upper half of the window and rows after it in the lower
        // half, where the first has y 0.704, so y tells the two groups apart.
        for (size_t i = 0; i < m_Canvas.pieces.size(); ++i)
            if (m_Canvas.pieces[i].kind == DrawPiece::Image && m_Canvas.pieces[i].object == &m_Screen->m_CardBackground)
                (m_Canvas.pieces[i].rect.y < 0.5f ? before : after) += 1;
        EXPECT_LT(0, card);
        EXPECT_EQ(before, c.before) << c.selected;
        EXPECT_EQ(after, c.after) << c.selected;
        const ArcadeFrame f = ComputeArcadeFrame(*m_Screen, 200'000);
        // A zero in the table means the arrow pulses. The expected value is then computed for
        // 200'000 ms, the time the clock has stood at since Open, so it matches the frame drawn.
        EXPECT_FLOAT_EQ(ImageOf(g_LeftArrowImage)->alpha, c.left != 0.0f ? c.left : f.pulse) << c.selected;
        EXPECT_FLOAT_EQ(ImageOf(g_RightArrowImage)->alpha, c.right != 0.0f ? c.right : f.pulse) << c.selected;
    }
}

TEST_F(ArcadeDrawTest, AShortListRepeatsAroundTheCardInTheOtherOrders) {
    AddSongs(3);
    Open(1);
    Frame();
    const auto rows = RowsDrawn();
    // Three songs still fill all sixteen places, because outside difficulty order the list wraps
    // and shows the same rows again.
    ASSERT_EQ(rows.size(), 16u);
    // Earlier rows first, from the upper right: 9 before the card.
    EXPECT_NEAR(rows[0].x, 0.742f - 0.041f * (-9 + 0.3f) - 0.004f, 1e-5f);
    // The last row is six steps below the first one after the card: 0.708 + 0.294 - 0.004 = 0.998,
    // just above the window's lower edge at 1.
    EXPECT_NEAR(rows[15].y, 0.708f + 0.049f * 6 - 0.004f, 1e-5f);
}

TEST_F(ArcadeDrawTest, TheDifficultyColumnDimsEmptyAndLockedDifficulties) {
    AddSong({"Song", "", {0, 20, 30, 40, 50}});
    m_Game->m_HighestUnlockedDifficulty = 3;
    Open(0);
    Frame();
    // The selected difficulty, 2, has alpha 1 and the others 0.3. One that cannot be played is
    // dimmed once more by 0.4, to 0.12: index 0 for its zero rating and index 4 because 3 is the
    // highest unlocked. Only the locked one gets a lock, and neither has a meter.
    struct Case {
        int j;
        float alpha;  // of the name
        bool meter, lock;
    } cases[] = {{0, 0.3f * 0.4f, false, false}, {1, 0.3f, true, false}, {2, 1.0f, true, false},
                 {3, 0.3f, true, false},        {4, 0.3f * 0.4f, false, true}};
    const auto models = m_Canvas.Of(DrawPiece::Model);
    for (const Case& c : cases) {
        const auto name = m_Canvas.TextsOf(g_DifficultyNameTexts[c.j]);
        ASSERT_EQ(name.size(), 1u);
        EXPECT_FLOAT_EQ(name[0].alpha, c.alpha) << c.j;
        EXPECT_FLOAT_EQ(name[0].rect.x, 0.21f);
        EXPECT_NEAR(name[0].rect.y, 0.369f + 0.0577f * static_cast<float>(c.j), 1e-5f);
        bool meter = false;
        // Rectangles are recorded in pixels and texts in fractions, so the place is converted. The
        // layout is 1152 pixels wide with a margin of 64 on either side of the 1280, which puts
        // the meter's left edge at 208.512 + 64 = 272.512.
        const float top = 720.0f * (0.369f + 0.0577f * static_cast<float>(c.j));
        const float left = 1152.0f * 0.181f + 64.0f;
        for (const DrawPiece& p : m_Canvas.Of(DrawPiece::Rect))
            meter = meter || (std::abs(p.rect.y - top) < 0.01f && std::abs(p.rect.x - left) < 0.01f);
        EXPECT_EQ(meter, c.meter) << c.j;
        bool lock = false;
        // The lock is a model drawn at the same height as the difficulty's name, so an equal y is
        // enough to match them.
        for (const DrawPiece& p : models) lock = lock || std::abs(p.rect.y - name[0].rect.y) < 1e-5f;
        EXPECT_EQ(lock, c.lock) << c.j;
    }
}

TEST_F(ArcadeDrawTest, NumbersAndMarkersOnlyWithTwoPlayers) {
    AddSong({"Song", "", {10, 20, 30, 40, 50}});
    // With one player neither the numbers nor the markers appear. With two, each marker stands at
    // its own player's difficulty: for levels 0 and 4 the heights are 0.369 and 0.369 + 0.2308 =
    // 0.5998.
    struct Case {
        int players, one, two;
        size_t numbers, p1, p2;
        float p1Y, p2Y;
    } cases[] = {{1, 2, 2, 0, 0, 0, 0, 0}, {2, 2, 2, 5, 1, 1, 0.369f + 2 * 0.0577f, 0.369f + 2 * 0.0577f},
                 {2, 0, 4, 5, 1, 1, 0.369f, 0.369f + 4 * 0.0577f}};
    for (const Case& c : cases) {
        m_Game->m_NumPlayers = c.players;
        Open(0);
        // Set after Open, so opening the list cannot change the levels the case asks for.
        m_Game->m_PlayerCars[0].m_RigLevel = c.one;
        m_Game->m_PlayerCars[1].m_RigLevel = c.two;
        Frame();
        size_t numbers = 0;
        for (const RenderText& t : m_Screen->m_DifficultyRatingTexts) numbers += m_Canvas.TextsOf(t).size();
        EXPECT_EQ(numbers, c.numbers);
        const auto p1 = m_Canvas.TextsOf(m_Screen->m_PlayerMarkers[0]);
        const auto p2 = m_Canvas.TextsOf(m_Screen->m_PlayerMarkers[1]);
        ASSERT_EQ(p1.size(), c.p1);
        ASSERT_EQ(p2.size(), c.p2);
        if (c.p1) {
            EXPECT_NEAR(p1[0].rect.y, c.p1Y, 1e-5f);
            // Player 1's marker is left of the names at x 0.129 and player 2's right of them at
            // 0.391, so both can be read when they share a difficulty.
            EXPECT_NEAR(p1[0].rect.x, 0.21f - 0.081f, 1e-5f);
            EXPECT_NEAR(p2[0].rect.y, c.p2Y, 1e-5f);
            EXPECT_NEAR(p2[0].rect.x, 0.21f + 0.181f, 1e-5f);
        }
        // The prompt to join takes the place of the markers while there is one player.
        EXPECT_EQ(m_Canvas.TextsOf(m_Screen->m_PlayerTwoJoinText).size(), c.players == 1 ? 1u : 0u);
    }
}

TEST_F(ArcadeDrawTest, TheSortKeyFollowsTheInputDevice) {
    AddSongs(2);
    Open(0);
    struct Case {
        int device;
        const Bitmap* image;
        bool sort;
        float sortX;
    } cases[] = {{0, &g_TabKeyImage, true, 0.476f + 0.00464f + 0.0252f},
                 {1, m_Game->m_SmallGamepadGlyphBitmaps[7].get(), true, 0.476f + 0.00464f + 0.0252f - 0.014f},
                 {2, nullptr, false, 0.0f}};
    // The glyph is removed here and made anew inside the loop for the gamepad case alone. That
    // case's image pointer is then filled in from the new bitmap, which is why the loop works on a
    // copy of the entry.
    m_Game->m_SmallGamepadGlyphBitmaps[7].reset();
    for (Case c : cases) {
        if (c.device == 1) {
            m_Game->m_SmallGamepadGlyphBitmaps[7] = std::make_unique<Bitmap>();
            c.image = m_Game->m_SmallGamepadGlyphBitmaps[7].get();
        }
        m_Game->m_LastInputDevice = c.device;
        Frame();
        const bool tab = ImageOf(g_TabKeyImage) != nullptr;
        EXPECT_EQ(tab, c.device == 0);
        // Device 2 has neither an image nor a heading, so there is nothing to look for.
        if (c.image) {
            EXPECT_NE(ImageOf(*c.image), nullptr) << c.device;
        }
        const auto sort = m_Canvas.TextsOf(g_SortHeading);
        ASSERT_EQ(sort.size(), c.sort ? 1u : 0u) << c.device;
        if (c.sort) {
            EXPECT_NEAR(sort[0].rect.x, c.sortX, 1e-5f);
        }
        m_Game->m_SmallGamepadGlyphBitmaps[7].reset();
    }
}

TEST_F(ArcadeDrawTest, TheHintPanelNeedsAReasonToShow) {
    SongData* locked = AddSong({"Locked", "", {10, 20, 30, 40, 50}, false, false, "", 120.0f, true});
    (void)locked;
    // The song is locked in all three cases, yet the first expects no hint: the panel shows for a
    // selected difficulty above the highest unlocked one. With 2 unlocked, difficulties 3 and 4
    // each have a text of their own.
    struct Case {
        int highest, difficulty;
        std::string hint;
    } cases[] = {{4, 2, ""},
                 {2, 3, "Unlock Hard difficulty by completing\nAct 1 or TRIAL SEQUENCE 01."},
                 {2, 4, "Unlock Extreme difficulty by completing\nAct 2 or TRIAL SEQUENCE 02."}};
    for (const Case& c : cases) {
        m_Game->m_HighestUnlockedDifficulty = c.highest;
        Open(0);
        m_Game->m_PlayerCars[0].m_RigLevel = c.difficulty;
        Frame();
        const auto hint = m_Canvas.TextsOf(m_Screen->m_LockHintText);
        ASSERT_EQ(hint.size(), c.hint.empty() ? 0u : 1u) << c.difficulty;
        if (!c.hint.empty()) {
            EXPECT_EQ(hint[0].text, c.hint);
            EXPECT_FLOAT_EQ(hint[0].rect.y, 0.168f);
        }
    }
}

TEST_F(ArcadeDrawTest, TheRaceSettingsPanelRisesIntoPlaceIn100Ms) {
    AddSongs(2);
    Open(0);
    m_Screen->m_RaceMenuOpen = true;
    m_Screen->m_RaceMenuOpenTime = 200'000;
    // Each menu item takes 0.045 of the height, so a menu of three items has its base at 1 - 0.135
    // = 0.865.
    const float base = 1.0f - 0.045f * static_cast<float>(m_Screen->m_RaceMenu.m_Items.size());
    // The rise falls evenly from 0.5 to 0 in 100 ms and then stays there. The dimming grows over
    // the same time to 127; at 50 ms half of that is 63.5, cut to 63.
    struct Case {
        int at;
        float rise, dim;
    } cases[] = {{0, 0.5f, 0}, {50, 0.25f, 63}, {100, 0.0f, 127}, {400, 0.0f, 127}};
    for (const Case& c : cases) {
        At(200'000 + c.at);
        Frame();
        const auto rects = m_Canvas.Of(DrawPiece::Rect);
        bool panel = false, dim = false;
        for (const DrawPiece& p : rects) {
            // The panel's top is 0.075 above the base. With three items at rest that is 720 × 0.79
            // = 568.8 pixels, and the left edge is 352.8 + 64 = 416.8.
            panel = panel || (std::abs(p.rect.y - 720.0f * (base - 0.075f + c.rise)) < 0.01f &&
                              std::abs(p.rect.x - (0.49f * 720.0f + 64.0f)) < 0.01f && p.colour.a == 255);
            // The dimming is a rectangle as wide as the window whose alpha has the value for this
            // moment.
            dim = dim || (p.rect.w == 1280.0f && p.colour.a == c.dim);
        }
        EXPECT_TRUE(panel) << c.at;
        EXPECT_TRUE(dim) << c.at;
        const auto title = m_Canvas.TextsOf(m_Screen->m_RaceSettingsTitle);
        ASSERT_EQ(title.size(), 1u);
        EXPECT_NEAR(title[0].rect.y, base + c.rise - 0.06f, 1e-5f);
        // The join prompt and the corner buttons give way to the panel.
        EXPECT_TRUE(m_Canvas.TextsOf(m_Screen->m_PlayerTwoJoinText).empty());
        EXPECT_FALSE(m_Screen->m_StartButton.m_Active);
    }
}

TEST_F(ArcadeDrawTest, CardClickAreasFollowTheRowsDrawn) {
    AddSongs(4);
    m_Game->m_SortMethod = SortMethod_Difficulty;
    Open(0);
    Frame();
    for (int k = -6; k <= 6; ++k) {
        if (k == 0) continue;
        // The twelve buttons leave out the selected card: k from -6 to -1 maps to 0 to 5 and k
        // from 1 to 6 to 6 to 11. Zero is skipped because it has a button of its own.
        InvisibleUIButton& card = m_Screen->m_CardButtons[k < 0 ? k + 6 : k + 5];
        // Difficulty order does not wrap, so at row 0 the places before the card are empty and
        // their buttons stay inactive.
        EXPECT_EQ(card.m_Active, k > 0) << k;
        // Every row name here has three letters.
        if (k > 0) {
            EXPECT_NEAR(card.GetRect().w, 3 * 0.01f * 1.6f + 0.036f, 1e-5f) << k;
        }
    }
    EXPECT_TRUE(m_Screen->m_SelectedCardButton.m_Active);
    // Three letters give 3 × 0.016 = 0.048 plus 0.076, so 0.124, against 0.084 for the other rows.
    EXPECT_NEAR(m_Screen->m_SelectedCardButton.GetRect().w, 3 * 0.01f * 1.6f + 0.076f, 1e-5f);
    // Once a race starts none is shown.
    m_Screen->m_RaceStartTime = 200'000;
    Frame();
    EXPECT_FALSE(m_Screen->m_SelectedCardButton.m_Active);
    for (const InvisibleUIButton& card : m_Screen->m_CardButtons) EXPECT_FALSE(card.m_Active);
}

TEST_F(ArcadeDrawTest, OneSecondAfterStartOnlyTheCardStandsOnBlack) {
    AddSongs(5);
    Open(2);
    m_Screen->m_RaceStartTime = 200'000;
    // The card stays at 0.476 for the first 500 ms and then moves evenly to 0.29 at 1000 ms; at
    // 750 ms it is halfway, at 0.383.
    struct Case {
        int at;
        float cardX;
        bool black;
    } cases[] = {{0, 0.476f, false}, {500, 0.476f, true}, {750, 0.383f, true}, {1000, 0.29f, true}};
    for (const Case& c : cases) {
        At(200'000 + c.at);
        Frame();
        const auto title = m_Canvas.TextsOf(g_TrackTitleText);
        ASSERT_EQ(title.size(), 1u) << c.at;
        EXPECT_NEAR(title[0].rect.x, c.cardX + 0.04189f, 1e-4f) << c.at;
        if (!c.black) continue;
        // The card comes after a black rectangle over the whole window.
        const int card = m_Canvas.IndexOf(DrawPiece::Text, &g_TrackTitleText);
        // Keeps the last black rectangle of full window size drawn before the title. If it were
        // drawn after the card, the search would leave -1.
        int black = -1;
        for (int i = 0; i < card; ++i) {
            const DrawPiece& p = m_Canvas.pieces[static_cast<size_t>(i)];
            if (p.kind == DrawPiece::Rect && p.rect.w == 1280.0f && p.rect.h == 720.0f && p.colour.r == 0) black = i;
        }
        ASSERT_GE(black, 0) << c.at;
        if (c.at == 1000) {
            EXPECT_EQ(m_Canvas.pieces[static_cast<size_t>(black)].colour.a, 255);
            // Everything else slid two units left, out of the window.
            for (const auto& row : RowsDrawn()) EXPECT_LT(row.x + 0.3f, 0.0f);
        }
    }
}

TEST_F(ArcadeDrawTest, AnEmptyListDrawsNoRowsCardHintsOrClickAreas) {
    Open(-1);
    ASSERT_EQ(g_SelectedItemIndex, -1);
    Frame();
    EXPECT_TRUE(RowsDrawn().empty());
    EXPECT_TRUE(m_Canvas.TextsOf(g_TrackTitleText).empty());
    EXPECT_TRUE(m_Canvas.TextsOf(m_Screen->m_LockHintText).empty());
    EXPECT_FALSE(m_Screen->m_SelectedCardButton.m_Active);
    for (const InvisibleUIButton& card : m_Screen->m_CardButtons) EXPECT_FALSE(card.m_Active);
    // The headings still stand.
    EXPECT_EQ(m_Canvas.TextsOf(g_DifficultyHeading).size(), 1u);
    // A stale index past the end reads no row either.
    g_SelectedItemIndex = 7;
    Frame();
    EXPECT_TRUE(RowsDrawn().empty());
    EXPECT_FALSE(m_Screen->m_SelectedCardButton.m_Active);
}

TEST_F(ArcadeDrawTest, InfoTextsAreRebuiltOnlyWhenWhatTheyShowChanged) {
    AddSongs(3);
    Open(0);
    Frame();
    EXPECT_EQ(g_TrackTitleText.m_String, "S00");
    // The marker shows whether the text was rebuilt: a rebuild overwrites it, and a frame without
    // a change leaves it.
    g_TrackTitleText.SetString("MARK");
    Frame();
    EXPECT_EQ(g_TrackTitleText.m_String, "MARK");  // nothing changed
    struct Change {
        const char* what;
        std::function<void()> apply;
    } changes[] = {
        {"entry", [] { g_SelectedItemIndex = 1; }},
        {"difficulty", [this] { m_Game->m_PlayerCars[0].m_RigLevel = 3; }},
        {"race mode", [this] { m_Game->m_RaceMode = 2; }},
        {"refresh", [] { g_InfoTextsRefresh = true; }},
    };
    // The changes add up, but the frame of each case has taken in the earlier ones, so only the
    // newest can cause the rebuild. The flag has to be false again after the frame because drawing
    // uses it up.
    for (const Change& c : changes) {
        g_TrackTitleText.SetString("MARK");
        c.apply();
        Frame();
        EXPECT_NE(g_TrackTitleText.m_String, "MARK") << c.what;
        EXPECT_FALSE(g_InfoTextsRefresh.load());
    }
}

TEST_F(ArcadeDrawTest, AnotherDeviceOnlyAsksTheDrawingToRefreshTheTexts) {
    AddSongs(3);
    Open(0);
    Frame();
    m_Game->m_LastInputDevice = 1;  // a gamepad, then a key
    g_TrackTitleText.SetString("MARK");
    sf::Event key{};
    key.type = sf::Event::KeyPressed;
    // F3 does nothing in the list, so what is left of the key press is the change of device from
    // the gamepad to the keyboard.
    key.key.code = sf::Keyboard::F3;
    m_Game->m_FrameEvents = {key};
    m_Screen->Update();
    // Cleared by hand, because this fixture has no loop that replaces the events for the next
    // frame.
    m_Game->m_FrameEvents.clear();
    EXPECT_TRUE(g_InfoTextsRefresh.load());
    EXPECT_EQ(g_TrackTitleText.m_String, "MARK");  // the main thread wrote nothing
    Frame();
    EXPECT_FALSE(g_InfoTextsRefresh.load());
    EXPECT_EQ(g_TrackTitleText.m_String, "S00");
}
