#include "screens/ButtonMappingScreen.h"

#include <memory>

#include "audio/PlayInstrument.h"
#include "core/Game.h"
#include "screens/SettingsScreen.h"
#include "ui/Narrator.h"

void ButtonMappingScreen::SetUp() {
    Game& game = *Game::Get();
    m_TitleText.SetFont(&game.m_FontRajdhaniRegular, 0.034f, 1);
    m_TitleText.SetString(m_Page == 3 ? "CONTROLLER SETTINGS" : "KEYBOARD SETTINGS");
}

void ButtonMappingScreen::Update() {
    Game& game = *Game::Get();
    if (!SettingsScreen::BackRequested(game)) return;
    PlayInstrument(&game.m_MenuSelectionInstrument, 0, 1.0f, 0, false);
    game.GoToScreen(std::make_unique<SettingsScreen>(m_Page));
}

void ButtonMappingScreen::Draw() {
    Game::Get()->DrawWaveformBackground();
    m_TitleText.Draw(0.185f, 0.1f, 1.0f);
}

void ButtonMappingScreen::Announce() { Narrator::Get().Narrate(m_Page == 3 ? "controller settings. " : "keyboard settings. ", false, true, false); }
