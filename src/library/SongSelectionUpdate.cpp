// The arcade list's per-frame update: input to its actions in order, the actions, the race
// settings' START and the race launch, the preview and the music volumes.
#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "audio/Instrument.h"
#include "audio/PlayInstrument.h"
#include "audio/RaceSoundEffects.h"
#include "audio/SoundEffectPlayer.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "core/ProtectedObjectAccess.h"
#include "graphics/BackgroundImages.h"
#include "library/Course.h"
#include "library/SongData.h"
#include "library/SongMenuItem.h"
#include "library/SongSelectionAssets.h"
#include "library/SongSelectionScreen.h"
#include "library/SortMethod.h"
#include "library/TrackInfoTexts.h"
#include "screens/TitleScreen.h"
#include "ui/Narrator.h"
#include "ui/SongLoadingScreen.h"

namespace {

using ListRows = std::vector<std::unique_ptr<SongMenuItem>>;

// Values of Game::m_LastInputDevice as ReadFrameInput compares them; the gamepad and arcade codes
// each pick a button table of their own.
constexpr int kInputKeyboard = 0;
constexpr int kInputGamepad = 1;
constexpr int kInputArcade = 2;
// Key codes 0..88 (A .. F4) and controller buttons 0..23 are the list's.
constexpr int kLastListKey = 88;
// Buttons above this are dropped in ReadFrameInput before any table is searched, so a new table
// entry with a higher number needs this raised too.
constexpr int kLastListButton = 23;
// Voice slots: the preview is started in slot 1 and faded there, while the title music's volume is
// set in slot 2, so the two can cross-fade independently.
constexpr int kPreviewSlot = 1;
constexpr int kTitleMusicSlot = 2;

// One row of a lookup table. The key field holds an SFML key code in kListKeys and a controller
// button number in the two button tables.
struct KeyAction {
    int key;
    int action;
};

// Every key the list reacts to; Equal and Hyphen act at once instead.
constexpr KeyAction kListKeys[] = {
    {sf::Keyboard::Enter, SongSelectionScreen::Action_Confirm},
    {sf::Keyboard::Escape, SongSelectionScreen::Action_Back},
    {sf::Keyboard::BackSpace, SongSelectionScreen::Action_Back},
    {sf::Keyboard::Tab, SongSelectionScreen::Action_ChangeSort},
    {sf::Keyboard::W, SongSelectionScreen::Action_EasierDifficulty},
    {sf::Keyboard::Up, SongSelectionScreen::Action_EasierDifficulty},
    {sf::Keyboard::S, SongSelectionScreen::Action_HarderDifficulty},
    {sf::Keyboard::Down, SongSelectionScreen::Action_HarderDifficulty},
    {sf::Keyboard::A, SongSelectionScreen::Action_NextEntry},
    {sf::Keyboard::Left, SongSelectionScreen::Action_NextEntry},
    {sf::Keyboard::D, SongSelectionScreen::Action_PreviousEntry},
    {sf::Keyboard::Right, SongSelectionScreen::Action_PreviousEntry},
    {sf::Keyboard::F4, SongSelectionScreen::Action_OpenArtistWebsite},
    {sf::Keyboard::Space, SongSelectionScreen::Action_OpenUpgrades},
    {sf::Keyboard::F2, SongSelectionScreen::Action_ToggleTrackEditorMenu},
    {sf::Keyboard::F3, SongSelectionScreen::Action_Nothing},
    {sf::Keyboard::F1, SongSelectionScreen::Action_NarrateHelp},
    {sf::Keyboard::Num1, SongSelectionScreen::Action_OpenGameSettings},
    {sf::Keyboard::Tilde, SongSelectionScreen::Action_OpenGameSettings},
};

// Buttons of the gamepad and of the arcade controller, over the common ones.
constexpr KeyAction kGamepadButtons[] = {
    {0, SongSelectionScreen::Action_ToggleTrackEditorMenu}, {1, SongSelectionScreen::Action_TogglePlayerTwo},
    {4, SongSelectionScreen::Action_Nothing},               {5, SongSelectionScreen::Action_OpenUpgrades},
    {6, SongSelectionScreen::Action_OpenGameSettings},      {7, SongSelectionScreen::Action_ChangeSort},
    {22, SongSelectionScreen::Action_OpenArtistWebsite},    {23, SongSelectionScreen::Action_NarrateHelp},
};
// A button absent from this table keeps its common action. Button 9 is in both: here it changes
// the sort order instead of raising the difficulty.
constexpr KeyAction kArcadeButtons[] = {
    {6, SongSelectionScreen::Action_OpenGameSettings}, {7, SongSelectionScreen::Action_Nothing},
    {9, SongSelectionScreen::Action_ChangeSort},       {12, SongSelectionScreen::Action_OpenUpgrades},
    {13, SongSelectionScreen::Action_NarrateHelp},
};

// Scans the table from the top and returns the first match, or Action_None when the code isn't
// listed. Action_Nothing is a real match: it replaces a common action and is queued, and
// PerformAction then ignores it.
template <size_t N>
int LookUpAction(const KeyAction (&table)[N], int code) {
    for (const KeyAction& entry : table)
        if (entry.key == code) return entry.action;
    return SongSelectionScreen::Action_None;
}

// The common buttons; the acting player is player 2 on player 2's controller.
int CommonButtonAction(int button, bool playerTwosPad) {
    // Only Back depends on whose pad it is: player 2's button 3 gives no action, so player 2 can't
    // leave the screen. The paired cases let two buttons share one direction.
    switch (button) {
        case 2: return SongSelectionScreen::Action_Confirm;
        case 3: return playerTwosPad ? SongSelectionScreen::Action_None : SongSelectionScreen::Action_Back;
        case 8:
        case 14: return SongSelectionScreen::Action_EasierDifficulty;
        case 9:
        case 15: return SongSelectionScreen::Action_HarderDifficulty;
        case 10:
        case 16: return SongSelectionScreen::Action_NextEntry;
        case 11:
        case 17: return SongSelectionScreen::Action_PreviousEntry;
        default: return SongSelectionScreen::Action_None;
    }
}

int ListRowCount(const ListRows& rows) { return static_cast<int>(rows.size()); }

// Difficulties 3 and 4 sit in one group of the Difficulty order.
int DifficultyGroup(int difficulty) { return difficulty == 4 ? 3 : difficulty; }

int32_t ClockNow() { return Game::Get()->GetClockMilliseconds(); }

void SayInterrupting(const std::string& text) { Narrator::Get().Narrate(text, false, true, false); }

// Takes the address of an instrument pointer, so callers pass either a Game member's address or,
// as StartRace does, that of a local they have already checked.
void PlayInterfaceSound(Instrument* const* instrument) { PlayInstrument(instrument, 0, 1.0f, 0, false); }

// The interface instrument loaded from that file ("SongChosen" has no slot of its own).
Instrument* InterfaceInstrumentByFile(const Game& game, const std::string& file) {
    // Matches the sample file name exactly and skips empty slots. The pointer returned is still
    // owned by the game's list; null means no such instrument is loaded, and StartRace then stays
    // silent.
    for (const auto& instrument : game.m_InterfaceInstruments)
        if (instrument && instrument->m_SampleFile == file) return instrument.get();
    return nullptr;
}

}  // namespace

void SongSelectionScreen::PlayRefusal() {
    if (Game* game = Game::Get()) game->PlayHyperEndSound();
}

// Builds the three race settings from the saved values and puts them in the race menu. Choices are
// cleared before they are added, so running it again doesn't double them.
void SongSelectionScreen::SetUpRaceItems() {
    Game& game = *Game::Get();
    m_ModeItem.Init(&m_RaceMenu, "MODE", "", nullptr, this);
    m_ModeItem.ClearChoices();
    m_ModeItem.AddChoice("SPEED", "");
    m_ModeItem.AddChoice("SCORE", "");
    // Type 1 is SCORE, the second choice, as StartRace saves it. StartRace saves 2 for SPEED,
    // which needs no selection here.
    if (game.m_SavedRaceType == 1) m_ModeItem.SetSelected(1, false);

    m_RivalsItem.Init(&m_RaceMenu, "RIVALS", "THE NUMBER OF CPU RIVALS", 5, 0, 10, nullptr, this);
    m_RivalsItem.m_Step = 1;
    m_RivalsItem.SetValue(game.m_SavedNumRivals);

    static const char* const kRivalDifficulties[8] = {"1. NOVICE", "2. JUNIOR", "3. ADEPT", "4. MAVEN",
                                                      "5. EXPERT", "6. DIVA",   "7. QUEEN", "8.GODDESS"};
    m_RivalDifficultyItem.Init(&m_RaceMenu, "RIVAL DIFFICULTY", "", nullptr, this);
    m_RivalDifficultyItem.ClearChoices();
    // The first two difficulties are offered regardless of progress, the others up to the highest
    // unlocked: with 4 unlocked the list ends at "5. EXPERT". No number is skipped, so a choice's
    // index is its difficulty, and StartRace stores the index directly.
    for (int k = 0; k < 8; ++k)
        if (k < 2 || game.m_HighestUnlockedRivalDifficulty >= k) m_RivalDifficultyItem.AddChoice(kRivalDifficulties[k], "");
    m_RivalDifficultyItem.SetSelected(game.m_SavedRivalDifficulty, false);

    // The items are swapped under the menu's own lock, so a thread that takes the same lock can't
    // see the menu half filled.
    std::lock_guard<std::recursive_mutex> lock(m_RaceMenu.m_Mutex);
    m_RaceMenu.Clear();
    m_RaceMenu.AddItem(&m_ModeItem);
    m_RaceMenu.AddItem(&m_RivalsItem);
    m_RaceMenu.AddItem(&m_RivalDifficultyItem);
}

// SPEED (index 0) allows rivals, and their difficulty matters only when there is at least one.
// SCORE disables both items but leaves their values alone.
void SongSelectionScreen::ApplyRaceItemRules() {
    if (m_ModeItem.m_SelectedIndex == 0) {
        m_RivalsItem.m_Disabled = false;
        m_RivalDifficultyItem.m_Disabled = m_RivalsItem.m_Value == 0;
    } else {
        m_RivalsItem.m_Disabled = true;
        m_RivalDifficultyItem.m_Disabled = true;
    }
}

// Takes the list lock itself. RequestPreview calls it with that lock already held, which works
// because the mutex is recursive.
SongData* SongSelectionScreen::PreviewSong() const {
    ProtectedObjectAccess<ListRows> rows(g_SongMenuItemsMutex, g_SongMenuItems);
    SongMenuItem* row = SelectedSongMenuItem();
    if (!row || !row->m_Playable) return nullptr;
    if (auto* song = dynamic_cast<SongData*>(row->m_Playable)) return song;
    if (auto* course = dynamic_cast<Course*>(row->m_Playable))
        if (!course->m_Songs.empty()) return course->m_Songs.back().first;
    // Reached for a course without songs and for a playable that is neither song nor course;
    // callers treat null as having no preview.
    return nullptr;
}

// Looking at the first upgrade panel is enough because the panels open together and Update closes
// both when one closes. The track editor menu isn't tested, which is what lets its own toggle
// action close it again.
bool SongSelectionScreen::OverlaysClosed() const {
    return !m_RaceMenuOpen.load() && !m_LoadoutPanels[0].IsOpen() && !RaceStarting() && !m_GameSettingsMenu.IsOpen();
}

void SongSelectionScreen::Update() {
    Game& game = *Game::Get();

    // 1. Two players' upgrade panels open and close together.
    const bool panelOpen[2] = {m_LoadoutPanels[0].IsOpen(), m_LoadoutPanels[1].IsOpen()};
    // Taken from the state before the closing below, so in the frame where the panels close, the
    // sort button and difficulty tabs stay disabled until the next update.
    const bool anyPanelOpen = panelOpen[0] || panelOpen[1];
    if (game.m_NumPlayers == 2 && panelOpen[0] != panelOpen[1])
        for (LoadoutUI& panel : m_LoadoutPanels) panel.Close();

    // 2. The widgets that are always there.
    m_SortButton.m_Enabled = !anyPanelOpen;
    // Tabs above the highest unlocked difficulty stay disabled: with 2 unlocked, tabs 0, 1 and 2
    // react and 3 and 4 don't.
    for (int i = 0; i < 5; ++i)
        m_DifficultyTabButtons[i].m_Enabled = !anyPanelOpen && i <= game.m_HighestUnlockedDifficulty;
    // These widgets run before the pending action is collected, so a click whose callback sets
    // m_PendingAction is performed in this same update.
    m_SortButton.HandleInput();
    for (InvisibleUIButton& tab : m_DifficultyTabButtons) tab.HandleInput();
    m_CornerButtons.HandleInput();
    m_ArtistWebsiteButton.HandleInput();
    m_GameSettingsButton.HandleInput();

    // 3. Held sticks and D-pad directions repeat.
    for (KeyRepeater& repeater : m_ControllerRepeaters) repeater.Update(game.m_FrameControllerEvents);

    // 4.-6. Every action of the frame, in order: a long frame merges no presses.
    m_FrameActions.clear();
    // A clicked action goes ahead of the frame's keys and counts as player 1's. There is one
    // pending slot, so a later callback overwrites an earlier one; it is emptied at once so that a
    // click acts only once.
    if (m_PendingAction != Action_None) m_FrameActions.push_back({m_PendingAction, 0, 0, false, m_MoveSteps});
    m_PendingAction = Action_None;
    bool restartPreview = false;
    ReadFrameInput(m_FrameActions, restartPreview);

    // 7.-8.
    for (const FrameAction& chosen : m_FrameActions)
        if (PerformAction(chosen)) return;
    // When either call reports that another screen took over, the update ends here: the remaining
    // actions are dropped and no preview is started for a screen being left.
    if (LaunchRaceWhenDue()) return;

    // 9.-10.
    RequestPreview(restartPreview);
    // Runs after RequestPreview so that a preview started in this frame is faded from its new
    // start time, not from the previous one's.
    UpdateVoiceVolumes();

    // 11.
    {
        // Evaluated after the actions, so the button follows the entry selected at the end of the
        // frame. The inner scope releases the list lock before the remaining widgets run their
        // callbacks.
        ProtectedObjectAccess<ListRows> rows(g_SongMenuItemsMutex, g_SongMenuItems);
        SongMenuItem* row = SelectedSongMenuItem();
        m_ArtistWebsiteButton.m_Enabled = row && !GetArtistWebsite(row->m_Playable).empty();
    }

    // 12.
    m_PreviewPlayer.Update();
    // These come after the actions were performed, so a pending action set by one of their
    // callbacks waits for the next update.
    for (InvisibleUIButton& card : m_CardButtons) card.HandleInput();
    m_SelectedCardButton.HandleInput();
    m_TextPrompt.HandleInput();
    m_GameSettingsMenu.HandleInput();
    m_SearchBox.HandleInput();
}

// Turns the frame's events into actions, keyboard first and then controllers, keeping the order
// within each. Keys act for player 1; a controller press carries its pad, which TogglePlayerTwo
// needs.
void SongSelectionScreen::ReadFrameInput(std::vector<FrameAction>& actions, bool& restartPreview) {
    Game& game = *Game::Get();
    const int device = game.m_LastInputDevice.load(std::memory_order_relaxed);
    for (const sf::Event& event : game.m_FrameEvents) {
        if (event.type != sf::Event::KeyPressed) continue;
        const int key = event.key.code;
        // SFML reports a key it can't identify as -1, which this range check also drops.
        if (key < 0 || key > kLastListKey) continue;
        // The volume keys never become actions. Each press moves the volume by 0.02, and the
        // preview restarts only if a song was there to change, so on a course they do nothing.
        if (key == sf::Keyboard::Equal || key == sf::Keyboard::Hyphen) {
            if (ChangePreviewVolume(key == sf::Keyboard::Equal ? 0.02f : -0.02f)) restartPreview = true;
            continue;
        }
        const int found = LookUpAction(kListKeys, key);
        if (found == Action_None) continue;
        if (device != kInputKeyboard) g_InfoTextsRefresh.store(true);
        // Ctrl as it was held with this key (Ctrl+Tab sorts backwards).
        actions.push_back({found, 0, 0, event.key.control});
    }
    for (const ControllerEvent& event : game.m_FrameControllerEvents) {
        // Only presses count; the release of a button is ignored.
        if (event.released != 0 || event.button < 0 || event.button > kLastListButton) continue;
        const bool playerTwosPad = game.IsPlayerTwoDevice(event.pad);
        if (event.button == 3 && device != kInputGamepad) g_InfoTextsRefresh.store(true);
        int found = CommonButtonAction(event.button, playerTwosPad);
        // The player comes from the common table alone. A button found only in a device table,
        // such as the gamepad's 7 for the sort order, acts as player 1 even on player 2's pad.
        const int player = found != Action_None && playerTwosPad ? 1 : 0;
        int own = Action_None;
        if (device == kInputGamepad) own = LookUpAction(kGamepadButtons, event.button);
        if (device == kInputArcade) own = LookUpAction(kArcadeButtons, event.button);
        // The device's own table wins over the common meaning of the same button.
        if (own != Action_None) found = own;
        if (found == Action_None) continue;
        actions.push_back({found, player, event.pad, false});
    }
}

// Works on songs only: a course, or no selection, returns false and the caller doesn't restart the
// preview. The new value is kept in the song object, where RequestPreview and UpdateVoiceVolumes
// read it.
bool SongSelectionScreen::ChangePreviewVolume(float delta) {
    ProtectedObjectAccess<ListRows> rows(g_SongMenuItemsMutex, g_SongMenuItems);
    SongMenuItem* row = SelectedSongMenuItem();
    auto* song = row ? dynamic_cast<SongData*>(row->m_Playable) : nullptr;
    if (!song) return false;
    // Below 0 the preview would play inverted, and nothing above full volume is louder.
    song->m_PreviewVolume = std::clamp(song->m_PreviewVolume + delta, 0.0f, 1.0f);
    GetScreenChannel() << "preview vol: " << song->m_PreviewVolume << "\n";
    return true;
}

// Performs one action and returns true only when Back has switched to the title screen; Update
// must then stop. Each case decides for itself whether it is blocked during the race countdown or
// by an open overlay.
bool SongSelectionScreen::PerformAction(const FrameAction& chosen) {
    Game& game = *Game::Get();
    const int action = chosen.action;
    const int player = chosen.player;
    const int pad = chosen.pad;
    switch (action) {
        case Action_NextEntry:
        case Action_PreviousEntry:
            // MoveEntries reads its step count from this member. It goes back to 1 afterwards even
            // if the move was blocked, so a long wheel move doesn't carry over to the next key
            // press.
            m_MoveSteps = chosen.moveSteps;
            if (!RaceStarting()) MoveEntries(action == Action_NextEntry, player);
            m_MoveSteps = 1;
            return false;
        case Action_EasierDifficulty:
        case Action_HarderDifficulty:
            if (!RaceStarting()) ChangeDifficulty(action == Action_HarderDifficulty, player);
            return false;
        case Action_Confirm:
            if (!RaceStarting()) Confirm();
            return false;
        case Action_Back:
            if (player != 0 || RaceStarting()) return false;
            game.StopTitleMusic();
            game.GoToScreen(std::make_unique<TitleScreen>());
            return true;
        case Action_ChangeSort: ChangeSort(chosen.ctrl); return false;
        case Action_OpenArtistWebsite: {
            if (RaceStarting()) return false;
            std::string address;
            {
                // The address is copied under the list lock and used after it is released, so the
                // sound and the dialog don't run while the list is held.
                ProtectedObjectAccess<ListRows> rows(g_SongMenuItemsMutex, g_SongMenuItems);
                SongMenuItem* row = SelectedSongMenuItem();
                if (!row) return false;
                address = GetArtistWebsite(row->m_Playable);
            }
            if (address.empty()) return false;
            PlayInterfaceSound(&game.m_MenuSelectionInstrument);
            m_WebPageDialog.Open(address, std::nullopt);
            return false;
        }
        case Action_TogglePlayerTwo:
            if (OverlaysClosed()) TogglePlayerTwo(pad);
            return false;
        case Action_OpenUpgrades:
            if (RaceStarting() || !game.IsShopAvailable()) return false;
            // Opens one panel per player in the same frame; with two players, a single open panel
            // would be closed again by the next update.
            for (int p = 0; p < game.m_NumPlayers && p < 2; ++p) m_LoadoutPanels[p].Open();
            return false;
        case Action_ToggleTrackEditorMenu:
            if (OverlaysClosed()) ToggleTrackEditorMenu();
            return false;
        case Action_NarrateHelp: NarrateHelp(); return false;
        case Action_OpenGameSettings:
            if (OverlaysClosed()) m_GameSettingsMenu.Open();
            return false;
        default: return false;
    }
}

// Steps through the rows one at a time. The Difficulty order stops at its ends and the others
// wrap: from row 8 of 10, three steps forward end on row 9 in the Difficulty order and on row 1
// (9, 0, 1) otherwise.
void SongSelectionScreen::MoveEntries(bool forward, int player) {
    Game& game = *Game::Get();
    ProtectedObjectAccess<ListRows> rows(g_SongMenuItemsMutex, g_SongMenuItems);
    const int count = ListRowCount(*rows);
    SongMenuItem* old = SelectedSongMenuItem();
    if (!old) return;
    const bool difficultySort = game.m_SortMethod == SortMethod_Difficulty;
    const int edge = forward ? count - 1 : 0;
    // Already at the end in that direction: leaves before OnListMoved, so the push has no effect
    // on the selection.
    if (difficultySort && g_SelectedItemIndex == edge) {
        m_MoveSteps = 1;
        return;
    }
    // Read before the index changes, because the group comparison below needs the difficulty of
    // the row being left.
    const int oldDifficulty = old->m_Difficulty;
    int index = g_SelectedItemIndex;
    for (int step = 0; step < m_MoveSteps; ++step) {
        index += forward ? 1 : -1;
        if (index >= count || index < 0) {
            if (difficultySort) {
                index = edge;
                break;
            }
            index = forward ? 0 : count - 1;
        }
    }
    g_SelectedItemIndex = index;
    m_MoveSteps = 1;
    SongMenuItem* now = (*rows)[static_cast<size_t>(index)].get();
    // Courses keep the difficulties when reached backwards.
    const bool limits = now->m_Playable && (forward || dynamic_cast<SongData*>(now->m_Playable));
    // Lowers any car above what the new entry allows and never raises one. With 2 unlocked, a car
    // at 4 drops to 2 when moving on to a regular song, while user content allows up to 4.
    if (limits) {
        const int limit = now->m_Playable->IsUgc() ? 4 : game.m_HighestUnlockedDifficulty;
        for (Car& car : game.m_PlayerCars)
            if (car.m_RigLevel > limit) RelaxedStore(car.m_RigLevel, static_cast<int32_t>(limit));
    }
    // Moving between difficulties 3 and 4 isn't a group change; from 2 to 3 is.
    const bool groupChanged = DifficultyGroup(oldDifficulty) != DifficultyGroup(now->m_Difficulty);
    OnListMoved(forward ? -1.0f : 1.0f, groupChanged, player);
}

void SongSelectionScreen::ChangeDifficulty(bool harder, int player) {
    Game& game = *Game::Get();
    const PlayableBase* entry = nullptr;
    int difficulty = 0;
    {
        ProtectedObjectAccess<ListRows> rows(g_SongMenuItemsMutex, g_SongMenuItems);
        SongMenuItem* row = SelectedSongMenuItem();
        if (!row || !row->m_Playable) return;
        // Player 1's change can make OnDifficultyChanged rebuild the rows, so the playable, not
        // the row, is what gets carried out of the locked block.
        entry = row->m_Playable;
        if (dynamic_cast<const Course*>(entry) && !entry->HasSelectableDifficulty()) {
            PlayRefusal();
            return;
        }
        int& chosen = PlayerDifficulty(player);
        // The value stays within 0 to 4, so a push at either end leaves it unchanged but still
        // plays the cursor sound. Unlocking isn't checked here; Confirm does that before opening
        // the race settings.
        RelaxedStore(chosen, std::clamp(chosen + (harder ? 1 : -1), 0, 4));
        difficulty = chosen;
    }
    if (player == 0) OnDifficultyChanged(difficulty);
    PlayInterfaceSound(&game.m_CursorMoveInstrument);
    if (harder)
        BackgroundImages::Instance().Request(entry);
    else
        ShowSelection(false);
}

// Opens the race settings for the selected entry; it doesn't start the race itself. The entry has
// to pass the checks in the locked block first, and the settings' START leads on to StartRace.
void SongSelectionScreen::Confirm() {
    Game& game = *Game::Get();
    {
        ProtectedObjectAccess<ListRows> rows(g_SongMenuItemsMutex, g_SongMenuItems);
        SongMenuItem* row = SelectedSongMenuItem();
        if (!row || !row->m_Playable) return;
        const PlayableBase* entry = row->m_Playable;
        if (entry->IsLocked()) {
            PlayRefusal();
            return;
        }
        // The unlock limit applies to each taking-part player's car, but not to user content or to
        // entries whose difficulty can't be chosen.
        if (!entry->IsUgc() && entry->HasSelectableDifficulty())
            for (int p = 0; p < game.m_NumPlayers && p < 2; ++p)
                if (game.m_PlayerCars[p].m_RigLevel > game.m_HighestUnlockedDifficulty) {
                    PlayRefusal();
                    return;
                }
        const auto* song = dynamic_cast<const SongData*>(entry);
        // A regular song whose row has a rating of exactly 0 is ignored without the refusal sound;
        // user tracks are let through.
        if (row->m_Rating == 0.0f && song && !song->IsUserTrack()) return;
    }
    if (game.m_NumPlayers == 2) {
        // Two players race each other without CPU rivals, so the count is set to 0 and both rival
        // items are locked.
        m_RivalsItem.SetValue(0);
        m_RivalsItem.m_Disabled = true;
        m_RivalDifficultyItem.m_Disabled = true;
    } else {
        m_RivalsItem.m_Disabled = false;
        m_RivalDifficultyItem.m_Disabled = false;
    }
    // The same coding as in StartRace: race mode 1 is SCORE, and anything else shows SPEED.
    m_ModeItem.SetSelected(game.m_RaceMode == 1 ? 1 : 0, false);
    m_RaceMenuOpenTime = ClockNow();
    m_RaceMenuOpen = true;
    // Cleared before the menu gets the focus, so that a press left from its last use can't start
    // the race or close the menu at once.
    m_RaceMenu.m_StartPressed = false;
    m_RaceMenu.m_BackPressed = false;
    SetModalFocus(&m_RaceMenu, true);
    SayInterrupting("race options. press [confirmbutton] to start or [backbutton] to go back. " +
                    m_RaceMenu.GetNarrationText());
}

// With one player, the pad that pressed joins as player 2. With two, only player 2's own pad can
// quit; a press on another pad does nothing.
void SongSelectionScreen::TogglePlayerTwo(int pad) {
    Game& game = *Game::Get();
    if (game.m_NumPlayers == 1) {
        RelaxedStore(game.m_NumPlayers, int32_t{2});
        game.m_SecondPlayerDeviceIndex = pad;
        PlayInterfaceSound(&game.m_UnlockInstrument);
        SayInterrupting("player 2 joined. ");
    } else if (game.IsPlayerTwoDevice(pad)) {
        RelaxedStore(game.m_NumPlayers, int32_t{1});
        PlayInterfaceSound(&game.m_MenuSelectionInstrument);
        SayInterrupting("player 2 quit. ");
    }
}

void SongSelectionScreen::ToggleTrackEditorMenu() {
    const bool open = !m_TrackEditorMenuOpen.load(std::memory_order_relaxed);
    m_TrackEditorMenuOpen.store(open, std::memory_order_relaxed);
    if (open) {
        // On opening, the cursor goes to the first item that can be selected; if there is none,
        // the selection stays as it was.
        for (size_t i = 0; i < m_UGCMenu.m_Items.size(); ++i)
            if (m_UGCMenu.IsSelectable(m_UGCMenu.m_Items[i])) {
                m_UGCMenu.SetSelected(static_cast<int>(i), false);
                break;
            }
    }
    SetModalFocus(&m_UGCMenu, open);
    SayInterrupting("editor menu. " + m_UGCMenu.GetNarrationText());
}

// Stores the settings and starts the countdown; LaunchRaceWhenDue makes the actual switch. The
// list lock is held throughout, so the selected row can't change meanwhile.
void SongSelectionScreen::StartRace() {
    Game& game = *Game::Get();
    ProtectedObjectAccess<ListRows> rows(g_SongMenuItemsMutex, g_SongMenuItems);
    game.PlayAnnouncerEventForced("TrackSelected", 0.0f);
    game.StopTitleMusic();
    m_PreviewPlayer.Stop();
    // From here RaceStarting() is true, which blocks moving, confirming and going back, so the
    // selection is still the same when the race launches.
    m_RaceStartTime = ClockNow();
    m_DifficultyMenu.TouchSelectionTime();

    SongMenuItem* row = SelectedSongMenuItem();
    const auto* course = row ? dynamic_cast<const Course*>(row->m_Playable) : nullptr;
    if (course && course->m_Ranking) {
        // The lock covers both the lookup and the playing of the effect. A ranking course whose
        // effect isn't found plays nothing; the other sound is for all other entries.
        std::lock_guard<std::mutex> lock(game.m_RaceSoundEffectsLock);
        SoundEffect* effect = game.m_RaceSoundEffects ? game.m_RaceSoundEffects->Find("CourseStart") : nullptr;
        if (effect) SoundEffectPlayer::Get().PlayEffect(effect, -1, 1.0f, 0, 1.0f, 0.0f);
    } else if (Instrument* chosen = InterfaceInstrumentByFile(game, "sfxUiSongChosen.wav")) {
        PlayInterfaceSound(&chosen);
    }

    SetModalFocus(&m_RaceMenu, false);
    m_RaceMenuOpen = false;
    const int32_t mode = m_ModeItem.m_SelectedIndex == 1 ? 1 : 2;
    game.m_RaceMode = mode;
    game.m_SavedRaceType = mode;
    game.m_SavedNumRivals = m_RivalsItem.m_Value;
    // The rival count used for the race is forced to 0 with two players, whatever the item holds.
    game.m_ArcadeRivalCount = game.m_NumPlayers == 1 ? m_RivalsItem.m_Value : 0;
    game.m_SavedRivalDifficulty = m_RivalDifficultyItem.m_SelectedIndex;
    // The race's rivals race at the chosen difficulty.
    game.m_ArcadeRivalDifficulty = m_RivalDifficultyItem.m_SelectedIndex;
    if (int32_t* tier = game.CurrentRigTier()) *tier = 4;
}

bool SongSelectionScreen::LaunchRaceWhenDue() {
    Game& game = *Game::Get();
    // Waits until more than 1100 ms have passed: at exactly 1100 it still returns false, at 1101
    // it goes on. The launched flag keeps later updates from creating a second loading screen.
    if (m_RaceLaunched.load() || !RaceStarting() || ClockNow() - m_RaceStartTime.load() <= kRaceLaunchDelayMs)
        return false;
    m_RaceLaunched = true;
    game.m_RaceMode = m_ModeItem.m_SelectedIndex != 0 ? 1 : 2;
    {
        // The list's drawing reads the difficulties under the list lock.
        std::lock_guard<std::recursive_mutex> lock(g_SongMenuItemsMutex);
        // Under this condition player 2 gets player 1's level, replacing whatever was chosen for
        // that car.
        if (game.m_GameMode != 0 && !game.m_Player2UsesVisibleCues)
            RelaxedStore(game.m_PlayerCars[1].m_RigLevel, game.m_PlayerCars[0].m_RigLevel);
    }
    game.SetCurrentMission(nullptr);
    SongData* song = nullptr;
    Course* course = nullptr;
    int32_t difficulty = 0;
    {
        ProtectedObjectAccess<ListRows> rows(g_SongMenuItemsMutex, g_SongMenuItems);
        difficulty = game.m_PlayerCars[0].m_RigLevel;
        // The casts fill at most the one that fits the row's type, so a song entry passes a null
        // course and a course entry a null song. The screen switch happens after the lock is
        // released.
        if (SongMenuItem* row = SelectedSongMenuItem()) {
            song = dynamic_cast<SongData*>(row->m_Playable);
            course = dynamic_cast<Course*>(row->m_Playable);
        }
    }
    game.GoToScreen(std::make_unique<SongLoadingScreen>(song, course, difficulty, 0));
    return true;
}

void SongSelectionScreen::RequestPreview(bool restart) {
    ProtectedObjectAccess<ListRows> rows(g_SongMenuItemsMutex, g_SongMenuItems);
    SongData* song = PreviewSong();
    if (!song) return;
    const int32_t now = ClockNow();
    // A preview starts only once the list has rested for more than 100 ms on a song other than the
    // last one requested, so fast scrolling doesn't start one per row. A restart skips both
    // conditions.
    if (!restart && (now - m_LastMoveTime.load() <= 100 || song == g_LastPreviewedSong.load())) return;
    // Recorded before playing, so a preview that doesn't play isn't requested again every frame.
    g_LastPreviewedSong = song;
    // The folder as the song's other files are read: an expansion song's below
    // its pack's folder or archive, a base song's below Songs\ whatever pack
    // name the pack table gives it.
    bool userTrack = false;
    const std::string path = song->GetFolderPath(&userTrack, false) + "\\preview.wav";
    // The added 0.05 must match the one in UpdateVoiceVolumes, or the volume would jump at its
    // next call.
    m_PreviewPlayer.Play(path, kPreviewSlot, song->m_PreviewVolume + 0.05f, -1, userTrack);
    m_PreviewStartTime = now;
}

void SongSelectionScreen::UpdateVoiceVolumes() {
    Game& game = *Game::Get();
    const SongData* song = PreviewSong();
    if (song && m_PreviewPlayer.IsPlaying()) {
        const float v = song->m_PreviewVolume + 0.05f;
        const float t = static_cast<float>(ClockNow() - m_PreviewStartTime.load()) / 1000.0f;
        // The preview fades out from 25 to 30 s and the title music fades in from 28 to 38 s. With
        // a song volume of 0.5, v is 0.55: at 27 s the preview plays at 0.33 and the music at 0;
        // at 30 s the preview is at 0 and the music at 0.119.
        game.SetVoiceVolume(kPreviewSlot, v * (1.0f - std::clamp((t - 25.0f) / 5.0f, 0.0f, 1.0f)));
        game.SetVoiceVolume(kTitleMusicSlot, 0.595f * std::clamp((t - 28.0f) / 10.0f, 0.0f, 1.0f));
    } else {
        // With no preview playing, the title music goes straight to this level without a fade.
        game.SetVoiceVolume(kTitleMusicSlot, 0.85f);
    }
}
