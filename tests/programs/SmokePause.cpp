// KORVANE_SMOKE_RACE=pause: Velkaron starts through the real song start with no
// screen current, once start-up focus has settled. A script thread presses keys
// on a fake keyboard (they travel the real input thread and main loop) and the
// voice logs every text ("recorded speech: ..."). Escape pauses; over 200 ms the
// song position must not move (spread S) and the null device must hear nothing
// (L non-zero samples); a second Escape changes nothing; Return on RESUME
// resumes and the song advances A samples from where it stood; Shift+Escape
// while running must not pause (E = 1 if it did). The run logs
// "race smoke pause: spread S, loud L, advanced A, shift-escape E" and quits.
#include <SFML/Window/Keyboard.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>
#include <memory>
#include <sstream>
#include <thread>

#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/GameMain.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "core/SeasonalEvent.h"
#include "library/SongData.h"
#include "platform/Keyboard.h"
#include "platform/NullAudioDevice.h"
#include "programs/SmokeFocus.h"
#include "programs/SmokePause.h"
#include "programs/SmokeRaceStart.h"
#include "programs/SmokeScript.h"
#include "race/Car.h"
#include "song/Song.h"
#include "ui/Narrator.h"

namespace {

smoke::ScriptProgress g_PauseProgress;
smoke::ScriptKeyboard g_PauseKeyboard;
// Set by the main thread once the race runs; by the script when it is done.
std::atomic<bool> g_PauseRaceRunning{false};
std::atomic<bool> g_PauseScriptDone{false};

class PauseSmokeDriver : public SeasonalEvent {
public:
    void Update() override {
        Game& game = *Game::Get();
        if (!m_Song) {
            if (m_Focus.Ready(game)) Start(game);
            return;
        }
        // The previous iteration's keys, as the script waits for them.
        g_PauseProgress.CountKeyPresses(game.m_FrameEvents);
        if (!g_PauseRaceRunning.load() && game.GetSongTimeSamples() > 44100 * 3 / 2) g_PauseRaceRunning = true;
        if (g_PauseScriptDone.load() && !m_Quit) {
            m_Quit = true;
            if (game.m_Paused.load()) game.Pause(false, false, false);
            game.SetCurrentSong(nullptr);
            RelaxedStore(game.m_QuitGame, true);
        }
    }

private:
    void Start(Game& game) {
        smoke::PrepareSoloRace(game);
        SongData* entry = FindSongByKey("Velkaron");
        if (!entry) {
            m_OwnEntry = std::make_unique<SongData>();
            m_OwnEntry->m_Key = "Velkaron";
            m_OwnEntry->m_Name = "Velkaron";
            entry = m_OwnEntry.get();
        }
        m_Song = std::make_unique<Song>("Velkaron", entry);
        smoke::StartRaceOnSong(game, *m_Song);
    }

    smoke::FocusSettle m_Focus;
    std::unique_ptr<SongData> m_OwnEntry;
    std::unique_ptr<Song> m_Song;
    bool m_Quit = false;
};

void GiveUp(const std::string& why) { Logger::Get() << "pause script finished early: " << why << "\n"; }

// Taps a key and waits until the main loop has seen it.
bool Press(int key, const char* name) {
    int before = 0;
    {
        std::lock_guard<std::mutex> lock(g_PauseProgress.mutex);
        before = g_PauseProgress.keyPressesSeen;
    }
    Logger::Get() << "pause script presses " << name << "\n";
    g_PauseKeyboard.Tap(key);
    const bool seen = g_PauseProgress.WaitFor([&] { return g_PauseProgress.keyPressesSeen > before; });
    if (!seen) GiveUp(std::string("the game never saw ") + name);
    return seen;
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool WaitUntil(const std::function<bool()>& done, int limitMs) {
    for (int waited = 0; waited < limitMs; waited += 5) {
        if (done()) return true;
        Sleep(5);
    }
    return done();
}

void RunPauseScript() {
    Game& game = *Game::Get();
    using K = sf::Keyboard;
    auto finish = [] { g_PauseScriptDone = true; };
    if (!WaitUntil([] { return g_PauseRaceRunning.load(); }, 60000)) return GiveUp("the race never ran"), finish();
    if (!smoke::PressAndWaitForSpeech(g_PauseProgress, g_PauseKeyboard, K::Escape, "Escape", "pause script", GiveUp))
        return finish();
    if (!WaitUntil([&] { return game.m_Paused.load(); }, 2000)) return GiveUp("Escape did not pause"), finish();
    // What the output had mixed before the pause was taken.
    Sleep(50);
    platform::NullDeviceCapture().Take();
    int64_t low = game.m_SongSamplePosition.load(), high = low;
    for (int i = 0; i < 40; ++i) {
        Sleep(5);
        const int64_t at = game.m_SongSamplePosition.load();
        low = std::min(low, at);
        high = std::max(high, at);
    }
    const std::vector<int16_t> heard = platform::NullDeviceCapture().Take();
    const auto loud = std::count_if(heard.begin(), heard.end(), [](int16_t s) { return s != 0; });
    if (!Press(K::Escape, "Escape again")) return finish();
    Sleep(200);
    if (!game.m_Paused.load()) Logger::Get() << "pause script: a second Escape resumed\n";
    const int64_t held = game.m_SongSamplePosition.load();
    if (!Press(K::Return, "Return")) return finish();
    if (!WaitUntil([&] { return !game.m_Paused.load(); }, 2000)) return GiveUp("RESUME did not resume"), finish();
    Sleep(200);
    const int64_t advanced = game.m_SongSamplePosition.load() - held;
    g_PauseKeyboard.Set(K::LShift, true);
    if (!Press(K::Escape, "Shift+Escape")) return finish();
    Sleep(200);
    g_PauseKeyboard.Set(K::LShift, false);
    const int shiftEscape = game.m_Paused.load() ? 1 : 0;
    std::ostringstream line;
    line << "race smoke pause: spread " << (high - low) << ", loud " << loud << ", advanced " << advanced
         << ", shift-escape " << shiftEscape;
    Logger::Get() << line.str() << "\n";
    finish();
}

}  // namespace

int RunPauseSmoke(int argc, char** argv) {
    std::thread script;
    const int result = RunGameMainGuarded(argc, argv, [&script](Game& game) {
        Narrator::Get().Shutdown();
        Narrator::Get().SetUp(std::make_unique<smoke::LoggingSpeech>(g_PauseProgress));
        platform::SetKeyboardSource(&g_PauseKeyboard);
        game.m_SpecialEvents.push_back(std::make_shared<PauseSmokeDriver>());
        game.m_SpecialEventsEnabled = true;
        script = std::thread(RunPauseScript);
    });
    g_PauseProgress.Update([] { g_PauseProgress.stop = true; });
    g_PauseScriptDone = true;
    if (script.joinable()) script.join();
    platform::SetKeyboardSource(nullptr);
    return result;
}
