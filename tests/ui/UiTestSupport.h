#pragma once
#include <SFML/Window/Event.hpp>

#include <string>
#include <vector>

#include "audio/PlayInstrument.h"
#include "core/CoreTestSupport.h"
#include "platform/MousePosition.h"
#include "ui/RecordingNarrator.h"
#include "ui/UIBase.h"

// A game without a window, a pointer the test moves, a recording narrator and
// a count of the interface sounds asked for.
class UiFixture {
public:
    UiFixture() {
        platform::SetMousePositionSource(&mouse);
        game->m_windowWidth = 1280;
        game->m_windowHeight = 720;
        game->m_LayoutWidth = 1152;
        game->m_MouseActive = true;
        game->m_Narration = 1;
        g_PlayInstrumentObserver = [this](Instrument** instrument, int) {
            if (instrument == &game->m_CursorMoveInstrument) ++cursorMoves;
            if (instrument == &game->m_SettingAdjustInstrument) ++settingAdjusts;
        };
    }
    ~UiFixture() {
        g_PlayInstrumentObserver = nullptr;
        g_ModalFocusStack.clear();
        platform::SetMousePositionSource(nullptr);
    }

    static sf::Event Key(sf::Keyboard::Key code, bool pressed = true, bool ctrl = false, bool shift = false) {
        sf::Event e{};
        e.type = pressed ? sf::Event::KeyPressed : sf::Event::KeyReleased;
        e.key.code = code;
        e.key.control = ctrl;
        e.key.shift = shift;
        return e;
    }
    static sf::Event Mouse(bool pressed) {
        sf::Event e{};
        e.type = pressed ? sf::Event::MouseButtonPressed : sf::Event::MouseButtonReleased;
        e.mouseButton.button = sf::Mouse::Left;
        return e;
    }
    std::vector<std::string> Spoken() const {
        std::vector<std::string> texts;
        for (const auto& r : narrator.requests) texts.push_back(r.text);
        return texts;
    }

    ScopedGame game;
    platform::FakeMousePosition mouse;
    RecordingNarrator narrator;
    int cursorMoves = 0;
    int settingAdjusts = 0;
};
