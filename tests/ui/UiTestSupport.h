/*
 * Prepares the shared state that widget tests run against and puts it back afterwards. The fixture
 * routes pointer reads to its own mouse, fills in the game's layout fields, and plants three local
 * instruments as interface sounds. Tests then put events into the game's frame lists and run input
 * handling; requested sounds arrive on g_NoteQueue, where they are told apart by instrument
 * address. The queue, the focus stack and the mouse source are global, so only one fixture should
 * be alive at a time.
 */
#pragma once
#include <SFML/Window/Event.hpp>

#include <string>
#include <vector>

#include "audio/Instrument.h"
#include "audio/Mixer.h"
#include "song/SongNote.h"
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
        // Stand-ins in the interface-sound holders, so the requests on the note
        // queue say which sound was asked for.
        DrainNoteQueue();
        game->m_CursorMoveInstrument = &cursorMoveSound;
        game->m_SettingAdjustInstrument = &settingAdjustSound;
        game->m_MenuSelectionInstrument = &menuSelectionSound;
    }
    // Runs while all members still exist: the game must let go of the three instruments before
    // they are destroyed, and the global mouse source before the fake mouse goes.
    ~UiFixture() {
        DrainNoteQueue();
        game->m_CursorMoveInstrument = nullptr;
        game->m_SettingAdjustInstrument = nullptr;
        game->m_MenuSelectionInstrument = nullptr;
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
    // The event's own x and y stay 0; tests place the pointer through the mouse member instead.
    static sf::Event Mouse(bool pressed) {
        sf::Event e{};
        e.type = pressed ? sf::Event::MouseButtonPressed : sf::Event::MouseButtonReleased;
        e.mouseButton.button = sf::Mouse::Left;
        return e;
    }
    // Returns a fresh copy on each call, so don't keep a reference to an element past the
    // statement.
    std::vector<std::string> Spoken() const {
        std::vector<std::string> texts;
        for (const auto& r : narrator.requests) texts.push_back(r.text);
        return texts;
    }

    // Interface sounds asked for so far.
    int CursorMoves() {
        DrainNoteQueue();
        return m_CursorMoves;
    }
    int SettingAdjusts() {
        DrainNoteQueue();
        return m_SettingAdjusts;
    }
    int MenuSelections() {
        DrainNoteQueue();
        return m_MenuSelections;
    }

    ScopedGame game;
    platform::FakeMousePosition mouse;
    RecordingNarrator narrator;
    Instrument cursorMoveSound{"CursorMove", "", nullptr, true};
    Instrument settingAdjustSound{"SettingAdjust", "", nullptr, true};
    Instrument menuSelectionSound{"MenuSelection", "", nullptr, true};

private:
    // Empties the queue for good, so one pass must update all three counters: asking for cursor
    // moves first would otherwise lose the setting sounds. Totals run from the fixture's start and
    // reading doesn't reset them. Notes for other instruments are dropped.
    void DrainNoteQueue() {
        SongNote note;
        while (g_NoteQueue.try_dequeue(note)) {
            if (note.m_Instrument == &cursorMoveSound) ++m_CursorMoves;
            if (note.m_Instrument == &settingAdjustSound) ++m_SettingAdjusts;
            if (note.m_Instrument == &menuSelectionSound) ++m_MenuSelections;
        }
    }
    int m_CursorMoves = 0;
    int m_SettingAdjusts = 0;
    int m_MenuSelections = 0;
};
