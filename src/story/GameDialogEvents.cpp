// The race's dialog events. The dialog lines they show come with the story
// dialog; until then an event is only logged.
#include "core/Game.h"
#include "core/Logger.h"

void Game::TriggerDialogEvent(const std::string& name, bool force) {
    (void)force;
    Logger::Get() << "dialog event " << name << "\n";
}

void Game::OnBoostChargedUp() { TriggerDialogEvent("boostChargedUp", false); }

void Game::OnFirstBoost() { TriggerDialogEvent("firstboost", false); }
