// The campaign progress file (saves\progress.json below the game folder, here
// the working folder) as the start-up reads it into the game.
#include <memory>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "campaign/Campaign.h"
#include "campaign/Progress.h"
#include "core/Game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    Game& game = *Game::Get();
    if (game.m_Campaigns.empty()) {
        game.m_Campaigns.push_back(std::make_unique<Campaign>());
        game.m_Campaigns.back()->m_Name = "Default";
    }
    if (!fuzz::Write("saves/progress.json", data, size)) return 0;
    ReadProgressDocument(LoadProgressDocument());
    if (game.m_HighestUnlockedRivalDifficulty > 7 || game.m_HighestUnlockedDifficulty < 0 ||
        game.m_HighestUnlockedDifficulty > 4)
        __builtin_trap();
    return 0;
}
