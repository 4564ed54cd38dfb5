/*
 * Offers three mission difficulties and a way back to the title, then moves on by itself once one
 * is picked. SetUp fills the menu and selects the row matching the current campaign's stored
 * difficulty. A choice stores two difficulty values and a time stamp; from then on Update stops
 * feeding input to the menu and waits out the delay before it changes screen. Draw reads the same
 * stamp, so the page can react to the choice meanwhile.
 */
#include "screens/TimingDifficultyScreen.h"

#include <memory>
#include <string>

#include "audio/PlayInstrument.h"
#include "campaign/MissionScreen.h"
#include "core/RelaxedAccess.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "screens/FirstRunPage.h"
#include "screens/GameModeScreen.h"
#include "screens/TitleScreen.h"
#include "ui/Narrator.h"

// The menu holds pointers to the command members, so it is emptied under its own lock before they
// are destroyed.
TimingDifficultyScreen::~TimingDifficultyScreen() {
    std::lock_guard<std::recursive_mutex> lock(m_Menu.m_Mutex);
    m_Menu.Clear();
}

void TimingDifficultyScreen::SetUp() {
    Game& game = *Game::Get();
    m_TitleText.SetFont(&game.m_FontRajdhaniRegular, 0.034f, 1);
    m_TitleText.SetString("SELECT MISSION DIFFICULTY");
    m_NoteText.SetFont(&game.m_FontRajdhaniRegular, 0.0204f, 1);
    m_NoteText.m_Centered = true;
    m_NoteText.SetString("THIS SETTING CAN BE CHANGED AT ANY TIME");
    {
        std::lock_guard<std::recursive_mutex> lock(m_Menu.m_Mutex);
        m_Menu.Clear();
        m_Menu.m_ArrowXOffset = 0.22f;
        m_Menu.m_ShowHelp = true;
        m_Menu.m_HelpXOffset = 0.2f;
        m_StandardCommand.Init(&m_Menu, "STANDARD", "For players that are new to rhythm games.",
                               &TimingDifficultyScreen::OnDifficultyChosen, this);
        m_ChallengeCommand.Init(&m_Menu, "CHALLENGE", "For players that play a lot of rhythm games.",
                                &TimingDifficultyScreen::OnDifficultyChosen, this);
        m_UltraCommand.Init(&m_Menu, "ULTRA", "For rhythm game experts.", &TimingDifficultyScreen::OnDifficultyChosen,
                            this);
        m_UltraCommand.m_GapAfter = true;
        m_BackCommand.Init(&m_Menu, "BACK", "", &TimingDifficultyScreen::OnBack, this);
        // The order matters: OnDifficultyChosen and the preselection in SetUp both treat the row
        // index as difficulty minus one, with BACK last at index 3.
        for (MenuCommand* command : {&m_StandardCommand, &m_ChallengeCommand, &m_UltraCommand, &m_BackCommand})
            m_Menu.AddItem(command);
    }
    int selected = 0;
    const int32_t* difficulty = game.CurrentMissionDifficulty();
    // A null pointer is tested before the value is read. A stored 3 selects row 2, ULTRA; 0 or 4
    // falls through to row 0.
    if (difficulty && *difficulty >= 1 && *difficulty <= 3) {
        selected = *difficulty - 1;
    } else {
        // A hand-edited progress file: never an index outside the menu.
        Logger::Get() << "TimingDifficultyScreen: mission difficulty "
                      << (difficulty ? std::to_string(*difficulty) : std::string("(no campaign)"))
                      << " is not 1..3, STANDARD selected\n";
    }
    m_Menu.SetSelected(selected, false);
    m_SetUpTime.store(game.GetClockMilliseconds(), std::memory_order_relaxed);
}

void TimingDifficultyScreen::OnDifficultyChosen(void* context) {
    TimingDifficultyScreen* screen = static_cast<TimingDifficultyScreen*>(context);
    Game& game = *Game::Get();
    const int index = screen->m_Menu.m_SelectedIndex.load();
    // Index 3 is BACK, which has its own callback; the range check keeps it from being stored as a
    // difficulty.
    if (index < 0 || index > 2) return;
    // STANDARD is LOOSE, CHALLENGE MODERATE, ULTRA STRICT.
    if (int32_t* difficulty = game.CurrentMissionDifficulty()) RelaxedStore(*difficulty, static_cast<int32_t>(index + 1));
    // The two scales run in opposite directions: row 0 stores mission difficulty 1 and timing
    // difficulty 2, row 2 stores 3 and 0. The timing value is set even without a campaign.
    game.m_TimingDifficulty = 2 - index;
    screen->m_ChoiceTime.store(game.GetClockMilliseconds(), std::memory_order_relaxed);
    PlayInstrument(&game.m_ScreenEnterInstrument, 0, 1.0f, 0, false);
}

void TimingDifficultyScreen::OnBack(void* context) {
    (void)context;
    Game& game = *Game::Get();
    PlayInstrument(&game.m_MenuSelectionInstrument, 0, 1.0f, 0, false);
    game.GoToScreen(std::make_unique<TitleScreen>());
}

void TimingDifficultyScreen::Update() {
    Game& game = *Game::Get();
    const int32_t choice = m_ChoiceTime.load(std::memory_order_relaxed);
    // INT32_MAX marks that nothing is chosen, so it must be tested before the subtraction below.
    if (choice == INT32_MAX) {
        m_Menu.HandleInput();
        return;
    }
    // A choice stamped at 5000 still waits at 6000 and leaves on the first update from 6001 on.
    if (game.GetClockMilliseconds() - choice <= 1000) return;
    if (game.m_Narration == 1)
        game.GoToScreen(std::make_unique<GameModeScreen>());
    else
        game.GoToScreen(std::make_unique<MissionScreen>(false));
}

void TimingDifficultyScreen::Draw() {
    DrawFirstRunPage(m_TitleText, m_NoteText, 1.0f, m_Menu, m_SetUpTime.load(std::memory_order_relaxed),
                     m_ChoiceTime.load(std::memory_order_relaxed));
}

void TimingDifficultyScreen::Announce() {
    Narrator::Get().Narrate("select mission difficulty, this can be changed at any time, " + m_Menu.GetNarrationText(),
                            false, true, false);
}
