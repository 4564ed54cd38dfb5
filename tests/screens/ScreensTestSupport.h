#pragma once
#include <SFML/Window/Event.hpp>

#include <filesystem>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "audio/Announcer.h"
#include "audio/Instrument.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "ui/Screen.h"
#include "platform/Clipboard.h"
#include "platform/OpenExternal.h"
#include "platform/Time.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"

// A menu announcer pack that notes the forced events it is asked for.
class FrontEndAnnouncer : public Announcer {
public:
    FrontEndAnnouncer() : Announcer("FrontEnd") {}
    void Play(const std::string& eventName, float, bool forced) override {
        if (forced) events.push_back(eventName);
    }
    std::vector<std::string> events;
};

// A headless game on a settable clock, in a fresh working folder, with a
// recording narrator, announcer, clipboard and launcher; frames run as the
// main loop runs them (a modal dialog takes the input, else the screen).
class FrontEndFixture {
public:
    FrontEndFixture() {
        ui.mouse.available = false;
        // A game clock of 0 would read as "not started" to the tweens.
        clock.AdvanceMs(2000);
        game->m_MouseActive = false;
        game->m_LastInputDevice = 0;
        auto announcer = std::make_unique<FrontEndAnnouncer>();
        this->announcer = announcer.get();
        g_Announcers["FrontEnd"] = std::move(announcer);
        game->m_MenuAnnouncer = "FrontEnd";
        game->m_MenuAnnouncerSet = true;
        game->m_ScreenEnterInstrument = &screenEnterSound;
        platform::SetClipboardBackend(&clipboard);
        platform::SetExternalLauncher(&launcher);
        // The log stays where the test program opened it; LogCapture reads it here.
        std::filesystem::create_directories(folder.Path() / "logs");
        std::error_code ec;
        std::filesystem::create_symlink(startFolder / "logs" / "log.txt", folder.Path() / "logs" / "log.txt", ec);
    }
    ~FrontEndFixture() {
        game->GoToScreen(nullptr);
        game->m_ScreensToDelete.clear();
        game->m_TitleMusicPlayer.m_WantedPath.clear();
        g_ModalFocusStack.clear();
        g_Announcers.erase("FrontEnd");
        platform::SetClipboardBackend(nullptr);
        platform::SetExternalLauncher(nullptr);
    }

    void Frame(std::vector<sf::Event> keys = {}, std::vector<ControllerEvent> pads = {}) {
        game->m_FrameEvents = std::move(keys);
        game->m_FrameControllerEvents = std::move(pads);
        if (UIBase* modal = GetModalFocus()) {
            modal->HandleInput();
            game->m_FrameEvents.clear();
            game->m_FrameControllerEvents.clear();
        }
        if (game->m_CurrentScreen) game->m_CurrentScreen->Update();
        game->m_FrameEvents.clear();
        game->m_FrameControllerEvents.clear();
        game->m_ScreensToDelete.clear();
    }
    void Press(sf::Keyboard::Key key, bool ctrl = false) { Frame({UiFixture::Key(key, true, ctrl)}); }
    void Pad(int button) { Frame({}, {ControllerEvent{0, 0, button}}); }
    std::string Current() const { return game->m_CurrentScreen ? game->m_CurrentScreen->GetName() : "null"; }
    template <class T>
    T& ScreenAs() {
        return *static_cast<T*>(game->m_CurrentScreen.get());
    }
    // Frames on the clock until more than `ms` have passed.
    void Wait(int ms) {
        for (int t = 0; t < ms; t += 100) {
            clock.AdvanceMs(static_cast<uint64_t>(std::min(100, ms - t)));
            Frame();
        }
    }

    // Declared first: the game reads it until it goes.
    platform::FakeClock clock{5000000};
    platform::ScopedClockSource clockGuard{&clock};
    // The log starts (if it has not) in the test program's folder, not the fresh one.
    bool loggerStarted = (Logger::Get(), true);
    std::filesystem::path startFolder = std::filesystem::current_path();
    testsupport::ScopedWorkingFolder folder;
    UiFixture ui;
    ScopedGame& game = ui.game;
    FrontEndAnnouncer* announcer = nullptr;
    Instrument screenEnterSound{"SettingAdjust", "", nullptr, true};
    platform::MemoryClipboard clipboard;
    platform::RecordingLauncher launcher;
};
