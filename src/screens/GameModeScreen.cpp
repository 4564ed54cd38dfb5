/*
 * Offers the cue mode as a small menu and moves on to the mission screen after a timed exit. The
 * menu callbacks run from Update: choosing a mode stores it in the game and records the choice
 * time, while BACK leaves without recording anything. That time then does two jobs, stopping menu
 * input in Update and starting the slide and fade in Draw. SetUp has to fill the menu before
 * Announce can read it out.
 */
#include "screens/GameModeScreen.h"

#include <memory>

#include "audio/PlayInstrument.h"
#include "campaign/MissionScreen.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "screens/FirstRunPage.h"
#include "screens/TimingDifficultyScreen.h"
#include "ui/Narrator.h"

// The menu was given the addresses of the command members, so it is emptied under its own mutex
// before those members are destroyed.
GameModeScreen::~GameModeScreen() {
    std::lock_guard<std::recursive_mutex> lock(m_Menu.m_Mutex);
    m_Menu.Clear();
}

void GameModeScreen::SetUp() {
    Game& game = *Game::Get();
    m_TitleText.SetFont(&game.m_FontRajdhaniRegular, 0.034f, 1);
    m_TitleText.SetString("SELECT GAME MODE");
    m_NoteText.SetFont(&game.m_FontRajdhaniRegular, 0.0204f, 1);
    m_NoteText.m_Centered = true;
    m_NoteText.SetString("THIS SETTING CAN BE CHANGED AT ANY TIME IN THE OPTIONS MENU");
    {
        std::lock_guard<std::recursive_mutex> lock(m_Menu.m_Mutex);
        m_Menu.Clear();
        m_Menu.m_ArrowXOffset = 0.22f;
        m_Menu.m_ShowHelp = true;
        m_Menu.m_HelpXOffset = 0.25f;
        m_VisibleCommand.Init(&m_Menu, "VISIBLE CUES", "This is the standard mode.", &GameModeScreen::OnModeChosen,
                              this);
        m_AudibleCommand.Init(&m_Menu, "AUDIBLE CUES", "This is the blind-accessible mode.",
                              &GameModeScreen::OnModeChosen, this);
        m_AudibleCommand.m_GapAfter = true;
        m_BackCommand.Init(&m_Menu, "BACK", "", &GameModeScreen::OnBack, this);
        // This order fixes the indices: 0 visible, 1 audible, 2 back. The preselection below and
        // the test in OnModeChosen both rely on it.
        for (MenuCommand* command : {&m_VisibleCommand, &m_AudibleCommand, &m_BackCommand}) m_Menu.AddItem(command);
    }
    m_Menu.SetSelected(game.m_Narration == 1 ? 1 : 0, false);
    m_SetUpTime.store(game.GetClockMilliseconds(), std::memory_order_relaxed);
}

// Serves both mode commands and tells them apart by the selected row: row 0 stores mode 0, row 1
// stores mode 1. It does not change the screen itself; Update does so once the recorded time is
// old enough.
void GameModeScreen::OnModeChosen(void* context) {
    GameModeScreen* screen = static_cast<GameModeScreen*>(context);
    Game& game = *Game::Get();
    RelaxedStore(game.m_GameMode, screen->m_Menu.m_SelectedIndex.load() == 0 ? 0 : 1);
    screen->m_ChoiceTime.store(game.GetClockMilliseconds(), std::memory_order_relaxed);
    PlayInstrument(&game.m_ScreenEnterInstrument, 0, 1.0f, 0, false);
}

// Leaves the choice time untouched, so the page neither slides out nor fades.
void GameModeScreen::OnBack(void* context) {
    (void)context;
    Game& game = *Game::Get();
    PlayInstrument(&game.m_MenuSelectionInstrument, 0, 1.0f, 0, false);
    game.GoToScreen(std::make_unique<TimingDifficultyScreen>());
}

void GameModeScreen::Update() {
    Game& game = *Game::Get();
    const int32_t choice = m_ChoiceTime.load(std::memory_order_relaxed);
    if (choice == INT32_MAX) {
        m_Menu.HandleInput();
        return;
    }
    // Reached only after a choice. The slide-out takes 500 ms, so the page stays black for the
    // other half second.
    if (game.GetClockMilliseconds() - choice > 1000) game.GoToScreen(std::make_unique<MissionScreen>(false));
}

void GameModeScreen::Draw() {
    DrawFirstRunPage(m_TitleText, m_NoteText, 0.6f, m_Menu, m_SetUpTime.load(std::memory_order_relaxed),
                     m_ChoiceTime.load(std::memory_order_relaxed));
}

void GameModeScreen::Announce() {
    Narrator::Get().Narrate("select game mode, this can be changed at any time in options, " + m_Menu.GetNarrationText(),
                            false, true, false);
}
