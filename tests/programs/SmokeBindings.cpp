// KORVANE_SMOKE_RACE=bindings: the gamepad and arcade-controller binding pages
// on the real main loop, input thread and render thread. A script thread drives
// a scripted pad, a fake keyboard and scripted raw mouse motion; the voice logs
// every text ("recorded speech: ..."), and the main thread logs what the pages
// hold ("bindings smoke: ...").
// With KORVANE_SMOKE_HOLD_DIR set, the script stops at named points, logs
// "bindings smoke hold: NAME" and waits until the file NAME exists in that
// folder, so a test can capture the window (and click into it) there.
// The run ends with "bindings smoke finished" or "bindings smoke finished early: ...".
#include <SFML/Window/Keyboard.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/Game.h"
#include "core/LogChange.h"
#include "core/GameMain.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "core/SeasonalEvent.h"
#include "platform/Gamepads.h"
#include "platform/RawMouse.h"
#include "platform/ScriptedPads.h"
#include "programs/SmokeBindings.h"
#include "programs/SmokeFocus.h"
#include "programs/SmokeScript.h"
#include "screens/ButtonMappingScreen.h"
#include "screens/MouseScreen.h"
#include "ui/Narrator.h"

namespace {

// The scripted pads and raw mouse, locked: the script writes while the input
// and main threads read.
class LockedPads : public platform::ScriptedPads {
public:
    void Poll() override {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ScriptedPads::Poll();
    }
    uint32_t GetState(int slot, platform::PadState& state) override {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return ScriptedPads::GetState(slot, state);
    }
    uint32_t SetMotors(int slot, uint16_t strong, uint16_t weak) override {
        std::lock_guard<std::mutex> lock(m_Mutex);
        motorWrites.clear();
        return ScriptedPads::SetMotors(slot, strong, weak);
    }
    // The pad's next state: these buttons held; nullopt takes the pad away.
    void Set(int slot, std::optional<uint16_t> buttons) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!buttons) {
            script[slot].push_back(std::nullopt);
            return;
        }
        platform::PadState state;
        state.packetNumber = ++m_Packet;
        state.buttons = *buttons;
        script[slot].push_back(state);
    }

private:
    std::mutex m_Mutex;
    uint32_t m_Packet = 0;
};

class LockedRawMouse : public platform::ScriptedRawMouse {
public:
    bool TakeMotion(int& dx, int& dy) override {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return ScriptedRawMouse::TakeMotion(dx, dy);
    }
    void Feed(int dx, int dy, int count) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        deltas.clear();
        for (int i = 0; i < count; ++i) deltas.emplace_back(dx, dy);
    }

private:
    std::mutex m_Mutex;
};

struct BindingsProgress : smoke::ScriptProgress {
    int upPresses = 0;
    bool upHeld = false;
    bool ready = false;
    std::string currentScreen;
};

BindingsProgress g_Bind;
smoke::ScriptKeyboard g_BindKeyboard;
LockedPads g_BindPads;
LockedRawMouse g_BindRawMouse;
// 1: the gamepad page; 2: the arcade-controller page; 3: quit. Taken by the main thread.
std::atomic<int> g_BindRequest{0};

// Main thread, every iteration: notes the current screen and the up direction, opens the
// pages the script asks for and logs what they show.
class BindingsSmokeDriver : public SeasonalEvent {
public:
    void Update() override {
        Game& game = *Game::Get();
        if (!m_Ready) {
            if (!m_Focus.Ready(game)) return;
            m_Ready = true;
            g_Bind.Update([] { g_Bind.ready = true; });
        }
        int ups = 0;
        for (const MouseInputEvent& event : game.m_MouseEvents)
            if (event.mouseButton == -1 && event.direction == 0 && event.pressed) ++ups;
        const std::string screen = game.m_CurrentScreen ? game.m_CurrentScreen->GetName() : "null";
        const bool held = game.m_MouseDirectionHeld[0];
        g_Bind.Update([&] {
            g_Bind.upPresses += ups;
            g_Bind.upHeld = held;
            g_Bind.currentScreen = screen;
        });
        if (screen == "SettingsScreen" && m_LastScreen != screen) {
            const MouseBinding steer = game.m_MouseBindings[MouseSlot::MoveLeft];
            smoke::LogLine("bindings smoke: game mouse axis ", game.m_EnableMouseDirectionalInput, ", steer left ",
                           steer.direction, " ", steer.mouseButton, ", pad wide ",
                           game.m_ControllerBindings[ControllerSlot::Button0 + 4], ", pad column 0 ",
                           game.m_ControllerBindings[ControllerSlot::Button0]);
        }
        m_LastScreen = screen;
        switch (g_BindRequest.exchange(0)) {
            case 1: game.GoToScreen(std::make_unique<ButtonMappingScreen>(3)); break;
            case 2: {
                game.GoToScreen(std::make_unique<MouseScreen>());
                const MouseScreen& page = static_cast<const MouseScreen&>(*game.m_CurrentScreen);
                std::string devices;
                for (const SelectionChoice& choice : page.m_DeviceItem.m_Choices) devices += choice.m_Text + "|";
                smoke::LogLine("bindings smoke: devices ", devices);
                break;
            }
            case 3: RelaxedStore(game.m_QuitGame, true); break;
            default: break;
        }
        if (auto* page = dynamic_cast<MouseScreen*>(game.m_CurrentScreen.get())) {
            const std::string shown = page->m_MappingItems[MouseSlot::MoveLeft].m_ValueText.m_String;
            if (shown != m_SteerLeftShown) {
                m_SteerLeftShown = shown;
                smoke::LogLine("bindings smoke: STEER LEFT shows ", shown);
            }
        }
    }

private:
    smoke::FocusSettle m_Focus;
    bool m_Ready = false;
    std::string m_SteerLeftShown;
    std::string m_LastScreen;
};

void GiveUp(const std::string& why) { smoke::LogLine("bindings smoke finished early: ", why); }

bool WaitSpoken(int before, const std::string& after) {
    if (g_Bind.WaitFor([&] { return g_Bind.spoken > before; })) return true;
    GiveUp("nothing spoken after " + after);
    return false;
}

// One tap, held as a player holds one: each change is an event of its own, so
// nothing waits for the input thread to look.
void TapKey(int key) {
    g_BindKeyboard.Set(key, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    g_BindKeyboard.Set(key, false);
}

// A key tapped, then the next speech.
bool Key(int key, const char* name) {
    int spokenBefore = 0;
    {
        std::lock_guard<std::mutex> lock(g_Bind.mutex);
        spokenBefore = g_Bind.spoken;
    }
    smoke::LogLine("bindings script presses ", name);
    TapKey(key);
    return WaitSpoken(spokenBefore, name);
}

// A pad button pressed for one poll and let go, then the next speech.
bool PadButton(uint16_t bit, const char* name, int slot = 0) {
    int spokenBefore = 0;
    {
        std::lock_guard<std::mutex> lock(g_Bind.mutex);
        spokenBefore = g_Bind.spoken;
    }
    smoke::LogLine("bindings script presses pad ", slot, " ", name);
    g_BindPads.Set(slot, bit);
    g_BindPads.Set(slot, uint16_t{0});
    return WaitSpoken(spokenBefore, std::string("pad ") + name);
}

bool OnScreen(const char* name) {
    if (g_Bind.WaitFor([&] { return g_Bind.currentScreen == name; })) return true;
    GiveUp(std::string("never reached ") + name);
    return false;
}

// Waits for the test to capture the window at a named point.
bool Hold(const char* name) {
    const char* dir = std::getenv("KORVANE_SMOKE_HOLD_DIR");
    if (!dir || !*dir) return true;
    // A change: the test captures once a frame begun after it is shown.
    LogChange(std::string("bindings smoke hold: ") + name + "\n");
    const std::filesystem::path file = std::filesystem::path(dir) / name;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::error_code ec;
    while (!std::filesystem::exists(file, ec)) {
        if (std::chrono::steady_clock::now() > until) return GiveUp(std::string("never released at ") + name), false;
        {
            std::lock_guard<std::mutex> lock(g_Bind.mutex);
            if (g_Bind.stop) return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool Repeat(int times, const std::function<bool()>& step) {
    for (int i = 0; i < times; ++i)
        if (!step()) return false;
    return true;
}

bool GamepadPage() {
    using namespace platform;
    g_BindPads.Set(0, uint16_t{0});
    g_BindRequest = 1;
    if (!OnScreen("ButtonMappingScreen")) return false;
    if (!Hold("gamepad")) return false;
    // WIDE NOTES: B binds during a capture.
    if (!PadButton(kPadDpadDown, "down") || !PadButton(kPadA, "A") || !PadButton(kPadB, "B")) return false;
    // A capture waits while its pad is gone; Back on another pad cancels it.
    if (!PadButton(kPadA, "A")) return false;
    g_BindPads.Set(0, std::nullopt);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    g_BindPads.Set(1, uint16_t{0});
    if (!PadButton(kPadBack, "Back", 1)) return false;
    g_BindPads.Set(1, std::nullopt);
    g_BindPads.Set(0, uint16_t{0});
    // COLUMN 0: Y unbinds; B outside a capture leaves.
    if (!PadButton(kPadDpadDown, "down") || !PadButton(kPadDpadDown, "down") || !PadButton(kPadY, "Y")) return false;
    if (!PadButton(kPadB, "B") || !OnScreen("SettingsScreen")) return false;
    return true;
}

bool MousePage() {
    using K = sf::Keyboard;
    g_BindRequest = 2;
    if (!OnScreen("MouseScreen")) return false;
    if (!Key(K::Space, "Space")) return false;
    if (!Hold("mouse-area")) return false;
    // Upward raw motion: the up direction goes down and stays held while it lasts.
    g_BindRawMouse.Feed(0, -40, 100000);
    if (!g_Bind.WaitFor([] { return g_Bind.upHeld && g_Bind.upPresses > 0; }))
        return GiveUp("upward motion never held the up direction"), false;
    Logger::Get() << "bindings smoke: up held\n";
    if (!Hold("mouse-up")) return false;
    g_BindRawMouse.Feed(0, 0, 0);
    if (!Key(K::Space, "Space")) return false;
    if (!Hold("mouse-off")) return false;
    // STEER LEFT is the fifteenth row.
    if (!Repeat(14, [] { return Key(K::Down, "Down"); })) return false;
    if (!Key(K::Return, "Return") || !Hold("popup")) return false;
    if (!Key(K::Down, "Down") || !Key(K::Return, "Return")) return false;
    // The pop-up keeps its selection: up to BIND TO A CLICK, then a capture Escape leaves.
    if (!Key(K::Return, "Return") || !Key(K::Up, "Up") || !Key(K::Return, "Return")) return false;
    return Hold("capture");
}

bool MouseCaptureAndLeave() {
    using K = sf::Keyboard;
    // The test clicked the right button at the capture hold; Escape now cancels a second capture.
    if (!Key(K::Return, "Return") || !Key(K::Return, "Return")) return false;
    if (!Key(K::Escape, "Escape")) return false;
    // UNBIND, then the pop-up's BACK.
    if (!Key(K::Return, "Return") || !Repeat(5, [] { return Key(K::Down, "Down"); }) || !Key(K::Return, "Return"))
        return false;
    if (!Key(K::Return, "Return") || !Key(K::Down, "Down") || !Key(K::Return, "Return")) return false;
    if (!Key(K::Escape, "Escape") || !OnScreen("SettingsScreen")) return false;
    // The options screen saves the settings on its way back.
    return Key(K::Escape, "Escape") && OnScreen("TitleScreen");
}

void RunBindingsScript() {
    if (!g_Bind.WaitFor([] { return g_Bind.ready; }, std::chrono::seconds(60))) return GiveUp("the game never settled");
    if (GamepadPage() && MousePage() && MouseCaptureAndLeave()) Logger::Get() << "bindings smoke finished\n";
    g_BindRequest = 3;
}

}  // namespace

int RunBindingsSmoke(int argc, char** argv) {
    std::thread script;
    const int result = RunGameMainGuarded(argc, argv, [&script](Game& game) {
        Narrator::Get().Shutdown();
        Narrator::Get().SetUp(std::make_unique<smoke::LoggingSpeech>(g_Bind));
        game.m_Narration = 1;
        platform::SetKeyboardSource(&g_BindKeyboard);
        platform::SetGamepadSource(&g_BindPads);
        platform::SetRawMouseSource(&g_BindRawMouse);
        game.m_SpecialEvents.push_back(std::make_shared<BindingsSmokeDriver>());
        game.m_SpecialEventsEnabled = true;
        script = std::thread(RunBindingsScript);
    });
    g_Bind.Update([] { g_Bind.stop = true; });
    if (script.joinable()) script.join();
    platform::SetKeyboardSource(nullptr);
    platform::SetGamepadSource(nullptr);
    platform::SetRawMouseSource(nullptr);
    return result;
}
