#include "screens/GameSettingsMenu.h"

#include "core/Game.h"
#include "core/Logger.h"

GameSettingsMenu::GameSettingsMenu() : Menu(0.025f, 1) {}

void GameSettingsMenu::SetUp() {
    if (Game* game = Game::Get()) m_TitleText.SetFont(&game->m_FontRajdhaniBold, 0.025f, 2);
    m_TitleText.SetString("GAME SETTINGS");
    m_TitleText.m_Centered = true;
    m_SetUpDone = true;
}

void GameSettingsMenu::Open() { Logger::Get() << "not yet wired: GameSettingsMenu::Open()\n"; }

void GameSettingsMenu::Close() { m_IsOpen.store(false, std::memory_order_relaxed); }
