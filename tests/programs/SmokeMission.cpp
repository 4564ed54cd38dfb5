/*
 * Drives one mission from start-up to its results without a player. The driver's Update is a state
 * machine that moves at most one step per call: it waits for focus, makes the mission current and
 * loads its song, confirms the loading screen, turns autoplay on once no screen is current, and
 * finally logs the result and asks the game to quit. Progress is kept in the driver's mission
 * pointer and flags, and the current screen's name selects the later steps. The functions in
 * namespace smoke do the set-up and hold no state of their own.
 */
#include "programs/SmokeMission.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>

#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/GameMain.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "core/SeasonalEvent.h"
#include "library/SongData.h"
#include "programs/SmokeFocus.h"
#include "race/Car.h"
#include "song/Song.h"
#include "ui/Screen.h"
#include "ui/SongLoadingScreen.h"

namespace smoke {

std::string SmokeMissionName() {
    const char* name = std::getenv("KORVANE_SMOKE_MISSION");
    // An empty variable counts as unset, so both cases give the default name.
    return name && *name ? name : "Mission1";
}

MissionNode* MakeSmokeMissionCurrent(Game& game, const std::string& name) {
    Campaign* campaign = game.FindCampaignByName("Default");
    MissionNode* mission = nullptr;
    for (const auto& entry : GetCampaignMissions("Default"))
        if (entry && entry->m_Name == name) {
            mission = entry.get();
            break;
        }
    // Checked before anything is written to the game, so a wrong name leaves its state as it was.
    if (!campaign || !mission) {
        Logger::Get() << "race smoke mission: no \"Default\" mission " << name << "\n";
        return nullptr;
    }
    game.SetCurrentCampaign(campaign);
    // This tier and the index 1 used for m_SongDifficulty, here and in LoadSmokeMissionSong, must
    // change together, or the rigs and the loaded song would differ from the tier being played.
    campaign->m_MissionDifficulty = 1;
    game.m_MissionMode = true;
    RelaxedStore(game.m_NumPlayers, int32_t{1});
    for (Car& car : game.m_PlayerCars) RelaxedStore(car.m_RigLevel, mission->m_SongDifficulty[1]);
    game.SetCurrentMission(mission);
    return mission;
}

void LoadSmokeMissionSong(Game& game, MissionNode& mission) {
    game.GoToScreen(std::make_unique<SongLoadingScreen>(mission.GetSong(), nullptr, mission.m_SongDifficulty[1], 0));
}

void DeterministicAutoplay() {
    g_AutoPlayDeterministic = true;
    g_AutoPlayAccuracy = 1.0f;
    g_AutoPlay = true;
}

}  // namespace smoke

namespace {

class MissionSmokeDriver : public SeasonalEvent {
public:
    void Update() override {
        Game& game = *Game::Get();
        // Quit only sets a flag, so Update can be called again afterwards; this keeps the result
        // from being logged twice.
        if (m_Done) return;
        const std::string screen = game.m_CurrentScreen ? game.m_CurrentScreen->GetName() : "";
        if (!m_Mission) {
            if (!m_Focus.Ready(game)) return;
            m_Mission = smoke::MakeSmokeMissionCurrent(game, smoke::SmokeMissionName());
            if (!m_Mission) {
                Quit(game);
                return;
            }
            // The mission start's draws come before the song loads.
            m_Mission->PrepareUpNext();
            for (const auto& row : UpNextRows())
                Logger::Get() << "race smoke mission: up next " << row[0] << ", " << row[1] << ", " << row[2] << ", "
                              << row[3] << "\n";
            smoke::LoadSmokeMissionSong(game, *m_Mission);
            return;
        }
        // A mission's loading screen waits for the player's confirm; with
        // KORVANE_SMOKE_MISSION_HOLD it waits until that file exists too, so a
        // test can look at the screen.
        if (screen == "SongLoadingScreen") {
            // The cast relies on the name compared just above; GetName is the only check of the
            // screen's type.
            auto* loading = static_cast<SongLoadingScreen*>(game.m_CurrentScreen.get());
            if (!loading->IsDoneLoading()) return;
            const char* hold = std::getenv("KORVANE_SMOKE_MISSION_HOLD");
            if (hold && *hold && !std::filesystem::exists(hold)) {
                // Update comes back here on every call while the file is absent, so the flag
                // limits this to one log line.
                if (!m_HoldLogged) Logger::Get() << "race smoke mission: holding the loading screen\n";
                m_HoldLogged = true;
                return;
            }
            loading->m_ConfirmRequested = true;
            return;
        }
        // A missing screen alone is not enough, since there may be none before loading either; a
        // current song is required too, and m_Racing makes this happen once.
        if (!m_Racing && !game.m_HasCurrentScreen.load() && t_CurrentSong) {
            m_Racing = true;
            smoke::DeterministicAutoplay();
            return;
        }
        if (screen != "ScoreScreen") return;
        g_AutoPlay = false;
        std::ostringstream line;
        {
            // Held while the result, credits and unlock queue are read together, and released
            // before the line is logged.
            std::lock_guard<std::mutex> lock(game.m_ShopMutex);
            line << "race smoke mission: result " << game.m_RaceResult << ", earned " << game.m_CreditsEarned
                 << ", credits " << (game.m_CurrentCampaign ? game.m_CurrentCampaign->m_Credits : 0) << ", queued "
                 << game.m_PendingUnlocks.size();
        }
        const int tier = CurrentMissionTier();
        line << ", place " << game.m_PlayerRigs[0].m_FinalPlace << ", rank "
             << (tier >= 0 && tier <= 3 ? m_Mission->m_Ranks[tier] : 0);
        Logger::Get() << line.str() + "\n";
        Quit(game);
    }

private:
    void Quit(Game& game) {
        m_Done = true;
        RelaxedStore(game.m_QuitGame, true);
    }

    smoke::FocusSettle m_Focus;
    // Borrowed, not owned; null means the mission has not been started yet.
    MissionNode* m_Mission = nullptr;
    bool m_Racing = false;
    bool m_Done = false;
    bool m_HoldLogged = false;
};

}  // namespace

int RunMissionSmoke(int argc, char** argv) {
    return RunGameMainGuarded(argc, argv, [](Game& game) {
        game.m_SpecialEvents.push_back(std::make_shared<MissionSmokeDriver>());
        game.m_SpecialEventsEnabled = true;
    });
}
