/*
 * Drives the arcade track list: it builds and restores the selection, reacts to moves, sorting,
 * searching and difficulty changes, and speaks each result through the narrator. The rows and the
 * selected index are globals shared with other code, so methods here take g_SongMenuItemsMutex
 * before using them, and an index of -1 means nothing is selected. SetUp has to run before the
 * screen is used, because it fills the rows, the menus and the button callbacks. After that, a
 * move changes g_SelectedItemIndex first and then calls OnListMoved, which refreshes the
 * difficulty menu, the background and the speech. Most buttons just leave a number in
 * m_PendingAction instead of acting inside their callback.
 */
#include "library/SongSelectionScreen.h"

#include <SFML/Window/Keyboard.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "audio/PlayInstrument.h"
#include "audio/SoundEffectPlayer.h"
#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "campaign/MissionUnlocks.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/ProtectedObjectAccess.h"
#include "core/RelaxedAccess.h"
#include "editors/WorldEditor.h"
#include "graphics/BackgroundImages.h"
#include "library/Course.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"
#include "library/SongMenuItem.h"
#include "library/SongSelectionAssets.h"
#include "library/SortMethod.h"
#include "ui/Narrator.h"

namespace {

using Rows = std::vector<std::unique_ptr<SongMenuItem>>;

// Gamepad buttons of the list's buttons.
constexpr int kPadBack = 0;
constexpr int kPadA = 2;
constexpr int kPadB = 3;
constexpr int kPadY = 5;
constexpr int kPadLeftShoulder = 6;

// Horizontal distance between the click areas of neighbouring cards; SetUpButtons multiplies it by
// the number of steps from the nearest card.
constexpr float kCardStep = 0.066f;

KeyBinding Key(sf::Keyboard::Key key) { return KeyBinding{static_cast<int>(key), false, false, false}; }

// Signed on purpose: callers mix the count with indices that can be -1, and unsigned arithmetic
// would wrap around there.
int RowCount(const Rows& rows) { return static_cast<int>(rows.size()); }

// The first row of the entry at that difficulty (any difficulty when d < 0), or -1.
int FindRow(const Rows& rows, const PlayableBase* entry, int d) {
    // Entries are compared by address, and the lowest matching index wins when an entry has
    // several rows.
    for (int i = 0; i < RowCount(rows); ++i)
        if (rows[static_cast<size_t>(i)]->m_Playable == entry && (d < 0 || rows[static_cast<size_t>(i)]->m_Difficulty == d))
            return i;
    return -1;
}

// Halves round away from zero, so a rating of 6.5 is spoken as 7.
int Rounded(float rating) { return static_cast<int>(std::lround(rating)); }

// Stream formatting drops trailing zeros, so 4.0 gives "4" and 3.25 gives "3.25", where
// std::to_string would give "4.000000".
std::string FloatText(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace

// Sets fonts, colours and fixed texts so the members hold usable values before SetUp. Game::Get()
// may return null here, in which case the fonts are passed as null; SetUp and SetUpButtons set
// most of them again from the live game object.
SongSelectionScreen::SongSelectionScreen(bool returnedFromResults) : m_ReturnedFromResults(returnedFromResults) {
    Game* game = Game::Get();
    FontInfo* regular = game ? &game->m_FontRajdhaniRegular : nullptr;
    FontInfo* bold = game ? &game->m_FontRajdhaniBold : nullptr;
    FontInfo* mono = game ? &game->m_FontRobotoMonoLight : nullptr;
    for (RenderText& text : m_DifficultyRatingTexts) text.SetFont(regular, 0.0338f, 1);
    for (RenderText& text : m_PlayerMarkers) text.SetFont(regular, 0.0338f, 1);
    m_PlayerMarkers[0].SetString("P1>");
    // The marker's current outline colour is handed back in, so just the first colour changes.
    m_PlayerMarkers[0].SetColors(sf::Color(226, 158, 62, 255), m_PlayerMarkers[0].m_OutlineColor);
    m_PlayerMarkers[1].SetString("<P2");
    m_PlayerMarkers[1].SetColors(sf::Color(150, 180, 225, 255), m_PlayerMarkers[1].m_OutlineColor);
    m_CardBackground.m_DefaultScreenMode = 1;
    m_CustomLabel.SetFont(bold, 0.015f, 2);
    m_CustomLabel.SetColors(sf::Color(152, 255, 164, 255), m_CustomLabel.m_OutlineColor);
    m_CustomLabel.SetString("CUSTOM");
    m_TrialRatingLabel.SetFont(mono, 0.015f, 1);
    m_TrialRatingLabel.SetString("TRIAL SEQUENCE RATING");
    m_TrialRatingText.SetFont(mono, 0.015f, 1);
    m_CourseDescriptionText.SetFont(regular, 0.022f, 1);
    m_CourseDescriptionText.SetString(
        "This is a non-stop circuit\nwith multiple tracks and\na more difficult health bar.\nThe difficulty is fixed "
        "and\npause is disabled.");
    m_CourseDescriptionFrame.setCornerPointCount(5);
    m_CourseDescriptionFrame.setFillColor(sf::Color(0, 0, 0, 204));
    m_CourseDescriptionFrame.setOutlineColor(sf::Color(255, 255, 255, 255));
    m_CourseDescriptionFrame.setOutlineThickness(1.0f);
    // OnDifficultyChanged speaks the difficulty together with its rating, so the menu must not
    // read its own item text as well.
    m_DifficultyMenu.m_NarrateSelection = false;
    m_LockHintText.SetFont(bold, 0.0225f, 2);
    m_LockHintText.m_Centered = true;
    m_RaceSettingsTitle.SetFont(regular, 0.03f, 2);
    m_RaceSettingsTitle.SetString("RACE SETTINGS");
    m_PlayerTwoJoinText.SetFont(bold, 0.014f, 1);
    m_PlayerTwoJoinText.m_Centered = true;
    m_PlayerTwoJoinText.SetString("PLAYER 2 PRESS [START] TO JOIN");
    // No earlier screen's picture shows until this one asks for its own.
    BackgroundImages::Instance().Clear();
}

SongSelectionScreen::~SongSelectionScreen() {
    // The rows outlive the screen; the menu must not point at items going now.
    std::lock_guard<std::recursive_mutex> lock(m_DifficultyMenu.m_Mutex);
    m_DifficultyMenu.Clear();
}

// Single route for speech from this file, so every message reaches the narrator with the same
// flags.
void SongSelectionScreen::Say(const std::string& text) { Narrator::Get().Narrate(text, false, true, false); }

// Prepares the screen in dependent steps: rows are built before the selection is restored, the
// selection before the difficulty menu, and that menu before an item in it is selected. Unlike the
// constructor, it needs a live Game object.
void SongSelectionScreen::SetUp() {
    Game& game = *Game::Get();
    // Stays in scope for the whole method. The methods called below take the same mutex again,
    // which works because it is recursive.
    ProtectedObjectAccess<Rows> outer(g_SongMenuItemsMutex, g_SongMenuItems);

    if (Campaign* campaign = game.FindCampaignByName("Default")) game.SetCurrentCampaign(campaign);
    m_LockHintText.SetFont(&game.m_FontRajdhaniBold, 0.0225f, 2);
    m_LockHintText.m_Centered = true;
    game.PlayAnnouncerEventForced("ArcadeScreen", 0.0f);
    game.StartTitleMusic(0.0f);
    m_RaceSettingsTitle.SetFont(&game.m_FontRajdhaniRegular, 0.03f, 2);
    m_RaceSettingsTitle.SetString("RACE SETTINGS");

    if (game.m_WorldEditor)
        game.m_WorldEditor->m_Environment.store(WorldEditor::GetSimdeckEnvironment());
    PostApplyEnvironmentEvent();

    game.m_RaceMode = game.m_SavedRaceType;
    // CurrentRigTier returns a pointer into the game's state and may return null, so the tier is
    // written just when there is one.
    if (int32_t* tier = game.CurrentRigTier()) *tier = 4;

    for (RenderText& text : m_DifficultyRatingTexts) text.SetFont(&game.m_FontRajdhaniRegular, 0.0338f, 1);
    for (RenderText& text : m_PlayerMarkers) text.SetFont(&game.m_FontRajdhaniRegular, 0.0338f, 1);
    m_PlayerMarkers[0].SetColors(sf::Color(226, 158, 62, 255), m_PlayerMarkers[0].m_OutlineColor);
    m_PlayerMarkers[0].SetString("P1>");
    m_PlayerMarkers[1].SetColors(sf::Color(150, 180, 225, 255), m_PlayerMarkers[1].m_OutlineColor);
    m_PlayerMarkers[1].SetString("<P2");

    m_LoadoutPanels[0].m_Player = 0;
    m_LoadoutPanels[1].m_Player = 1;
    // Partner and player numbers are filled in before InvokeSetUp runs on the panels. The link is
    // set on the first panel alone.
    m_LoadoutPanels[0].m_Partner = &m_LoadoutPanels[1];
    for (LoadoutUI& panel : m_LoadoutPanels) panel.InvokeSetUp();

    m_RaceMenu.m_Screen = this;
    m_UGCMenu.m_Screen = this;

    g_LastPreviewedSong.store(nullptr);
    game.StopAllSounds();

    int count = 0;
    // Null, locked and hidden songs are left out of the total: 40 entries with 3 locked and 2
    // other hidden ones show "/ 35 TOTAL".
    for (const auto& song : g_SongList)
        if (song && !song->IsLocked() && !song->IsHidden()) ++count;
    g_TrackCountText.SetString("/ " + std::to_string(count) + " TOTAL");

    // The lambda captures nothing and recovers the screen from the context pointer stored just
    // below, so that pointer must refer to this screen whenever the menu calls back.
    m_DifficultyMenu.m_SelectionCallback = [](void* context, int index) {
        static_cast<SongSelectionScreen*>(context)->OnDifficultyChanged(index);
    };
    m_DifficultyMenu.m_SelectionCallbackContext = this;
    m_DifficultyMenu.m_NarrateSelection = false;

    {
        ProtectedObjectAccess<Rows> inner(g_SongMenuItemsMutex, g_SongMenuItems);
        // The selection is an index into the rows, so the rows must exist before RestoreSelection
        // looks for the last entry.
        BuildSongMenuItems();
        RestoreSelection();
    }

    // Requests the background without speaking; narration is kept for moves the player makes.
    ShowSelection(false);
    RebuildDifficultyMenu();

    SongMenuItem* selected = SelectedSongMenuItem();
    // User-made tracks are open at every difficulty, so the stored one is kept for them. For other
    // entries it is lowered to the highest unlocked: a stored 4 with 2 unlocked becomes 2.
    const bool userMade = selected && selected->m_Playable && selected->m_Playable->IsUgc();
    if (!userMade && PlayerDifficulty(0) > game.m_HighestUnlockedDifficulty)
        RelaxedStore(PlayerDifficulty(0), static_cast<int>(game.m_HighestUnlockedDifficulty));

    // Item positions equal difficulty numbers, so the difficulty serves directly as the index.
    // This has to follow both the rebuild and the lowering above.
    m_DifficultyMenu.SetSelected(PlayerDifficulty(0), false);
    m_SetUpTime.store(game.GetClockMilliseconds());
    g_InfoPlayable.store(nullptr);

    {
        std::lock_guard<std::recursive_mutex> lock(m_UGCMenu.m_Mutex);
        // Emptying the menu first keeps a repeated SetUp from listing the commands twice. The
        // commands are members of the screen, and the menu is given their addresses.
        m_UGCMenu.Clear();
        m_CreateTrackCommand.Init(&m_UGCMenu, "CREATE A NEW TRACK", "", &SongSelectionScreen::OnUserTrackCommand, this);
        m_RefreshTracksCommand.Init(&m_UGCMenu, "REFRESH TRACKS", "", &SongSelectionScreen::OnUserTrackCommand, this);
        m_OpenTracksFolderCommand.Init(&m_UGCMenu, "OPEN THE TRACKS FOLDER", "", &SongSelectionScreen::OnUserTrackCommand,
                                       this);
        m_ReadmeCommand.Init(&m_UGCMenu, "OPEN THE EDITOR README.TXT", "", &SongSelectionScreen::OnReadmeCommand, this);
        m_ReadmeCommand.m_GapAfter = true;
        m_CancelCommand.Init(&m_UGCMenu, "CANCEL", "", &SongSelectionScreen::OnUserTrackCommand, this);
        for (MenuCommand* command : {&m_CreateTrackCommand, &m_RefreshTracksCommand, &m_OpenTracksFolderCommand,
                                     &m_ReadmeCommand, &m_CancelCommand})
            m_UGCMenu.AddItem(command);
    }
    SetUpRaceItems();

    SetUpButtons();
    m_GameSettingsMenu.InvokeSetUp();

    m_SearchBox.SetRect(ScreenRect{0.2f, 0.96f, 0.25f, 0.018f}, kKeepScaleMode);
    // The first callback records the selected row as the anchor. SearchFromAnchor starts from
    // there every time and leaves it alone, so repeated searches with changing text do not creep
    // down the list; SearchNext does advance it.
    m_SearchBox.SetCallbacks([this] { m_SearchAnchor = g_SelectedItemIndex; }, [this] { return SearchFromAnchor(); },
                             [this] { return SearchNext(); }, [] {});

    m_CourseDescriptionText.SetFont(&game.m_FontRajdhaniRegular, 0.022f, 1);
    m_CourseDescriptionFrame.setFillColor(sf::Color(0, 0, 0, 204));
    m_CourseDescriptionFrame.setOutlineColor(sf::Color(255, 255, 255, 255));
    m_CourseDescriptionFrame.setOutlineThickness(1.0f);

    // Player 2 races with player 1's items and stat points.
    Car& one = game.m_PlayerCars[0];
    Car& two = game.m_PlayerCars[1];
    // Copies element by element. Both cars are the same type, so the array lengths agree.
    std::copy(std::begin(one.m_EquippedItems), std::end(one.m_EquippedItems), std::begin(two.m_EquippedItems));
    std::copy(std::begin(one.m_EquippedItemLevels), std::end(one.m_EquippedItemLevels),
              std::begin(two.m_EquippedItemLevels));
    std::copy(std::begin(one.m_StatPoints), std::end(one.m_StatPoints), std::begin(two.m_StatPoints));

    m_CardBackground.SetSource("Images\\SongSelectionScreenMenuItemBG.png", false);
    m_CardBackground.m_DefaultScreenMode = 1;
}

// Places the buttons and binds their callbacks. Most callbacks store an action number in
// m_PendingAction, so a later press replaces a number that has not been picked up yet; the
// difficulty tabs and the sort button act at once.
void SongSelectionScreen::SetUpButtons() {
    Game& game = *Game::Get();
    FontInfo* bold = &game.m_FontRajdhaniBold;
    m_BackButton.Init(ScreenRect{0.154f, 0.952f, 0.25f, 0.018f}, bold, "BACK", kPadB, Key(sf::Keyboard::Escape), 0,
                      [this] { m_PendingAction = 2; });
    m_UpgradesButton.Init(ScreenRect{0.754f, 0.952f, 0.25f, 0.018f}, bold, "UPGRADES", kPadY,
                          Key(sf::Keyboard::Space), 3, [this] { m_PendingAction = 10; });
    m_StartButton.Init(ScreenRect{0.0f, 0.0f, 0.0f, 0.018f}, bold, "START", kPadA, Key(sf::Keyboard::Enter), 2,
                       [this] { m_PendingAction = 1; });
    m_ArtistWebsiteButton.Init(ScreenRect{1.156f, 0.663f, 0.377f, 0.022f}, bold, "", 24, KeyBinding{}, -1,
                               [this] { m_PendingAction = 8; });
    m_GameSettingsButton.Init(ScreenRect{0.154f, 0.952f, 0.25f, 0.018f}, bold, "GAME SETTINGS", kPadLeftShoulder,
                              Key(sf::Keyboard::Num1), 4, [this] { m_PendingAction = 14; });
    m_TrackEditorButton.Init(ScreenRect{0.0f, 0.0f, 0.0f, 0.018f}, bold, "TRACK EDITOR", kPadBack,
                             Key(sf::Keyboard::F2), -1, [this] { m_PendingAction = 11; });
    m_CornerButtons.AddWidget(&m_StartButton);
    m_CornerButtons.AddWidget(&m_UpgradesButton);
    m_CornerButtons.AddWidget(&m_GameSettingsButton);
    m_CornerButtons.AddWidget(&m_TrackEditorButton);

    m_CustomLabel.SetFont(bold, 0.015f, 2);
    m_TrialRatingLabel.SetFont(&game.m_FontRobotoMonoLight, 0.015f, 1);
    m_TrialRatingText.SetFont(&game.m_FontRobotoMonoLight, 0.015f, 1);
    m_PlayerTwoJoinText.SetFont(bold, 0.014f, 1);
    m_CornerButtons.AddWidget(&m_BackButton);

    // One tab per difficulty, with i as the difficulty number; the second coordinate runs from
    // 0.364 for tab 0 to 0.596 for tab 4.
    for (int i = 0; i < 5; ++i)
        m_DifficultyTabButtons[i].Init(ScreenRect{0.287f, 0.364f + 0.058f * static_cast<float>(i), 0.274f, 0.041f},
                                       bold, "", 24, KeyBinding{}, -1, [this, i] {
                                           {
                                               // The inner block releases this lock before the
                                               // sound plays. The store matters when no row is
                                               // selected, because OnDifficultyChanged then returns
                                               // before making its own.
                                               std::lock_guard<std::recursive_mutex> lock(g_SongMenuItemsMutex);
                                               RelaxedStore(PlayerDifficulty(0), i);
                                           }
                                           if (Game* g = Game::Get())
                                               PlayInstrument(&g->m_CursorMoveInstrument, 0, 1.0f, 0, false);
                                           OnDifficultyChanged(i);
                                       });
    m_SortButton.Init(ScreenRect{0.758f, 0.363f, 0.313f, 0.029f}, bold, "", 24, KeyBinding{}, -1,
                      [this] { ChangeSort(false); });
    // Earlier rows step up and right, later rows down and left.
    for (int slot = 0; slot < 12; ++slot) {
        // Turns slots 0 to 5 into offsets -6 to -1 and slots 6 to 11 into 1 to 6. Offset 0 is
        // skipped because the selected card has its own button below.
        const int k = slot < 6 ? slot - 6 : slot - 5;
        // The nearest card on either side has 0 steps. Slot 0 gives k = -6 and 5 steps, hence x =
        // 1.227 + 0.33 = 1.557 and y = 0.273 - 0.24 = 0.033.
        const float steps = static_cast<float>(std::abs(k) - 1);
        const float x = k < 0 ? 1.227f + kCardStep * steps : 0.659f - kCardStep * steps;
        const float y = k < 0 ? 0.273f - 0.048f * steps : 0.708f + 0.048f * steps;
        m_CardButtons[slot].Init(ScreenRect{x, y, 0.274f, 0.026f}, bold, "", 24, KeyBinding{}, -1, [this, k] {
            // The action gives the direction and m_MoveSteps the distance: slot 8 has k = 3, so it
            // asks for action 7 with 3 steps, while slot 3 has k = -3 and asks for action 6 with
            // 3.
            m_PendingAction = k > 0 ? 7 : 6;
            m_MoveSteps = std::abs(k);
        });
    }
    // Shares action 1 with the START button, so clicking the selected card does the same as START.
    m_SelectedCardButton.Init(ScreenRect{0.761f, 0.473f, 0.0f, 0.053f}, bold, "", 24, KeyBinding{}, -1,
                              [this] { m_PendingAction = 1; });
}

// Looks for the last selected entry at player 1's difficulty, then at any difficulty, and falls
// back to a default row. Needs the rows to be built already.
void SongSelectionScreen::RestoreSelection() {
    Game& game = *Game::Get();
    ProtectedObjectAccess<Rows> rows(g_SongMenuItemsMutex, g_SongMenuItems);
    const PlayableBase* last = game.m_LastSelectedPlayable;
    if (last) {
        g_SelectedItemIndex = FindRow(*rows, last, PlayerDifficulty(0));
        if (g_SelectedItemIndex < 0) g_SelectedItemIndex = FindRow(*rows, last, -1);
    }
    // Without a last entry, an index that is already set survives; the fallback runs just for -1.
    if (g_SelectedItemIndex == -1) {
        // With no entry to return to this is the first song row: a song viewed
        // as a course is none.
        for (int i = 0; i < RowCount(*rows); ++i)
            if (dynamic_cast<const Course*>((*rows)[static_cast<size_t>(i)]->m_Playable) == last) {
                g_SelectedItemIndex = i;
                break;
            }
        // Also reached when the last entry is no longer listed: songs cast to null, which cannot
        // equal a non-null entry, so the loop finds nothing and row 0 is taken.
        if (g_SelectedItemIndex == -1) g_SelectedItemIndex = 0;
    }
    // Row 0 does not exist in an empty list, so the index goes back to -1, the value for no
    // selection.
    if (rows->empty()) g_SelectedItemIndex = -1;
}

// Brings the rest of the screen in line after a move. Callers must set g_SelectedItemIndex
// beforehand, since everything here reads the new row.
void SongSelectionScreen::OnListMoved(float direction, bool groupChanged, int player) {
    (void)groupChanged;
    Game& game = *Game::Get();
    m_LastMoveTime.store(game.GetClockMilliseconds());
    m_ScrollDirection.store(direction);
    RebuildDifficultyMenu();
    PlayInstrument(&game.m_SongSelectChangeInstrument, 0, 1.0f, 0, false);
    // In this order a row carries its own difficulty, so moving also changes player 1's
    // difficulty. It happens after the menu rebuild, which discards the old items, and before
    // ShowSelection, so that the spoken rating belongs to the new difficulty.
    if (game.m_SortMethod == SortMethod_Difficulty && player == 0) {
        ProtectedObjectAccess<Rows> rows(g_SongMenuItemsMutex, g_SongMenuItems);
        if (SongMenuItem* row = SelectedSongMenuItem()) {
            RelaxedStore(PlayerDifficulty(0), static_cast<int>(row->m_Difficulty));
            m_DifficultyMenu.SetSelected(row->m_Difficulty, false);
        }
    }
    ShowSelection(true);
}

// Requests the selected entry's background and, if asked, speaks its name, how to unlock it and
// its rating. Does nothing when no row or no entry is selected.
void SongSelectionScreen::ShowSelection(bool narrate) {
    ProtectedObjectAccess<Rows> rows(g_SongMenuItemsMutex, g_SongMenuItems);
    SongMenuItem* row = SelectedSongMenuItem();
    if (!row || !row->m_Playable) return;
    const PlayableBase* entry = row->m_Playable;
    BackgroundImages::Instance().Request(entry);
    if (!narrate) return;
    std::string text = entry->GetName() + ". ";
    // A locked entry with no matching mission that is not a course gets no unlock hint, just its
    // name and rating.
    if (entry->IsLocked()) {
        if (MissionNode* mission = FindMissionUnlockingTrack(entry->GetKey()))
            text += "Complete the " + mission->m_Name + " mission to unlock this track. ";
        if (dynamic_cast<const Course*>(entry)) text += "Complete the previous TRIAL SEQUENCE to unlock this one. ";
    }
    text += "rated " + std::to_string(Rounded(entry->GetRating(PlayerDifficulty(0)))) + ". ";
    Say(text);
}

// Stores the new difficulty for player 1, keeps the same entry selected where possible, and
// announces the result. With nothing selected it returns before storing anything.
void SongSelectionScreen::OnDifficultyChanged(int difficulty) {
    Game& game = *Game::Get();
    ProtectedObjectAccess<Rows> rows(g_SongMenuItemsMutex, g_SongMenuItems);
    SongMenuItem* selected = SelectedSongMenuItem();
    if (!selected) return;
    RelaxedStore(PlayerDifficulty(0), difficulty);
    // The entry is remembered separately because the rows may be rebuilt below; after that the old
    // row pointer is not used again, and the row is looked up afresh.
    PlayableBase* entry = selected->m_Playable;
    if (game.m_SortMethod == SortMethod_Difficulty) {
        // Sorted by difficulty, the entry can have a separate row for each difficulty, so the
        // selection jumps to the matching one. If there is none, the selection stays where it is.
        const int found = FindRow(*rows, entry, difficulty);
        if (found >= 0) {
            g_SelectedItemIndex = found;
            m_LastMoveTime.store(game.GetClockMilliseconds());
            m_ScrollDirection.store(0.0f);
            BackgroundImages::Instance().Request(entry);
        }
    } else {
        BuildSongMenuItems();
        // Any difficulty will do here. An entry missing after the rebuild falls back to row 0, or
        // to -1 in an empty list.
        const int found = FindRow(*rows, entry, -1);
        g_SelectedItemIndex = found >= 0 ? found : (rows->empty() ? -1 : 0);
    }
    const int d = PlayerDifficulty(0);
    SongMenuItem* now = SelectedSongMenuItem();
    const float rating = now && now->m_Playable ? now->m_Playable->GetRating(d) : 0.0f;
    std::string text = DifficultyNameExtreme(d) + " difficulty. rated " + std::to_string(Rounded(rating)) + ". ";
    // A locked difficulty has already been stored by this point; this adds spoken advice and does
    // not refuse the choice. With 2 as the highest unlocked, choosing 3 adds the Hard hint.
    // User-made entries and those without a selectable difficulty are left out.
    if (entry && entry->HasSelectableDifficulty() && !entry->m_IsUgc && d > game.m_HighestUnlockedDifficulty) {
        if (d == 3) text += "Unlock Hard difficulty by completing Act 1 or TRIAL SEQUENCE 01. ";
        if (d == 4) text += "Unlock Extreme difficulty by completing Act 2 or TRIAL SEQUENCE 02.";
    }
    Say(text);
    static const char* const kEvents[5] = {"BeginnerDifficultySelected", "EasyDifficultySelected",
                                           "MediumDifficultySelected", "HardDifficultySelected",
                                           "ExtremeDifficultySelected"};
    // The range check guards the five-element table; other difficulties get no announcer event.
    if (d >= 0 && d < 5) game.PlayAnnouncerEventForced(kEvents[d], 0.0f);
}

// Steps to the next or previous sort method, rebuilds the rows and puts the selection back on the
// same entry.
void SongSelectionScreen::ChangeSort(bool backwards) {
    // Any race start time other than -1 freezes the order.
    if (m_RaceStartTime.load() != -1) return;
    Game& game = *Game::Get();
    ProtectedObjectAccess<Rows> rows(g_SongMenuItemsMutex, g_SongMenuItems);
    SongMenuItem* selected = SelectedSongMenuItem();
    if (!selected) return;
    const PlayableBase* entry = selected->m_Playable;
    // Going back is done by adding one less than the count, which keeps the sum positive. With
    // five methods, for instance, method 0 backwards gives (0 + 5 + 4) % 5 = 4.
    const int step = backwards ? kSortMethodCount - 1 : 1;
    game.m_SortMethod = ((game.m_SortMethod % kSortMethodCount + kSortMethodCount) + step) % kSortMethodCount;
    BuildSongMenuItems();
    int found = FindRow(*rows, entry, PlayerDifficulty(0));
    // If the entry has no row at the player's difficulty, its last row at difficulty 1 is used,
    // hence the scan from the end.
    if (found < 0)
        for (int i = RowCount(*rows) - 1; i >= 0; --i)
            if ((*rows)[static_cast<size_t>(i)]->m_Playable == entry && (*rows)[static_cast<size_t>(i)]->m_Difficulty == 1) {
                found = i;
                break;
            }
    g_SelectedItemIndex = found >= 0 ? found : (rows->empty() ? -1 : 0);
    PlayInstrument(&game.m_MenuSelectionInstrument, 0, 1.0f, 0, false);
    Say(g_SortMethodNarrations.at(game.m_SortMethod));
}

// Moves to the next match after the selected row, wrapping round. Returns true for empty text or a
// match, and false with a sound when nothing matches.
bool SongSelectionScreen::SearchNext() {
    const std::string text = m_SearchBox.GetText();
    if (text.empty()) return true;
    ProtectedObjectAccess<Rows> rows(g_SongMenuItemsMutex, g_SongMenuItems);
    const int n = RowCount(*rows);
    for (int i = 0; i < n; ++i) {
        // Starts one past the selection and tests the selected row last: with 5 rows and row 3
        // selected the order is 4, 0, 1, 2, 3. An empty list never enters the loop, so there is no
        // division by zero.
        const int candidate = ((g_SelectedItemIndex + 1 + i) % n + n) % n;
        const PlayableBase* entry = (*rows)[static_cast<size_t>(candidate)]->m_Playable;
        if (!entry || !entry->MatchesSearch(text)) continue;
        // When the selected row is the sole match, the search still succeeds but nothing moves and
        // nothing is spoken.
        if (candidate != g_SelectedItemIndex) {
            g_SelectedItemIndex = candidate;
            // Moves the anchor along, so a following SearchFromAnchor starts at this match and not
            // at the older row.
            m_SearchAnchor = candidate;
            OnListMoved(-1.0f, false, 0);
        }
        return true;
    }
    if (Game* game = Game::Get()) game->PlayHyperEndSound();
    return false;
}

// Like SearchNext, but tests the anchor row itself first and does not change the anchor, so a row
// that still matches longer text stays selected.
bool SongSelectionScreen::SearchFromAnchor() {
    const std::string text = m_SearchBox.GetText();
    if (text.empty()) return true;
    ProtectedObjectAccess<Rows> rows(g_SongMenuItemsMutex, g_SongMenuItems);
    const int n = RowCount(*rows);
    for (int i = 0; i < n; ++i) {
        // The second modulo handles a negative anchor: -1 with 5 rows gives 4, the last row.
        const int candidate = ((m_SearchAnchor + i) % n + n) % n;
        const PlayableBase* entry = (*rows)[static_cast<size_t>(candidate)]->m_Playable;
        if (!entry || !entry->MatchesSearch(text)) continue;
        if (candidate != g_SelectedItemIndex) {
            g_SelectedItemIndex = candidate;
            OnListMoved(-1.0f, false, 0);
        }
        return true;
    }
    if (Game* game = Game::Get()) game->PlayHyperEndSound();
    return false;
}

// Refills the difficulty menu with one item per difficulty for the selected entry, showing its
// rating. The selected item is not restored here, so callers that need one set it afterwards.
void SongSelectionScreen::RebuildDifficultyMenu() {
    Game& game = *Game::Get();
    ProtectedObjectAccess<Rows> rows(g_SongMenuItemsMutex, g_SongMenuItems);
    // Taken after the list lock; a thread taking the two in the opposite order could deadlock with
    // this one.
    std::lock_guard<std::recursive_mutex> menuLock(m_DifficultyMenu.m_Mutex);
    // The menu holds plain pointers to the items, so it is emptied before the vector destroys
    // them.
    m_DifficultyMenu.Clear();
    m_DifficultyMenuItems.clear();
    SongMenuItem* row = SelectedSongMenuItem();
    const PlayableBase* entry = row ? row->m_Playable : nullptr;
    // User-made tracks open everything up to difficulty 4, whatever the player has unlocked.
    const int limit = entry && entry->IsUgc() ? 4 : game.m_HighestUnlockedDifficulty;
    for (int i = 0; i < PlayableBase::kDifficultyCount; ++i) {
        auto item = std::make_unique<MenuItem>();
        // Without an entry the ratings read 0, but the items are still added so that positions
        // keep matching difficulties.
        const float rating = entry ? entry->GetRating(i) : 0.0f;
        item->Init(&m_DifficultyMenu, ToUpper(DifficultyName(i)) + " " + FloatText(rating), "", nullptr, nullptr);
        // Difficulty 0 stays enabled whatever the limit is. A limit of 2 disables 3 and 4.
        item->m_Disabled = i >= 1 && i > limit;
        m_DifficultyMenu.AddItem(item.get());
        // The vector takes ownership; moving the unique_ptr leaves the item at the same address,
        // so the pointer just given to the menu stays valid.
        m_DifficultyMenuItems.push_back(std::move(item));
    }
}

// Speaks the fixed introduction. The [helpbutton] marker is passed to the narrator as it stands.
void SongSelectionScreen::Announce() {
    Say("arcade.  press left and right to select a track.  press up and down to change the difficulty.  [helpbutton] "
        "for more information.");
}
