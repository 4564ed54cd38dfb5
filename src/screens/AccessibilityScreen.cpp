#include "screens/AccessibilityScreen.h"

#include <memory>

#include "audio/PlayInstrument.h"
#include "core/Game.h"
#include "screens/SettingsScreen.h"
#include "ui/Narrator.h"

void AccessibilityScreen::SetUp() {
    Game& game = *Game::Get();
    m_TitleText.SetFont(&game.m_FontRajdhaniRegular, 0.034f, 1);
    m_TitleText.SetString("ACCESSIBILITY OPTIONS");
}

void AccessibilityScreen::Update() {
    Game& game = *Game::Get();
    if (!SettingsScreen::BackRequested(game)) return;
    PlayInstrument(&game.m_MenuSelectionInstrument, 0, 1.0f, 0, false);
    game.GoToScreen(std::make_unique<SettingsScreen>(-1));
}

void AccessibilityScreen::Draw() {
    Game::Get()->DrawWaveformBackground();
    m_TitleText.Draw(0.185f, 0.1f, 1.0f);
}

void AccessibilityScreen::Announce() { Narrator::Get().Narrate("Accessibility Options. ", false, true, false); }
