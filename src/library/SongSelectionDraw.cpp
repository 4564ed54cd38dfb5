/*
 * Draws one frame of the song selection screen from back to front. ComputeArcadeFrame turns the
 * screen's set-up, move and race-start times into positions and opacities, and
 * SongSelectionScreen::Draw uses these for every moving or fading part. Draw holds the row lock
 * and then the info texts' lock to its end, so the selected row it looks up at the top stays valid
 * throughout. It does more than paint: it refreshes the info texts when their subject changes, and
 * sets the active flags and sizes of the click areas to match what is on show. Since later steps
 * cover earlier ones, their order is part of the result.
 */
#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

#include "campaign/MissionNode.h"
#include "campaign/MissionUnlocks.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/LogChange.h"
#include "core/Logger.h"
#include "core/ProtectedObjectAccess.h"
#include "graphics/BackgroundImages.h"
#include "graphics/GlCheck.h"
#include "graphics/Model.h"
#include "library/ArcadeFrame.h"
#include "library/Course.h"
#include "library/DrawOutlinedBox.h"
#include "library/LibraryCanvas.h"
#include "library/PlayableCard.h"
#include "library/PlayerCourseRanks.h"
#include "library/SongData.h"
#include "library/SongMenuItem.h"
#include "library/SongSelectionAssets.h"
#include "library/SongSelectionScreen.h"
#include "library/SortMethod.h"
#include "library/TrackInfoTexts.h"

#include <GL/glew.h>

namespace {

using ArcadeRows = std::vector<std::unique_ptr<SongMenuItem>>;

constexpr uint32_t kWhiteOutline = 0xFFFFFFFFu;
// Read as red, green, blue and alpha from the high byte down, this is 255, 255, 85, 255, the fill
// InitSongSelectionAssets gives g_WebsiteText; change the two together.
constexpr uint32_t kWebsiteOutline = 0xFFFF55FFu;

// A start time as the tweens take it: -1 (none) never comes.
uint32_t TweenStart(int32_t ms) { return static_cast<uint32_t>(ms); }

// The classic locale keeps the decimal point a dot whatever the global locale is. The stream's
// default format gives up to six significant digits and no trailing zeros: 12.5 becomes "12.5" and
// 7.0 becomes "7".
std::string StreamFloat(float value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// Row index `i` steps from the selected one, wrapping around the list; -1 when
// the list has no such row (Difficulty order does not wrap).
int WrappedRow(int selected, int i, int count, bool wraps) {
    // An empty list must leave here, since the wrap below would divide by zero.
    if (count <= 0) return -1;
    const int index = selected + i;
    if (!wraps) return index >= 0 && index < count ? index : -1;
    // The remainder of a negative number is negative or zero in C++, hence the added count and
    // second remainder. With selected 2, i -9 and count 5, the index -7 gives -2, then 3. A list
    // shorter than the span drawn therefore shows the same row more than once.
    return ((index % count) + count) % count;
}

// The caller owns the flag, one for each message, so a condition that holds on every frame writes
// a single line.
void LogOnce(bool& logged, const char* line) {
    if (logged) return;
    logged = true;
    Logger::Get() << line << "\n";
}

}  // namespace

// Only the pulse and the age of the last move use `now`; the tweens are given their start times
// alone. The race start is read once into a local, so the slide, the black-out and the card's move
// all work from the same value even if another thread sets it meanwhile.
ArcadeFrame ComputeArcadeFrame(const SongSelectionScreen& screen, int32_t now) {
    ArcadeFrame f;
    const int32_t setup = screen.m_SetUpTime.load(std::memory_order_relaxed);
    const int32_t raceStart = screen.m_RaceStartTime.load(std::memory_order_relaxed);
    f.slide = TweenLinear(0.0f, -2.0f, TweenStart(raceStart), 1.0f, 0.3f);
    // The fade-in begins 800 ms after set-up, while introX and introY begin at set-up itself, so
    // the rows are already moving when the rest appears.
    f.fadeIn = TweenLinear(0.0f, 1.0f, TweenStart(setup + 800), 0.5f, 1.0f);
    f.introX = TweenPower(-1.0f, 0.0f, TweenStart(setup), 1.0f, 3.0f);
    f.introY = TweenPower(1.0f, 0.0f, TweenStart(setup), 1.0f, 3.0f);
    const float anchors[7] = {0.0f, 0.521f, 0.181f, 0.47f, 0.476f, 0.665f, 0.21f};
    // Adding the slide here moves everything placed by X off to the left together when a race
    // starts. The loop begins at 1, so the first anchor is a filler that keeps the indices
    // matching.
    for (int i = 1; i <= 6; ++i) f.X[i] = f.slide + anchors[i];
    // The sine term swings between 0.3 and 0.8, one full swing taking about 1.9 seconds (2 pi
    // times 300 ms). The fade-in is already multiplied in.
    f.pulse = ((std::sin(static_cast<float>(now) / 300.0f) + 1.0f) * 0.25f + 0.3f) * f.fadeIn;
    f.cardAlpha = screen.m_ReturnedFromResults ? 1.0f : f.fadeIn;
    f.startFade = TweenLinear(0.0f, 1.0f, TweenStart(raceStart), 1.0f, 1.0f);
    // The -1 has to be passed through untouched: -1 + 500 would be 499, an ordinary time, and the
    // card would move although no race is starting.
    f.selX = TweenPower(0.476f, 0.29f, TweenStart(raceStart == -1 ? -1 : raceStart + 500), 0.5f, 1.0f);
    // For 200 ms after a move the rows glide to their new places while the title fades in. At an
    // age of 50 ms the curve gets 0.75 times the direction and the title has an opacity of 0.25;
    // from 200 ms on, the offset is 0 and the title is full. The max keeps the opacity from going
    // negative if the move was stamped after `now` was read.
    const int32_t moveAge = now - screen.m_LastMoveTime.load(std::memory_order_relaxed);
    const float direction = screen.m_ScrollDirection.load(std::memory_order_relaxed);
    f.offset = moveAge >= 200 ? 0.0f
                              : SignedPowerCurve((static_cast<float>(200 - moveAge) / 200.0f) * direction, 0.5f);
    f.titleAlpha = moveAge < 200 ? std::max(0.0f, static_cast<float>(moveAge) / 200.0f) : 1.0f;
    return f;
}

// Steps build on one another as well as covering one another: the entry, lock rule and row
// wrapping worked out for the visible parts are used again for the hints and click areas, so a
// change to one has to be carried to the other.
void SongSelectionScreen::Draw() {
    Game* gamePointer = Game::Get();
    if (!gamePointer) return;
    Game& game = *gamePointer;
    LibraryCanvas& canvas = Canvas();
    // The whole frame under the row lock, then the info texts' lock.
    ProtectedObjectAccess<ArcadeRows> rows(g_SongMenuItemsMutex, g_SongMenuItems);
    // The row lock comes first and this one second; code that needs both must keep that order, or
    // two threads could each wait for the other.
    std::lock_guard<std::recursive_mutex> infoLock(g_InfoTextsMutex);

    const int32_t now = game.GetClockMilliseconds();
    const ArcadeFrame f = ComputeArcadeFrame(*this, now);
    // The rows have slid in and everything has faded in: from this frame on the
    // list stands still until a key moves it. Said once per set-up, so a test
    // (or a player's script) knows when the window shows the whole list.
    static int32_t s_IntroDoneFor = 0;  // the set-up time whose intro was said done
    const int32_t setUp = m_SetUpTime.load(std::memory_order_relaxed);
    // The comparisons with 0 are exact, so they rely on the tweens landing on their end value.
    // Storing the set-up time rather than a flag lets the next set-up, with a different time, be
    // announced again.
    if (setUp != 0 && setUp != s_IntroDoneFor && f.fadeIn >= 1.0f && f.introX == 0.0f && f.introY == 0.0f) {
        s_IntroDoneFor = setUp;
        LogChange("arcade list: intro done\n");
    }
    const WindowMetrics m = CurrentWindowMetrics();
    const int rowCount = static_cast<int>(rows->size());
    const int selected = g_SelectedItemIndex;
    // The bounds test covers both -1 (nothing selected) and an index past the end. Without a row,
    // `entry` is null, both casts give null and `fixedCourse` is false, so the steps below test
    // these instead of the index.
    SongMenuItem* selectedRow = selected >= 0 && selected < rowCount ? (*rows)[static_cast<size_t>(selected)].get() : nullptr;
    PlayableBase* entry = selectedRow ? selectedRow->m_Playable : nullptr;
    const auto* entrySong = dynamic_cast<const SongData*>(entry);
    const auto* entryCourse = dynamic_cast<const Course*>(entry);
    const bool fixedCourse = entryCourse && !entryCourse->HasSelectableDifficulty();
    const bool difficultySort = game.m_SortMethod == SortMethod_Difficulty;
    const bool raceStarting = m_RaceStartTime.load(std::memory_order_relaxed) != -1;
    const int playerOneDifficulty = PlayerDifficulty(0);
    // Clamped because the count drives the loops over PlayerDifficulty below, which tells only two
    // players apart.
    const int players = std::clamp(game.m_NumPlayers, 1, 2);
    const int device = game.m_LastInputDevice.load(std::memory_order_relaxed);
    static bool s_LockMissingLogged = false;
    if (!game.m_LockModel) LogOnce(s_LockMissingLogged, "SongSelectionScreen: no lock model, locks are not drawn");

    // 1. Background.
    canvas.Step("waveform background", [&game] { game.DrawWaveformBackground(); });
    canvas.Step("background images", [] { BackgroundImages::Instance().DrawBackground(); });
    canvas.FilledRect(MakeScreenRect(3, 0.0f, 0.316f, 1.0f, 0.376f), sf::Color(0, 0, 0, 191));
    canvas.Step("background preview", [] { BackgroundImages::Instance().DrawPreview(0.008f, 0.377f, 0.247f, 0.247f); });

    // 2. Info texts, when what they show changed.
    static int s_InfoDifficulty = -1;
    static int s_InfoRaceMode = -1;
    // The texts are rebuilt only when the entry, player 1's difficulty or the race mode differs
    // from what they were last built for, or when a refresh was asked for. With no entry they keep
    // their last content.
    if (entry && (entry != g_InfoPlayable.load() || playerOneDifficulty != s_InfoDifficulty ||
                  game.m_RaceMode != s_InfoRaceMode || g_InfoTextsRefresh.load())) {
        g_InfoPlayable.store(entry);
        s_InfoDifficulty = playerOneDifficulty;
        s_InfoRaceMode = game.m_RaceMode;
        // Cleared before the update, so that a request made while the texts are being rebuilt
        // stays set and is served by the next frame.
        g_InfoTextsRefresh.store(false);
        UpdateTrackInfoTexts(nullptr);
    }

    // 3. List rows: nine before the selected one and seven after it.
    if (selectedRow) {
        for (int i = -9; i <= 7; ++i) {
            // The selected entry is drawn as the large card in step 10, not as a list row.
            if (i == 0) continue;
            const int index = WrappedRow(selected, i, rowCount, !difficultySort);
            if (index < 0) continue;
            float x = 0.0f, y = 0.0f;
            // The rows run from upper right to lower left with a gap for the card. At rest, row -1
            // stands at x 0.771, y 0.277 and row 1 at x 0.412, y 0.708. Each step down is 0.041
            // left and 0.049 lower, so an offset of 1 shifts a row exactly onto its neighbour's
            // place; the two factors have to stay equal to the spacing for a move to look
            // continuous.
            if (i < 0) {
                const float u = static_cast<float>(i) + 0.3f;
                x = 0.742f - 0.041f * u + 0.041f * f.offset + f.slide + f.introX;
                y = 0.311f + 0.049f * u - 0.049f * f.offset + f.introY;
            } else {
                const float u = static_cast<float>(i - 1);
                x = 0.412f - 0.041f * u + 0.041f * f.offset + f.slide + f.introX;
                y = 0.708f + 0.049f * u - 0.049f * f.offset + f.introY;
            }
            DrawListRow(*this, *(*rows)[static_cast<size_t>(index)], x, y, 1.0f);
        }
    }
    // Drops the depth values written so far, so that nothing already drawn can hide the lock
    // models of the difficulty column.
    canvas.Step("clear depth", [] { GL_CHECK(glClear(GL_DEPTH_BUFFER_BIT)); });

    // 4. Difficulty header.
    const float H = m.H;
    // The cast needs a fade between 0 and 1; 0.5 gives 127. A float outside the range of a byte
    // would be undefined behaviour.
    const sf::Color headerWhite(255, 255, 255, static_cast<uint8_t>(f.fadeIn * 255.0f));
    canvas.FilledRect(MakeScreenRect(1, f.X[2], 0.352f, f.X[3] - f.X[2], 0.0005f), headerWhite);
    canvas.FilledRect(MakeScreenRect(1, f.X[4], 0.352f, f.X[5] - f.X[4], 0.0005f), headerWhite);
    canvas.Text(g_DifficultyHeading, f.X[2], 0.331f, f.fadeIn);
    // The count and its heading are laid out from the right edge X[5] leftwards, using measured
    // widths, so a count with more digits pushes the heading left instead of running over the
    // edge.
    const float countX = f.X[5] - canvas.WideWidth(g_TrackCountText);
    canvas.Text(g_TrackCountText, countX, 0.331f, f.fadeIn);
    const float tracksX = countX - 0.00464f - canvas.WideWidth(g_TracksHeading);
    canvas.Text(g_TracksHeading, tracksX, 0.331f, f.fadeIn);
    const float upX = f.X[2] + canvas.WideWidth(g_DifficultyHeading) + 0.00464f;
    // Image takes fractions and returns the rectangle it drew in window units, which is what
    // DrawOutlinedBox needs; the outline therefore follows the picture.
    const ScreenRect up = canvas.Image(g_UpArrowImage, ScreenRect{upX, 0.326f, 0.0116f, 0.0185f}, f.pulse, 1, 1);
    DrawOutlinedBox(up, f.pulse, kWhiteOutline);
    const ScreenRect down =
        canvas.Image(g_DownArrowImage, ScreenRect{upX + 0.0116f + 0.00928f, 0.326f, 0.0116f, 0.0185f}, f.pulse, 1, 1);
    DrawOutlinedBox(down, f.pulse, kWhiteOutline);

    // 5. Difficulty column.
    float rowY = 0.369f;
    for (int j = 0; j < PlayableBase::kDifficultyCount; ++j) {
        const float rating = entry ? entry->GetRating(j) : 0.0f;
        // Rounded for display: 2.5 becomes 3, and a rating below 0.5 becomes 0, which dims the row
        // and leaves out its meter.
        const int r = static_cast<int>(std::lround(rating));
        bool chosen = false;
        for (int p = 0; p < players; ++p) chosen = chosen || PlayerDifficulty(p) == j;
        float a = chosen ? 1.0f : 0.3f;
        // User tracks and courses without a selectable difficulty are exempt. With
        // m_HighestUnlockedDifficulty at 2, rows 3 and 4 are locked. Step 15 applies the same rule
        // for its hint.
        const bool locked = entry && !entry->IsUgc() && entry->HasSelectableDifficulty() &&
                            j > game.m_HighestUnlockedDifficulty;
        // The factors multiply: an unchosen row has 0.3, locked it has 0.12, and locked without a
        // rating 0.048. A chosen but locked row still shows at 0.4.
        if (locked) a *= 0.4f;
        if (r == 0) a *= 0.4f;
        const float rowAlpha = a * f.fadeIn;
        canvas.Text(g_DifficultyNameTexts[j], f.X[6], rowY, rowAlpha);
        if (locked)
            canvas.SpinningModel(game.m_LockModel.get(), ScreenRect{f.X[2], rowY, 0.021f, 0.0338f}, 1, rowAlpha, 35.0f);
        else if (r != 0)
            DrawDifficultyMeter(f.X[2], rowY, 0.0338f, rowAlpha, j, r, entryCourse);
        if (players == 2 && !fixedCourse) {
            m_DifficultyRatingTexts[j].SetString(std::to_string(r));
            canvas.Text(m_DifficultyRatingTexts[j], f.X[6] + 0.14375f, rowY, rowAlpha);
            // Uses `a` and not `rowAlpha`, because the pulse already contains the fade-in. The
            // markers stand on opposite sides of the name, since both land in one row when the
            // players chose the same level or PlayerDifficulty gives player 2 the record of player
            // 1.
            if (PlayerDifficulty(0) == j) canvas.Text(m_PlayerMarkers[0], f.X[6] - 0.081f, rowY, a * f.pulse);
            if (PlayerDifficulty(1) == j) canvas.Text(m_PlayerMarkers[1], f.X[6] + 0.181f, rowY, a * f.pulse);
        }
        // A difficulty with an empty name takes up no height, so the next one moves up into its
        // place.
        if (!g_DifficultyNameTexts[j].GetString().empty()) rowY += 0.0577f;
    }

    // 6. The fixed course's description.
    if (fixedCourse) {
        const ScreenRect box = MakeScreenRect(1, f.X[6] - 0.02f, 0.384f, 0.25f, 0.233f);
        // The shape is set in window units, so its size, position and corner radius are worked out
        // afresh each frame and follow a resized window.
        m_CourseDescriptionFrame.setSize(sf::Vector2f(box.w, box.h));
        m_CourseDescriptionFrame.setPosition(box.x, box.y);
        m_CourseDescriptionFrame.setCornersRadius(0.004f * H);
        canvas.Shape(m_CourseDescriptionFrame, f.fadeIn);
        canvas.Text(m_CourseDescriptionText, f.X[6] - 0.01f, 0.399f, f.fadeIn);
    }

    // 7. Sort label and its key.
    const auto label = g_SortMethodLabels.find(game.m_SortMethod);
    // Set before the width is measured in the next call, or the right alignment would use the
    // previous label. A sort method without a label shows an empty text.
    g_SortNameText.SetString(label != g_SortMethodLabels.end() ? label->second : std::string());
    canvas.Text(g_SortNameText, f.X[5] - canvas.WideWidth(g_SortNameText), 0.369f, f.fadeIn);
    // The key shown follows the last input device: 0 gets the Tab key, 1 a gamepad glyph if that
    // one is loaded, and other values show neither key nor heading.
    if (device == 0) {
        const ScreenRect tab = canvas.Image(g_TabKeyImage, ScreenRect{f.X[4], 0.369f, 0.0252f, 0.0252f}, f.pulse, 2, 1);
        DrawOutlinedBox(tab, f.pulse, kWhiteOutline);
        canvas.Text(g_SortHeading, f.X[4] + 0.00464f + 0.0252f, 0.369f, f.fadeIn);
    } else if (device == 1) {
        if (Bitmap* shoulder = game.m_SmallGamepadGlyphBitmaps[7].get())
            canvas.Image(*shoulder, ScreenRect{f.X[4], 0.365f, 0.0252f, 0.0189f}, f.pulse, 1, 1);
        canvas.Text(g_SortHeading, f.X[4] + 0.00464f + 0.0252f - 0.014f, 0.369f, f.fadeIn);
    }

    // 8. List arrows; in Difficulty order dim at either end.
    float leftAlpha = f.pulse * f.fadeIn;
    float rightAlpha = f.pulse * f.fadeIn;
    // Later rows lie to the lower left and earlier ones to the upper right, so the left arrow dims
    // on the last row and the right arrow on row 0. A list of one row dims both.
    if (difficultySort && selectedRow) {
        if (selected == rowCount - 1) leftAlpha = 0.15f * f.fadeIn;
        if (selected == 0) rightAlpha = 0.15f * f.fadeIn;
    }
    const ScreenRect left = canvas.Image(g_LeftArrowImage, ScreenRect{f.X[1], 0.439f, 0.0185f, 0.0185f}, leftAlpha, 1, 1);
    DrawOutlinedBox(left, f.pulse, kWhiteOutline);
    const ScreenRect right = canvas.Image(
        g_RightArrowImage, ScreenRect{f.X[1] + 0.00464f + 0.0116f, 0.439f, 0.0185f, 0.0185f}, rightAlpha, 1, 1);
    DrawOutlinedBox(right, f.pulse, kWhiteOutline);

    // 9. The web-site key.
    canvas.Text(g_WebsiteText, f.slide + 0.724f, 0.6682f, f.titleAlpha * f.fadeIn);
    if (!g_WebsiteText.GetString().empty())
        DrawOutlinedBox(MakeScreenRect(1, f.slide + 0.724f, 0.6652f, 0.0185f, 0.0176f), f.titleAlpha * f.fadeIn * f.pulse,
                        kWebsiteOutline);

    // 10. The selected card.
    const auto drawCard = [&] {
        if (entry)
            DrawPlayableCard(f.selX, 0.473f, f.cardAlpha, f.titleAlpha, playerOneDifficulty, entrySong, entryCourse, true);
    };
    // The opposite test in step 19 draws the card above the black instead, so it is drawn once a
    // frame, either here or there.
    if (f.startFade == 0.0f) drawCard();

    // 11. User-track tag.
    if (entry && entry->IsUgc()) canvas.Text(m_CustomLabel, 0.889f, 0.441f, f.fadeIn);

    // 12. Player 2 prompt and search box.
    const bool raceMenuOpen = m_RaceMenuOpen.load(std::memory_order_relaxed);
    if (!raceMenuOpen) {
        if (players == 1) canvas.Text(m_PlayerTwoJoinText, 0.0f, 0.97f, f.pulse);
        ScreenRect box = m_SearchBox.GetRect();
        // Shifts the box left by half of the width beyond 16:10, so it keeps to the window's left
        // edge. At 16:9 that is (1.778 - 1.6) / 2 = 0.089, giving x -0.069; at 16:10 it stays
        // 0.02. A height of 0 would divide by zero, hence the test.
        box.x = 0.02f - (H > 0.0f ? (m.W / H - 1.6f) / 2.0f : 0.0f);
        m_SearchBox.SetRect(box, kKeepScaleMode);
        canvas.Step("search box", [this] { m_SearchBox.Draw(); });
    }
    // This function does not turn the test on again, so what follows is layered by the order of
    // the calls unless a callee enables it.
    canvas.Step("depth test off", [] { GL_CHECK(glDisable(GL_DEPTH_TEST)); });

    // 13. Race settings panel, rising into place in 100 ms.
    if (raceMenuOpen) {
        int n = 0;
        {
            // Held only to read the item count and released before the menu is drawn. It is the
            // third lock taken here, so code holding it must not then wait for the row or info
            // texts' lock.
            std::lock_guard<std::recursive_mutex> menuLock(m_RaceMenu.m_Mutex);
            n = static_cast<int>(m_RaceMenu.m_Items.size());
        }
        // Each item takes 0.045 of the window height, counted up from the bottom: six items put
        // the first at 0.73.
        const float base = 1.0f - 0.045f * static_cast<float>(n);
        const float d =
            std::clamp(static_cast<float>(now - m_RaceMenuOpenTime.load(std::memory_order_relaxed)) / 100.0f, 0.0f, 1.0f);
        // The panel starts half a window lower and rises as the dimming grows: after 50 ms it is
        // 0.25 too low, after 100 ms in place. The clamp also holds it at the start if the opening
        // time is later than `now`.
        const float rise = 0.5f - 0.5f * d;
        canvas.FilledRect(ScreenRect{0.0f, 0.0f, m.W, H}, sf::Color(0, 0, 0, static_cast<uint8_t>(0.5f * d * 255.0f)));
        // The box is a fixed half window high and starts 0.075 above the items, so it reaches the
        // bottom edge for up to nine items; a longer menu needs a taller box.
        canvas.FilledRect(ScreenRect{0.49f * H + m.Left(), H * (base - 0.075f + rise), 0.623f * H, 0.5f * H},
                          sf::Color(0, 0, 0, 255));
        // 0.315625 is 0.505 / 1.6: the menu's x is a share of the 16:10 width, the title and line
        // below use window heights, and both mean the same left edge.
        canvas.Step("race menu", [this, base, rise] { m_RaceMenu.DrawAt(0.315625f, base + rise); });
        canvas.Text(m_RaceSettingsTitle, 0.505f, base + rise - 0.06f, 1.0f);
        const float lineY = H * (base - 0.015f + rise);
        const float lineX = 0.505f * H + m.Left();
        canvas.Line(lineX, lineY, lineX + 0.593f * H, lineY, sf::Color(255, 255, 255, 255));
    }

    // 14. Corner buttons.
    const bool loadoutOpen = m_LoadoutPanels[0].IsOpen() || m_LoadoutPanels[1].IsOpen();
    const bool cornerShown = !loadoutOpen && !raceMenuOpen;
    // Written on every frame, so a value set elsewhere on these widgets lasts only until the next
    // draw. The search box was already drawn in step 12, so its flag does not affect that drawing
    // until the following frame.
    for (UIBase* widget : std::initializer_list<UIBase*>{&m_BackButton, &m_UpgradesButton, &m_StartButton,
                                                         &m_GameSettingsButton, &m_TrackEditorButton, &m_SearchBox})
        widget->m_Active = cornerShown;
    canvas.Step("artist website button", [this] { m_ArtistWebsiteButton.Draw(); });
    canvas.Step("corner buttons", [this] { m_CornerButtons.Draw(); });
    canvas.Step("credits counter", [&game, &f] { game.DrawCreditsCounter(f.cardAlpha); });

    // 15. Hint panel: a locked difficulty, a track a mission unlocks, a locked course.
    if (entry) {
        // All hints share one text, and a later test overwrites an earlier one: a course's hint
        // wins over a mission's, and a mission's over the difficulty's. Between the players, the
        // first with a locked difficulty decides, because the loop stops there.
        bool shown = false;
        if (!entry->IsUgc()) {
            for (int p = 0; p < players; ++p) {
                const int d = PlayerDifficulty(p);
                if (!(d > game.m_HighestUnlockedDifficulty && entry->HasSelectableDifficulty())) continue;
                if (d == 3) m_LockHintText.SetString("Unlock Hard difficulty by completing\nAct 1 or TRIAL SEQUENCE 01.");
                if (d == 4)
                    m_LockHintText.SetString("Unlock Extreme difficulty by completing\nAct 2 or TRIAL SEQUENCE 02.");
                shown = true;
                break;
            }
        }
        if (entry->IsLocked()) {
            // A locked song that no mission unlocks gets no hint from this test; the panel then
            // appears only if the difficulty test above asked for it.
            if (MissionNode* mission = FindMissionUnlockingTrack(entry->GetKey())) {
                m_LockHintText.SetString("Complete the \"" + mission->m_Name + "\"\nmission to unlock this track. ");
                shown = true;
            }
            if (entryCourse) {
                m_LockHintText.SetString("Complete the previous TRIAL SEQUENCE\nto unlock this one.");
                shown = true;
            }
        }
        if (shown) {
            const ScreenRect panel = MakeScreenRect(2, 0.462f, 0.148f, 0.675f, 0.117f);
            canvas.FilledRect(panel, sf::Color(0, 0, 0, static_cast<uint8_t>(f.cardAlpha * 160.0f)));
            const uint8_t outline = static_cast<uint8_t>(f.cardAlpha * 255.0f);
            // The four lines go clockwise from the top left corner, each starting where the last
            // one ended.
            canvas.Line(panel.x, panel.y, panel.x + panel.w, panel.y, sf::Color(255, 255, 255, outline));
            canvas.Line(panel.x + panel.w, panel.y, panel.x + panel.w, panel.y + panel.h, sf::Color(255, 255, 255, outline));
            canvas.Line(panel.x + panel.w, panel.y + panel.h, panel.x, panel.y + panel.h, sf::Color(255, 255, 255, outline));
            canvas.Line(panel.x, panel.y + panel.h, panel.x, panel.y, sf::Color(255, 255, 255, outline));
            canvas.Text(m_LockHintText, 0.0f, 0.168f, f.cardAlpha);
        }
    }

    // 16. Sort and difficulty click areas.
    canvas.Step("sort button", [this] { m_SortButton.Draw(); });
    // A fixed course offers no difficulty to choose, so its tabs are left out.
    if (!fixedCourse)
        canvas.Step("difficulty tabs", [this] {
            for (InvisibleUIButton& tab : m_DifficultyTabButtons) tab.Draw();
        });

    // 17. Ranked-course ranks.
    const PlayerCourseRanks& ranks = PlayerCourseRanks::Get();
    // The ranks are whole hundredths: a stored 1250 is shown as 12.5.
    m_TrialRatingText.SetString("SCORE: " + StreamFloat(static_cast<float>(ranks.m_ScoreRank.load()) / 100.0f) +
                                " SPEED: " + StreamFloat(static_cast<float>(ranks.m_TimeRank.load()) / 100.0f));
    // The window's right edge as a share of the 16:10 width U. With W 1920 and U 1728 it is 1 +
    // 0.5 * 192 / 1728 = 1.056, so both texts end 0.02 short of the real edge on a wide window.
    const float R = m.U > 0.0f ? 1.0f + 0.5f * (m.W - m.U) / m.U : 1.0f;
    canvas.Text(m_TrialRatingLabel, R - 0.02f - canvas.WideWidth(m_TrialRatingLabel), 0.072f, f.cardAlpha);
    canvas.Text(m_TrialRatingText, R - 0.02f - canvas.WideWidth(m_TrialRatingText), 0.095f, f.cardAlpha);

    // 18. Card click areas, following the rows drawn.
    for (int i = -6; i <= 6; ++i) {
        // The twelve side areas skip the selected row: i from -6 to -1 uses 0 to 5, and i from 1
        // to 6 uses 6 to 11. Changing the loop's range means changing the array and both offsets.
        InvisibleUIButton& card = i == 0 ? m_SelectedCardButton : m_CardButtons[i < 0 ? i + 6 : i + 5];
        // The same wrapping as in step 3, so area i belongs to the row drawn at i. Past either end
        // in Difficulty order, or with nothing selected, it is -1 and the area is switched off, as
        // all are once a race is starting.
        const int index = selectedRow ? WrappedRow(selected, i, rowCount, !difficultySort) : -1;
        const bool shown = index >= 0 && !raceStarting;
        card.m_Active = shown;
        if (!shown) continue;
        ScreenRect rect = card.GetRect();
        // A list row is itself the text it shows, so it can be measured directly. A title 0.2 wide
        // gives an area of 0.2 * 1.6 + 0.036 = 0.356, or 0.396 for the selected card.
        const RenderText& title = i == 0 ? g_TrackTitleText : *(*rows)[static_cast<size_t>(index)];
        // The areas are in window heights, the titles measured in widths of the 16:10 area.
        rect.w = canvas.WideWidth(title) * 1.6f + (i == 0 ? 0.076f : 0.036f);
        card.SetRect(rect);
        canvas.Step("card button", [&card] { card.Draw(); });
    }

    // 19. Race start: black, and the card above it.
    if (f.startFade != 0.0f) {
        // Everything drawn so far darkens while the card, drawn next, stays visible.
        canvas.FilledRect(ScreenRect{0.0f, 0.0f, m.W, H}, sf::Color(0, 0, 0, static_cast<uint8_t>(f.startFade * 255.0f)));
        drawCard();
    }

    // 20. Title logo.
    const float logoX = 0.02f - (m.U > 0.0f ? 0.5f * (m.W - m.U) / m.U : 0.0f) + f.slide;
    // The wide-window shift mirrors that of step 17: with W 1920 and U 1728 the logo starts at
    // 0.02 - 0.056 = -0.036, near the window's left edge, and leaves with the slide at race start.
    canvas.Step("title logo", [&game, logoX, &f] { game.DrawTitleLogo(logoX, 0.03f, f.cardAlpha, false); });

    // 21. Overlays.
    if (loadoutOpen) {
        canvas.FilledRect(ScreenRect{0.0f, 0.0f, m.W, H}, sf::Color(0, 0, 0, 187));
        // Player 2's panel is drawn first, so player 1's lies on top where they overlap.
        canvas.Step("loadout panels", [this] {
            for (int p = 1; p >= 0; --p)
                if (m_LoadoutPanels[p].IsOpen()) m_LoadoutPanels[p].Draw();
        });
    }
    if (m_TrackEditorMenuOpen.load(std::memory_order_relaxed)) {
        canvas.FilledRect(ScreenRect{0.0f, 0.0f, m.W, H}, sf::Color(0, 0, 0, 187));
        canvas.Step("track editor menu", [this] { m_UGCMenu.DrawAt(0.315625f, 0.4f); });
    }
    // Last of all, so that these lie above every other layer; among themselves the later one
    // covers the earlier.
    canvas.Step("dialogs", [this] {
        m_TextPrompt.Draw();
        m_WebPageDialog.Draw();
        m_GameSettingsMenu.Draw();
    });
}
