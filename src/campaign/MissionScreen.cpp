#include "campaign/MissionScreen.h"

#include <SFML/Window/Event.hpp>

#include "core/Game.h"

MissionScreen::MissionScreen(bool afterRace) : m_AfterRace(afterRace) {}

void MissionScreen::SetUp() { m_GameSettingsMenu.InvokeSetUp(); }

void MissionScreen::Update() {
    Game& game = *Game::Get();
    if (!m_GameSettingsMenu.IsOpen()) {
        bool open = false;
        for (const sf::Event& event : game.m_FrameEvents)
            if (event.type == sf::Event::KeyPressed &&
                (event.key.code == sf::Keyboard::Num1 || event.key.code == sf::Keyboard::Tilde))
                open = true;
        for (const ControllerEvent& event : game.m_FrameControllerEvents)
            if (event.released == 0 && event.button == 6) open = true;
        if (open) m_GameSettingsMenu.Open();
    }
    m_GameSettingsMenu.HandleInput();
}

void MissionScreen::Draw() { m_GameSettingsMenu.Draw(); }
