#include "screens/SettingsScreen.h"

#include <SFML/Window/Event.hpp>

#include <memory>

#include "audio/PlayInstrument.h"
#include "core/Game.h"
#include "screens/TitleScreen.h"
#include "ui/Narrator.h"

namespace {
constexpr int kSettingsButtonBack = 0;
constexpr int kSettingsButtonB = 3;
}  // namespace

void SettingsScreen::SetUp() {
    Game& game = *Game::Get();
    m_TitleText.SetFont(&game.m_FontRajdhaniRegular, 0.034f, 1);
    m_TitleText.SetString("OPTIONS");
}

bool SettingsScreen::BackRequested(const Game& game) {
    for (const sf::Event& event : game.m_FrameEvents)
        if (event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::Escape) return true;
    for (const ControllerEvent& event : game.m_FrameControllerEvents)
        if (event.released == 0 && (event.button == kSettingsButtonBack || event.button == kSettingsButtonB))
            return true;
    return false;
}

void SettingsScreen::Update() {
    if (BackRequested(*Game::Get())) OnBack();
}

void SettingsScreen::OnBack() {
    Game& game = *Game::Get();
    game.SaveSettings(true);
    PlayInstrument(&game.m_MenuSelectionInstrument, 0, 1.0f, 0, false);
    game.GoToScreen(std::make_unique<TitleScreen>());
}

void SettingsScreen::Draw() {
    Game& game = *Game::Get();
    game.DrawWaveformBackground();
    m_TitleText.Draw(0.185f, 0.1f, 1.0f);
}

void SettingsScreen::Announce() { Narrator::Get().Narrate("options. ", false, true, false); }
