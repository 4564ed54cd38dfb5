// The game as main runs it, with a screen holding a menu with a typed-entry row
// (VALUE, through the Game's text-entry dialog) and three corner buttons, and a
// script at the fake keyboard. The script opens the dialog, edits the value, waits
// for the test to capture the window (the file "capture-done"), confirms, then
// waits for the test to click a button. The log ends with "dialog script
// finished" (or "dialog script finished early: ...").
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <SFML/Window/Keyboard.hpp>

#include "core/Game.h"
#include "core/GameMain.h"
#include "core/LogChange.h"
#include "core/Logger.h"
#include "graphics/Draw2D.h"
#include "platform/CrashGuard.h"
#include "platform/QuitSignal.h"
#include "platform/X11Connection.h"
#include "ui/AskYesNo.h"
#include "ui/FloatItem.h"
#include "ui/GetTextFromUser.h"
#include "ui/Menu.h"
#include "ui/Narrator.h"
#include "ui/Screen.h"
#include "ui/UIButton.h"
#include "ui/UIButtonCornerLayout.h"

#include "SmokeScript.h"

// Xlib's own header names a type Screen, which the game's Screen cannot share a
// translation unit with.
extern "C" int XInitThreads(void);

namespace {

struct Progress : smoke::ScriptProgress {
    int frames = 0;
    bool focused = false;
    int clicks = 0;
};

Progress g_Progress;
smoke::ScriptKeyboard g_Keyboard;

void LogValue(float value) {
    std::ostringstream text;
    text << value;
    Logger::Get() << "dialog value " << text.str() << "\n";
}

class DialogTestScreen : public Screen {
public:
    DialogTestScreen() : m_Menu(0.05f, 2), m_Value(Game::Get()->m_TextEntryDialog.get()) {}
    const char* GetName() const override { return "DialogTestScreen"; }

    void SetUp() override {
        Game& game = *Game::Get();
        m_Value.InitWithCallback(&m_Menu, "VALUE", "", 1.0f, 1.0f, [this] { LogValue(m_Value.m_Value); });
        const char* labels[3] = {"ONE", "TWO", "THREE"};
        const sf::Keyboard::Key keys[3] = {sf::Keyboard::Num1, sf::Keyboard::Num2, sf::Keyboard::Num3};
        for (int i = 0; i < 3; ++i) {
            const std::string label = labels[i];
            m_Buttons[i].Init({0.0f, 0.0f, 0.3f, 0.03f}, &game.m_FontRajdhaniBold, label, 2 + i, KeyBinding{keys[i]},
                              i, [label] {
                                  Logger::Get() << "button " << label << " clicked\n";
                                  g_Progress.Update([] { ++g_Progress.clicks; });
                              });
            m_Layout.AddWidget(&m_Buttons[i]);
        }
    }
    void Announce() override { Narrator::Get().Narrate("dialog test screen", false, true, false); }

    void Update() override {
        Game& game = *Game::Get();
        int presses = 0;
        bool focus = false;
        for (const sf::Event& event : game.m_FrameEvents) {
            if (event.type == sf::Event::KeyPressed) ++presses;
            if (event.type == sf::Event::GainedFocus) focus = true;
        }
        g_Progress.Update([&] {
            g_Progress.keyPressesSeen += presses;
            g_Progress.focused = g_Progress.focused || focus;
            ++g_Progress.frames;
        });
        m_Menu.HandleInput();
        m_Layout.HandleInput();
        // Where the test should click, once the render thread has laid it out.
        const ScreenRect r = m_Buttons[1].GetRect();
        if (!m_PlaceLogged && r.y > 0.0f && r.w > 0.0f) {
            m_PlaceLogged = true;
            const ScreenRect px = MakeScreenRectFromRect(2, r);
            Logger::Get() << "button TWO at " << static_cast<int>(px.x + px.w / 2) << " "
                          << static_cast<int>(px.y + px.h / 2) << "\n";
        }
    }

    void Draw() override {
        Game& game = *Game::Get();
        // White, so the dimming over it can be measured.
        game.SetPackedColor(255, 255, 255, 255);
        const float W = static_cast<float>(game.m_windowWidth.load());
        const float H = static_cast<float>(game.m_windowHeight.load());
        DrawFilledRect(game, nullptr, ScreenRect{0.0f, 0.0f, W, H});
        m_Menu.DrawAt(0.2f, 0.1f);
        m_Layout.Draw();
    }

private:
    Menu m_Menu;
    FloatItem m_Value;
    UIButton m_Buttons[3];
    UIButtonCornerLayout m_Layout;
    bool m_PlaceLogged = false;
};

void GiveUp(const std::string& why) { Logger::Get() << "dialog script finished early: " << why << "\n"; }

bool DialogOpen() {
    Game* game = Game::Get();
    return game && game->m_TextEntryDialog && game->m_TextEntryDialog->IsOpen();
}

std::string DialogText() { return Game::Get()->m_TextEntryDialog->m_TextBox.GetText(); }

// Inside the dialog the screen sees no keys: the key is tapped, then the
// dialog's text (or its open flag) shows it was taken.
bool TypeAndWaitForSpeech(int key, const char* name, const std::function<bool()>& taken) {
    int spokenBefore = 0;
    {
        std::lock_guard<std::mutex> lock(g_Progress.mutex);
        spokenBefore = g_Progress.spoken;
    }
    Logger::Get() << "dialog script presses " << name << "\n";
    g_Keyboard.Tap(key);
    bool seen = false;
    for (auto waited = std::chrono::milliseconds(0); waited < smoke::kGiveUp && !seen;
         waited += std::chrono::milliseconds(2)) {
        seen = taken();
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!seen) {
        GiveUp(std::string("the dialog never took ") + name);
        return false;
    }
    if (!g_Progress.WaitFor([&] { return g_Progress.spoken > spokenBefore; })) {
        GiveUp(std::string("nothing spoken after ") + name);
        return false;
    }
    return true;
}

bool WaitForFile(const char* name) {
    for (auto waited = std::chrono::milliseconds(0); waited < std::chrono::seconds(60);
         waited += std::chrono::milliseconds(50)) {
        if (std::filesystem::exists(name)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void RunScript() {
    using K = sf::Keyboard;
    // The screen's own announcement: the loading screen's line may be spoken
    // first, and a press counted against it would be answered by the screen's.
    if (!g_Progress.WaitFor([] { return g_Progress.lastSpoken.find("dialog test screen") != std::string::npos; }))
        return GiveUp("no announcement");
    // Focus comes late under Xvfb; keys before it can be lost.
    if (!g_Progress.WaitFor([] { return g_Progress.focused; })) Logger::Get() << "dialog script saw no focus\n";
    if (!smoke::PressAndWaitForSpeech(g_Progress, g_Keyboard, K::Return, "Return", "dialog script", GiveUp)) return;
    if (!DialogOpen()) return GiveUp("Return did not open the dialog");
    // The dialog's first input pass only ends the opening key's frame.
    int frames = 0;
    {
        std::lock_guard<std::mutex> lock(g_Progress.mutex);
        frames = g_Progress.frames;
    }
    if (!g_Progress.WaitFor([&] { return g_Progress.frames >= frames + 2; })) return GiveUp("no frames");
    if (!TypeAndWaitForSpeech(K::Backspace, "Backspace", [] { return DialogText().empty(); })) return;
    if (!TypeAndWaitForSpeech(K::Num2, "2", [] { return DialogText() == "2"; })) return;
    if (!TypeAndWaitForSpeech(K::Num5, "5", [] { return DialogText() == "25"; })) return;
    // A change: the test captures once a frame begun after it is shown.
    LogChange("dialog script waits for the capture\n");
    if (!WaitForFile("capture-done")) return GiveUp("no capture");
    if (!TypeAndWaitForSpeech(K::Return, "Return", [] { return !DialogOpen(); })) return;
    Logger::Get() << "dialog script waits for the click\n";
    if (!g_Progress.WaitFor([] { return g_Progress.clicks > 0; }, std::chrono::seconds(60)))
        return GiveUp("no click");
    // A second click report would come within a few frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Logger::Get() << "dialog script finished\n";
}

}  // namespace

int main(int argc, char** argv) {
    XInitThreads();
    platform::InstallCrashHandlers();
    platform::InstallXErrorHandler();
    platform::InstallQuitSignalHandlers();
    std::thread script;
    const int result = RunGameMainGuarded(argc, argv, [&script](Game& game) {
        Narrator::Get().Shutdown();
        Narrator::Get().SetUp(std::make_unique<smoke::LoggingSpeech>(g_Progress));
        platform::SetKeyboardSource(&g_Keyboard);
        // Each line goes to the log whole: the narrator thread just started logs too.
        std::string keys = "prompt keys:";
        for (ButtonPrompt& prompt : game.m_ButtonPrompts) keys += " " + prompt.GetKeyText();
        Logger::Get() << keys + "\n";
        const bool open = game.m_TextEntryDialog->IsOpen() || game.m_YesNoDialog->IsOpen();
        Logger::Get() << std::string("shared dialogs ") + (open ? "open" : "closed") + "\n";
        game.GoToScreen(std::make_unique<DialogTestScreen>());
        script = std::thread(RunScript);
    });
    g_Progress.Update([] { g_Progress.stop = true; });
    if (script.joinable()) script.join();
    platform::SetKeyboardSource(nullptr);
    return result;
}
