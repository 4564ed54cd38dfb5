// The game as main runs it, with a menu screen current from start-up and a
// script thread at the keyboard. The script presses keys through a fake keyboard
// source, so they travel the real input thread and main loop; the voice is a
// recording one that logs every text it is given ("recorded speech: ..."), and
// the script waits for each text before the next key. Choosing START goes to a
// second screen; the first one logs when it is destroyed and whether it was
// drawn or updated after it had been left. The log ends with "menu script finished"
// (or "menu script finished early: ...").
// With KORVANE_MENU_SMOKE_HOLD set to a file name, the script first waits for the
// menu to be drawn, logs "menu ready for capture" and presses nothing until that
// file exists, so a test can capture the window as the player first sees it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <SFML/Window/Keyboard.hpp>

#include "core/Game.h"
#include "core/GameMain.h"
#include "core/Logger.h"
#include "core/LoopWatchdog.h"
#include "platform/CrashGuard.h"
#include "platform/Keyboard.h"
#include "platform/QuitSignal.h"
#include "platform/RecordingSpeech.h"
#include "platform/X11Connection.h"
#include "ui/BooleanItem.h"
#include "ui/Menu.h"
#include "ui/MenuCommand.h"
#include "ui/Narrator.h"
#include "ui/Screen.h"
#include "ui/SelectionItem.h"

#include "SmokeScript.h"

// Xlib's own header names a type Screen, which the game's Screen cannot share a
// translation unit with.
extern "C" int XInitThreads(void);

namespace {

// What the script waits for, set by the game's threads.
struct Progress : smoke::ScriptProgress {
    bool firstScreenDestroyed = false;
    int secondScreenDraws = 0;
    int menuDraws = 0;
};

Progress g_Progress;
// The first screen's destructor has run: any Draw of it from then on is a fault.
std::atomic<bool> g_FirstScreenGone{false};

smoke::ScriptKeyboard g_Keyboard;

class SecondTestScreen : public Screen {
public:
    const char* GetName() const override { return "SecondTestScreen"; }
    void Announce() override { Narrator::Get().Narrate("second test screen", false, true, false); }
    void Draw() override { g_Progress.Update([] { ++g_Progress.secondScreenDraws; }); }
};

class MenuTestScreen : public Screen {
public:
    MenuTestScreen() : m_Menu(0.05f, 2) {}
    ~MenuTestScreen() override {
        const char* step = g_MainThreadWatchdog.states[g_MainThreadWatchdog.depth.load()].load();
        g_FirstScreenGone = true;
        Logger::Get() << "menu test screen destroyed in step: " << (step ? step : "none") << "\n";
        g_Progress.Update([] { g_Progress.firstScreenDestroyed = true; });
    }
    const char* GetName() const override { return "MenuTestScreen"; }

    void SetUp() override {
        m_Start.InitAndAdd(&m_Menu, "START", "", KeyBinding{}, [this] {
            m_Left = true;
            Game::Get()->GoToScreen(std::make_unique<SecondTestScreen>());
        });
        m_Sound.Init(&m_Menu, "SOUND", "", false, nullptr);
        m_Mode.AddChoice("EASY", "");
        m_Mode.AddChoice("HARD", "");
        m_Mode.Init(&m_Menu, "MODE", "", nullptr, nullptr);
        m_Menu.AddItem(&m_Mode);
    }
    void Announce() override { Narrator::Get().Narrate("menu test screen", false, true, false); }

    void Update() override {
        if (m_Left) Logger::Get() << "menu test screen updated after it was left\n";
        g_Progress.CountKeyPresses(Game::Get()->m_FrameEvents);
        m_Menu.HandleInput();
    }

    void Draw() override {
        if (g_FirstScreenGone) Logger::Get() << "menu test screen drawn after its destructor\n";
        m_Menu.DrawAt(0.2f, 0.3f);
        g_Progress.Update([] { ++g_Progress.menuDraws; });
    }

private:
    Menu m_Menu;
    MenuCommand m_Start;
    BooleanItem m_Sound;
    SelectionItem m_Mode;
    bool m_Left = false;
};

void GiveUp(const std::string& why) { Logger::Get() << "menu script finished early: " << why << "\n"; }

bool PressAndWaitForSpeech(int key, const char* name) {
    return smoke::PressAndWaitForSpeech(g_Progress, g_Keyboard, key, name, "menu script", GiveUp);
}

void RunScript() {
    // The first screen's own announcement: the loading screen's line may be
    // spoken before it, and a press counted against that would be answered by it.
    if (!g_Progress.WaitFor([] { return g_Progress.lastSpoken.find("menu test screen") != std::string::npos; }))
        return GiveUp("no announcement");
    if (const char* hold = std::getenv("KORVANE_MENU_SMOKE_HOLD"); hold && *hold) {
        // A few frames, so the window shows the menu and not the first clear.
        if (!g_Progress.WaitFor([] { return g_Progress.menuDraws >= 10; })) return GiveUp("the menu was never drawn");
        Logger::Get() << "menu ready for capture\n";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::error_code ec;
        while (!std::filesystem::exists(hold, ec)) {
            if (std::chrono::steady_clock::now() > until) return GiveUp("never released after the capture");
            {
                std::lock_guard<std::mutex> lock(g_Progress.mutex);
                if (g_Progress.stop) return GiveUp("the game ended during the capture");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    using K = sf::Keyboard;
    if (!PressAndWaitForSpeech(K::Down, "Down")) return;
    if (!PressAndWaitForSpeech(K::Space, "Space")) return;
    if (!PressAndWaitForSpeech(K::Up, "Up")) return;
    if (!PressAndWaitForSpeech(K::Return, "Return")) return;
    if (!g_Progress.WaitFor([] { return g_Progress.firstScreenDestroyed && g_Progress.secondScreenDraws >= 3; }))
        return GiveUp("the first screen was never replaced");
    Logger::Get() << "menu script finished\n";
}

}  // namespace

int main(int argc, char** argv) {
    XInitThreads();
    platform::InstallCrashHandlers();
    platform::InstallXErrorHandler();
    platform::InstallQuitSignalHandlers();
    std::thread script;
    const int result = RunGameMainGuarded(argc, argv, [&script](Game& game) {
        // The recording voice in place of espeak-ng.
        Narrator::Get().Shutdown();
        Narrator::Get().SetUp(std::make_unique<smoke::LoggingSpeech>(g_Progress));
        platform::SetKeyboardSource(&g_Keyboard);
        game.GoToScreen(std::make_unique<MenuTestScreen>());
        script = std::thread(RunScript);
    });
    g_Progress.Update([] { g_Progress.stop = true; });
    if (script.joinable()) script.join();
    platform::SetKeyboardSource(nullptr);
    return result;
}
