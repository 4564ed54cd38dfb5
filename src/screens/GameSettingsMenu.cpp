/*
 * A modal settings panel that works on copies of the game's values held in its rows. Open loads
 * the rows through RebuildItems, HandleInput lets the player change them, and Close writes them
 * back through ApplyToGame. Changing the game mode also writes back at once, because the mode
 * decides which rows are listed. SetUp must come first, as it creates the choices and the default
 * speed index that the conversions need.
 */
#include "screens/GameSettingsMenu.h"

#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "audio/PlayInstrument.h"
#include "campaign/MissionScreen.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "graphics/Draw2D.h"
#include "graphics/ScreenRect.h"
#include "library/SongSelectionScreen.h"
#include "screens/AccessibilityScreen.h"
#include "ui/Narrator.h"

// Held by RebuildItems while the list is emptied and refilled, and by Draw while it is shown, so a
// draw cannot meet a half-built list. It is not recursive: code that holds it must not call either
// of them.
std::mutex g_GameSettingsMenuLock;

namespace {

constexpr int kGameSettingsPadB = 3;
constexpr int kGameSettingsPadLeftShoulder = 6;
// Draw and the outside-click test both convert this rectangle with mode 2, so the area that keeps
// the menu open matches the visible panel.
constexpr ScreenRect kGameSettingsPanel{0.45f, 0.08f, 0.7f, 0.84f};

void PlayGameSettingsSound() {
    Game* game = Game::Get();
    if (game) PlayInstrument(&game->m_MenuSelectionInstrument, 0, 1.0f, 0, false);
}

// A left-button release with the pointer outside the panel.
bool ReleasedOutsidePanel(const sf::Event& event) {
    if (event.type != sf::Event::MouseButtonReleased || event.mouseButton.button != sf::Mouse::Left) return false;
    int mx = 0, my = 0;
    // With no pointer position the release counts as inside, and the menu stays open.
    if (!UIBase::GetMousePositionInWindow(mx, my)) return false;
    const ScreenRect r = MakeScreenRectFromRect(2, kGameSettingsPanel);
    const float fx = static_cast<float>(mx), fy = static_cast<float>(my);
    return !(r.x <= fx && fx <= r.x + r.w && r.y <= fy && fy <= r.y + r.h);
}

}  // namespace

GameSettingsMenu::GameSettingsMenu() : Menu(0.025f, 1) {
    m_TitleText.SetString("GAME SETTINGS");
    m_TitleText.m_Centered = true;
}

// Fills 39 choices, 10% to 200% in steps of 5, and returns the index of 100%, which is 18. The
// limit of 2.01 leaves room for the rounding error that builds up in x, so 200% is not lost.
int GameSettingsMenu::AddGameSpeedChoices(SelectionItem& item) {
    item.ClearChoices();
    int defaultIndex = 0;
    int i = 0;
    // Accumulated the way the stored speeds were made, so 100% is found by its distance.
    for (double x = 0.1; x <= 2.01; x += 0.05, ++i) {
        item.AddChoice(std::to_string(static_cast<int>(std::lround(x * 100.0))) + "%", "");
        if (std::fabs(1.0 - x) < 0.01) defaultIndex = i;
    }
    return defaultIndex;
}

// Picks the nearest step: 0.5 gives 8, 1.03 gives 18.6 and so 19, and 5.0 gives 98, which is
// clamped to 38. A speed that is not finite falls back to 18, the 100% entry.
int GameSettingsMenu::GameSpeedIndex(double speed) {
    if (!std::isfinite(speed)) return 18;
    const long index = std::lround((speed - 0.1) / 0.05);
    return static_cast<int>(std::clamp<long>(index, 0, 38));
}

// Counts from the default entry, so 100% comes out as exactly 1.0. Index 8 with default 18 gives
// -10 steps, or 0.5.
double GameSettingsMenu::GameSpeedOfIndex(int index, int defaultIndex) {
    return static_cast<double>(index - defaultIndex) * 0.05 + 1.0;
}

void GameSettingsMenu::SetUp() {
    Game* game = Game::Get();
    m_TitleText.SetFont(game ? &game->m_FontRajdhaniBold : nullptr, 0.025f, 2);
    m_TitleText.SetString("GAME SETTINGS");
    m_TitleText.m_Centered = true;

    m_GameSpeedItem.Init(this, "GAME SPEED", "", nullptr, nullptr);
    m_DefaultGameSpeedIndex = AddGameSpeedChoices(m_GameSpeedItem);

    // The only choice row here with a callback, since its value decides whether the beat rows are
    // listed. Its index is stored directly as the game mode, so the order of the choices matters.
    m_GameModeItem.Init(this, "GAME MODE", "", &GameSettingsMenu::OnGameModeChanged, this);
    m_GameModeItem.ClearChoices();
    for (const char* choice : {"VISIBLE CUES", "AUDIBLE CUES 1", "AUDIBLE CUES 2"}) m_GameModeItem.AddChoice(choice, "");
    m_GameModeItem.m_ArrowSpacing = 0.175f;

    m_Player2ModeItem.Init(this, "PLAYER 2 MODE", "", nullptr, nullptr);
    m_Player2ModeItem.ClearChoices();
    for (const char* choice : {"VISIBLE CUES", "SAME AS P1"}) m_Player2ModeItem.AddChoice(choice, "");
    m_Player2ModeItem.m_ArrowSpacing = 0.175f;

    m_BeatCountItem.Init(this, "BEAT COUNT", "", nullptr, nullptr);
    m_BeatCountItem.ClearChoices();
    for (const char* choice : {"Default", "Half", "Double"}) m_BeatCountItem.AddChoice(choice, "");
    m_BeatDelayItem.Init(this, "BEAT DELAY", "", nullptr, nullptr);
    m_BeatDelayItem.ClearChoices();
    // The stored gap is the index minus 3: "0" is kept as -3, "1" as 0 and "2" as 2. A choice
    // added at the front would shift the meaning of stored values.
    for (const char* choice : {"0", "0.5", "0.75", "1", "1.5", "2"}) m_BeatDelayItem.AddChoice(choice, "");
    m_TimingDifficultyItem.Init(this, "TIMING DIFFICULTY", "", nullptr, nullptr);
    m_TimingDifficultyItem.ClearChoices();
    for (const char* choice : {"STRICT", "MODERATE", "LOOSE"}) m_TimingDifficultyItem.AddChoice(choice, "");

    // These two join the list here; RebuildItems lays it out afresh at every opening.
    m_HelperClapItem.Init(this, "HELPER CLAP", "", false, nullptr);
    m_SimplifiedTrackItem.Init(this, "SIMPLIFIED TRACK", "", false, nullptr);

    // Only raises a flag. HandleInput acts on it after Menu::HandleInput has returned, so the menu
    // is not closed from inside its own input handling.
    m_AccessibilityCommand.InitAndAdd(this, "ACCESSIBILITY...", "", KeyBinding{},
                                      [this] { m_AccessibilityRequested = true; });

    m_BackButton.Init(ScreenRect{0.483f, 0.886f, 0.2f, 0.02f}, game ? &game->m_FontRajdhaniBold : nullptr, "BACK",
                      kGameSettingsPadB, KeyBinding{sf::Keyboard::Escape, false, false, false}, -1,
                      [this] { Close(); });
    m_BackButton.m_Parent = this;
    m_SetUpDone = true;
}

void GameSettingsMenu::RebuildItems() {
    Game& game = *Game::Get();
    std::lock_guard<std::mutex> lock(g_GameSettingsMenuLock);
    Clear();
    m_GameSpeedItem.Init(this, "GAME SPEED", "", nullptr, nullptr);
    m_GameSpeedItem.SetSelected(GameSpeedIndex(game.m_GameSpeed.load()), false);
    AddItem(&m_GameSpeedItem);
    m_GameModeItem.SetSelected(game.m_GameMode, false);
    AddItem(&m_GameModeItem);
    // The beat rows take their values even when they are not listed, because ApplyToGame writes
    // both back regardless. Setting them only when listed would let a stale row overwrite the
    // game's value.
    m_BeatCountItem.SetSelected(game.m_CnrSectionSize, false);
    if (game.m_GameMode == 1) AddItem(&m_BeatCountItem);
    m_BeatDelayItem.SetSelected(game.m_AudioCuesGap + 3, false);
    if (game.m_GameMode == 2) AddItem(&m_BeatDelayItem);
    m_TimingDifficultyItem.SetSelected(game.m_TimingDifficulty, false);
    AddItem(&m_TimingDifficultyItem);
    m_HelperClapItem.SetValue(game.m_HelperClapEnabled);
    AddItem(&m_HelperClapItem);
    m_SimplifiedTrackItem.SetValue(game.m_FlatTrackEnabled);
    AddItem(&m_SimplifiedTrackItem);
    m_Player2ModeItem.SetSelected(game.m_Player2UsesVisibleCues ? 0 : 1, false);
    AddItem(&m_Player2ModeItem);
    AddItem(&m_AccessibilityCommand);
}

// The reverse of RebuildItems, which must have loaded the rows first. Speeds are snapped to a step
// on the way: a stored 1.03 was shown as 105% and is written back as about 1.05, even if the
// player changed nothing.
void GameSettingsMenu::ApplyToGame() {
    Game& game = *Game::Get();
    RelaxedStore(game.m_GameMode, static_cast<int>(m_GameModeItem.m_SelectedIndex));
    RelaxedStore(game.m_Player2UsesVisibleCues, m_Player2ModeItem.m_SelectedIndex == 0);
    game.m_GameSpeed.store(GameSpeedOfIndex(m_GameSpeedItem.m_SelectedIndex, m_DefaultGameSpeedIndex));
    game.m_CnrSectionSize = m_BeatCountItem.m_SelectedIndex;
    game.m_AudioCuesGap = m_BeatDelayItem.m_SelectedIndex - 3;
    game.m_TimingDifficulty = m_TimingDifficultyItem.m_SelectedIndex;
    RelaxedStore(game.m_HelperClapEnabled, m_HelperClapItem.m_Value);
    RelaxedStore(game.m_FlatTrackEnabled, m_SimplifiedTrackItem.m_Value);
}

void GameSettingsMenu::OnGameModeChanged(void* context, MenuItem* item) {
    (void)item;
    auto* menu = static_cast<GameSettingsMenu*>(context);
    // Must precede the rebuild, which reads the new mode from the game. It also saves edits made
    // in the other rows, which the rebuild would otherwise reset.
    menu->ApplyToGame();
    menu->RebuildItems();
}

// The rows are loaded before the menu is marked open and before its text is narrated, so both
// drawing and speech start from the current settings.
void GameSettingsMenu::Open() {
    m_JustOpened = true;
    RebuildItems();
    SetSelected(0, false);
    SetModalFocus(this, true);
    m_IsOpen.store(true, std::memory_order_relaxed);
    // Keys of the opening frame are not the menu's: what comes after this line is.
    Logger::Get() << "game settings menu open\n";
    Narrator::Get().Narrate("game settings menu " + GetNarrationText() + " . [backbuttonterse] to go back. ", false,
                            true, false);
    PlayGameSettingsSound();
}

void GameSettingsMenu::Close() {
    m_IsOpen.store(false, std::memory_order_relaxed);
    // Comes before Announce, so the screen underneath speaks with the new settings already in
    // place.
    ApplyToGame();
    SetModalFocus(this, false);
    Game* game = Game::Get();
    if (game && game->m_CurrentScreen)
        game->m_CurrentScreen->Announce();
    else
        Narrator::Get().Interrupt();
    PlayGameSettingsSound();
}

void GameSettingsMenu::HandleInput() {
    // Swallows the first call after Open, so the key or button that opened the menu is not also
    // taken as a choice or as a closing input.
    if (m_JustOpened) {
        m_JustOpened = false;
        return;
    }
    if (!IsOpen()) return;
    Game& game = *Game::Get();
    Menu::HandleInput();
    m_BackButton.HandleInput();
    // Close applies the settings before the screen changes. The argument, 1 or 2, follows the type
    // of the current screen; on another screen, or with none, both casts give null and the menu
    // just closes. The return keeps this frame's events from closing it a second time.
    if (m_AccessibilityRequested) {
        Close();
        m_AccessibilityRequested = false;
        Screen* screen = game.m_CurrentScreen.get();
        if (dynamic_cast<SongSelectionScreen*>(screen))
            game.GoToScreen(std::make_unique<AccessibilityScreen>(1));
        else if (dynamic_cast<MissionScreen*>(screen))
            game.GoToScreen(std::make_unique<AccessibilityScreen>(2));
        PlayGameSettingsSound();
        return;
    }
    // Every closing input closes again: each applies, re-announces and sounds.
    for (const sf::Event& event : game.m_FrameEvents) {
        if (event.type == sf::Event::KeyPressed &&
            (event.key.code == sf::Keyboard::Num1 || event.key.code == sf::Keyboard::Escape ||
             event.key.code == sf::Keyboard::Tilde))
            Close();
        else if (ReleasedOutsidePanel(event))
            Close();
    }
    for (const ControllerEvent& event : game.m_FrameControllerEvents)
        if (event.released == 0 && (event.button == kGameSettingsPadB || event.button == kGameSettingsPadLeftShoulder))
            Close();
}

void GameSettingsMenu::Draw() {
    if (!IsOpen()) return;
    Game& game = *Game::Get();
    std::lock_guard<std::mutex> lock(g_GameSettingsMenuLock);
    // Dims the whole window at an alpha of 119 of 255, a little under half, before the opaque
    // panel goes on top.
    game.SetPackedColor(0, 0, 0, 119);
    DrawFilledScreenRect(game, ScreenRect{0.0f, 0.0f, 1.0f, 1.0f}, 3);
    game.SetPackedColor(0, 0, 0, 255);
    DrawFilledScreenRect(game, kGameSettingsPanel, 2);
    game.SetPackedColor(255, 255, 255, 255);
    m_TitleText.Draw(0.0f, 0.1f, 1.0f);
    DrawAt(0.312f, 0.2f);
    m_BackButton.Draw();
}
