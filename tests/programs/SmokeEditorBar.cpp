// KORVANE_SMOKE_RACE=editorbar: the demo user track starts as the pause mode
// starts its song (no screen current, no editor) and is paused once it runs. A
// script thread presses keys on a fake keyboard and checks what the voice says:
// LAlt alone focuses the editor bar, LAlt again leaves it; Alt+F opens File,
// Right opens View (held KORVANE_SMOKE_HOLD_MS for a window capture), Escape
// goes back to the bar and Escape leaves it. The run logs
// "race smoke editor bar: done" when every step said what it should, and the
// focus stack's size at the end, then quits through m_QuitGame.
#include <SFML/Window/Keyboard.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Game.h"
#include "core/GameMain.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "core/SeasonalEvent.h"
#include "library/SongData.h"
#include "platform/Keyboard.h"
#include "programs/SmokeDemoRace.h"
#include "programs/SmokeEditorBar.h"
#include "programs/SmokeScript.h"
#include "song/Song.h"
#include "ui/Narrator.h"
#include "ui/UIBase.h"

namespace {

smoke::ScriptProgress g_BarProgress;
smoke::ScriptKeyboard g_BarKeyboard;
std::atomic<bool> g_BarRacePaused{false};
std::atomic<bool> g_BarScriptDone{false};
// Every text the voice was given, under the progress mutex.
std::vector<std::string> g_BarSpoken;

class BarSpeech : public smoke::LoggingSpeech {
public:
    BarSpeech() : LoggingSpeech(g_BarProgress) {}
    void Speak(const std::string& utf8, bool purge, int rateStep, int volume) override {
        g_BarProgress.Update([&] { g_BarSpoken.push_back(utf8); });
        LoggingSpeech::Speak(utf8, purge, rateStep, volume);
    }
};

class EditorBarSmokeDriver : public SeasonalEvent {
public:
    void Update() override {
        Game& game = *Game::Get();
        const bool started = m_Race.Started();
        const bool paused = m_Race.Update(game);
        if (!started) return;
        g_BarProgress.CountKeyPresses(game.m_FrameEvents);
        // Through the progress, so the waiting script wakes now and not at its give-up.
        if (paused && !g_BarRacePaused.load()) g_BarProgress.Update([] { g_BarRacePaused = true; });
        if (g_BarScriptDone.load() && !m_Quit) {
            m_Quit = true;
            Logger::Get() << "race smoke editor bar: stack " << g_ModalFocusStack.size() << ", editor "
                          << (game.m_CurrentEditor.load() ? "yes" : "no") << "\n";
            if (game.m_Paused.load()) game.Pause(false, false, false);
            game.SetCurrentSong(nullptr);
            RelaxedStore(game.m_QuitGame, true);
        }
    }

private:
    smoke::DemoTrackRace m_Race;
    bool m_Quit = false;
};

void GiveUp(const std::string& why) { Logger::Get() << "editor bar script finished early: " << why << "\n"; }

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

size_t SpokenCount() {
    std::lock_guard<std::mutex> lock(g_BarProgress.mutex);
    return g_BarSpoken.size();
}

// Waits until the voice, from text number `from` on, has said `text`.
bool WaitForSpoken(size_t from, const std::string& text) {
    const bool said = g_BarProgress.WaitFor([&] {
        for (size_t i = from; i < g_BarSpoken.size(); ++i) {
            std::string said = g_BarSpoken[i];
            while (!said.empty() && said.back() == '\n') said.pop_back();
            if (said == text) return true;
        }
        return false;
    });
    if (!said) GiveUp("never heard \"" + text + "\"");
    return said;
}

// Holds a key until the voice has said every expected text, then lets it go
// (a race turns key repeat off, so holding it sends one press). An open
// drop-down takes the keys before any other reader sees them, so the voice is
// the only witness. `onRelease`: the texts come when the key goes up (Alt).
bool Step(int key, const char* name, const std::vector<std::string>& expected, bool onRelease = false) {
    const size_t from = SpokenCount();
    Logger::Get() << "editor bar script presses " << name << "\n";
    g_BarKeyboard.Set(key, true);
    if (onRelease) {
        Sleep(300);
        g_BarKeyboard.Set(key, false);
    }
    bool said = true;
    for (const std::string& text : expected)
        if (!WaitForSpoken(from, text)) {
            said = false;
            break;
        }
    if (!onRelease) g_BarKeyboard.Set(key, false);
    Sleep(150);
    return said;
}

void RunEditorBarScript() {
    using K = sf::Keyboard;
    auto finish = [] { g_BarScriptDone = true; };
    if (!g_BarProgress.WaitFor([] { return g_BarRacePaused.load(); }, std::chrono::seconds(60)))
        return GiveUp("the race never paused"), finish();
    Sleep(300);
    const std::string bar = "horizontal menu with 3 items, selected File, Alt F. ";
    if (!Step(K::LAlt, "LAlt", {bar}, true)) return finish();
    if (!Step(K::LAlt, "LAlt again", {"exited menu"}, true)) return finish();
    g_BarKeyboard.Set(K::LAlt, true);
    Sleep(150);
    const bool file =
        Step(K::F, "Alt+F",
             {"...", "File menu. vertical menu with 5 items, selected Open Editor readme.txt button, press enter to "
                     "activate"});
    g_BarKeyboard.Set(K::LAlt, false);
    if (!file) return finish();
    if (!Step(K::Right, "Right", {"View menu. vertical menu with 5 items, selected Song Editor button. F4, press "
                                  "enter to activate"}))
        return finish();
    if (const char* hold = std::getenv("KORVANE_SMOKE_HOLD_MS")) {
        Logger::Get() << "editor bar script: View open, holding\n";
        Sleep(std::atoi(hold));
    }
    if (!Step(K::Escape, "Escape", {"horizontal menu with 3 items, selected View, Alt V. "})) return finish();
    if (!Step(K::Escape, "Escape again", {"exited menu"})) return finish();
    Logger::Get() << "race smoke editor bar: done\n";
    finish();
}

}  // namespace

int RunEditorBarSmoke(int argc, char** argv) {
    std::thread script;
    const int result = RunGameMainGuarded(argc, argv, [&script](Game& game) {
        Narrator::Get().Shutdown();
        Narrator::Get().SetUp(std::make_unique<BarSpeech>());
        platform::SetKeyboardSource(&g_BarKeyboard);
        game.m_SpecialEvents.push_back(std::make_shared<EditorBarSmokeDriver>());
        game.m_SpecialEventsEnabled = true;
        script = std::thread(RunEditorBarScript);
    });
    g_BarProgress.Update([] { g_BarProgress.stop = true; });
    g_BarScriptDone = true;
    if (script.joinable()) script.join();
    platform::SetKeyboardSource(nullptr);
    return result;
}
