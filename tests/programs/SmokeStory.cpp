/*
 * Plays one mission from prolog to epilog unattended and counts the texts spoken in each part. A
 * driver run from the game's special events works out the current phase from the screen and
 * publishes it, the replacement voice adds each text to that phase's count, and a separate thread
 * types Return while a screen is up. The three share nothing but the atomics below and the fake
 * keyboard, and g_StoryDone ends the typing.
 */
#include "programs/SmokeStory.h"

#include <SFML/Window/Keyboard.hpp>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/GameMain.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "core/SeasonalEvent.h"
#include "platform/RecordingSpeech.h"
#include "programs/SmokeFocus.h"
#include "programs/SmokeMission.h"
#include "programs/SmokeScript.h"
#include "story/DialogScreen.h"
#include "ui/Narrator.h"

namespace {

// The values from 0 up index g_StorySpoken, so a new phase needs a larger array; kNoPhase must
// never be used as an index.
enum StoryPhase : int { kNoPhase = -1, kProlog = 0, kRace = 1, kEpilog = 2 };

smoke::ScriptKeyboard g_StoryKeyboard;
std::atomic<int> g_StoryPhase{kNoPhase};
std::atomic<int> g_StorySpoken[3] = {0, 0, 0};
// A screen is current: the script presses Return.
std::atomic<bool> g_StoryScreenUp{false};
std::atomic<bool> g_StoryDone{false};

// The voice: logs each text and counts it for the phase it is spoken in.
class StorySpeech : public platform::RecordingSpeech {
public:
    void Speak(const std::string& utf8, bool purge, int rateStep, int volume) override {
        RecordingSpeech::Speak(utf8, purge, rateStep, volume);
        Logger::Get() << "recorded speech: " << utf8 << "\n";
        const int phase = g_StoryPhase.load();
        // Text spoken between phases is still logged but not counted.
        if (phase != kNoPhase) ++g_StorySpoken[phase];
    }
};

class StorySmokeDriver : public SeasonalEvent {
public:
    void Update() override {
        Game& game = *Game::Get();
        if (m_Done) return;
        if (!m_Mission) {
            if (!m_Focus.Ready(game)) return;
            m_Mission = smoke::MakeSmokeMissionCurrent(game, smoke::SmokeMissionName());
            // Without a mission the run quits here and the summary line is never logged.
            if (!m_Mission) {
                Quit(game);
                return;
            }
            Start(game);
            return;
        }
        const std::string screen = game.m_CurrentScreen ? game.m_CurrentScreen->GetName() : "";
        g_StoryScreenUp = !screen.empty();
        if (screen == "ScoreScreen") {
            m_Results = true;
            g_AutoPlay = false;
        }
        if (screen == "DialogScreen") {
            // Prolog and epilog use the same screen, so m_Results, set at the score screen and
            // never cleared, tells them apart. DialogScreen, no screen, ScoreScreen, DialogScreen
            // gives the phases 0, 1, -1, 2.
            g_StoryPhase = m_Results ? kEpilog : kProlog;
        } else if (screen.empty() && t_CurrentSong) {
            g_StoryPhase = kRace;
            // The race start switches autoplay off: on again once the race runs.
            if (!m_Racing) {
                m_Racing = true;
                smoke::DeterministicAutoplay();
            }
        } else {
            g_StoryPhase = kNoPhase;
        }
        if (screen != "MissionScreen") return;
        std::ostringstream line;
        line << "race smoke story: prolog " << g_StorySpoken[kProlog].load() << ", race "
             << g_StorySpoken[kRace].load() << ", epilog " << g_StorySpoken[kEpilog].load();
        Logger::Get() << line.str() + "\n";
        Quit(game);
    }

private:
    // As the mission start will: the story flags, the race list for the game
    // mode, then the prolog.
    void Start(Game& game) {
        game.m_PlayProlog = true;
        game.m_PlayEpilog = true;
        const nlohmann::json entry = game.FindMissionDialog(m_Mission->m_Name);
        const char* list = game.m_GameMode == 0 ? "dialog" : "callAndResponseDialog";
        {
            // Lines and read position change under one lock, so no holder of it sees new lines
            // with an old index. A mission without the list gets a null value.
            std::lock_guard<std::mutex> lock(game.m_DialogMutex);
            *game.m_DialogLines = entry.is_object() && entry.contains(list) ? entry[list] : nlohmann::json();
            game.m_NextDialogLine = 0;
        }
        // Set before the screen exists, so text spoken before the next Update already counts as
        // prolog.
        g_StoryPhase = kProlog;
        game.GoToScreen(std::make_unique<DialogScreen>(true));
    }
    void Quit(Game& game) {
        m_Done = true;
        g_StoryScreenUp = false;
        g_StoryDone = true;
        RelaxedStore(game.m_QuitGame, true);
    }

    smoke::FocusSettle m_Focus;
    MissionNode* m_Mission = nullptr;
    bool m_Racing = false;
    bool m_Results = false;
    bool m_Done = false;
};

// Return once a second while a screen is up, as a player reading along.
void RunStoryScript() {
    while (!g_StoryDone.load()) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // The flags are read again after the sleep, since the screen may have gone or the run
        // ended meanwhile.
        if (!g_StoryScreenUp.load() || g_StoryDone.load()) continue;
        g_StoryKeyboard.Set(sf::Keyboard::Enter, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        g_StoryKeyboard.Set(sf::Keyboard::Enter, false);
    }
}

}  // namespace

int RunStorySmoke(int argc, char** argv) {
    std::thread script;
    const int result = RunGameMainGuarded(argc, argv, [&script](Game& game) {
        Narrator::Get().Shutdown();
        Narrator::Get().SetUp(std::make_unique<StorySpeech>());
        platform::SetKeyboardSource(&g_StoryKeyboard);
        game.m_SpecialEvents.push_back(std::make_shared<StorySmokeDriver>());
        game.m_SpecialEventsEnabled = true;
        // Started last, when the fake keyboard is already the game's source.
        script = std::thread(RunStoryScript);
    });
    // The game can also end without the driver's Quit, and then the join would wait forever. With
    // the flag set, the script leaves after at most its current sleeps, about a second.
    g_StoryDone = true;
    if (script.joinable()) script.join();
    platform::SetKeyboardSource(nullptr);
    return result;
}
