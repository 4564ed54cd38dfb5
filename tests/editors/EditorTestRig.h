/*
 * Builds the surroundings an editor test needs and lets the test read back what the editor did.
 * The EditorRig constructor makes game and song, resets the editor globals, then creates the
 * timelines and a ProbeEditor that points to them. Tests feed it events made by Key, Wheel and
 * Button, and read the results from the timelines, the narrator, the screen messages and the
 * probe's records. The globals are shared by the whole process, so two rigs alive at once would
 * disturb each other.
 */
#pragma once
// A paused game with a song at a given tempo, a recording narrator, an in-memory
// clipboard and an editor over a few number timelines of its own.
#include <SFML/Window/Event.hpp>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/CoreTestSupport.h"
#include "core/Game.h"
#include "editors/Editor.h"
#include "library/SongData.h"
#include "platform/Clipboard.h"
#include "song/EditableTimeline.h"
#include "song/Song.h"
#include "support/TestSupport.h"
#include "ui/RecordingNarrator.h"

// Records each timeline report and whether the list lock was free by then.
class ProbeEditor : public Editor {
public:
    void OnTimelinesEdited(const TimelineEditBits& bits) override {
        bool free = false;
        // The lock is tried from another thread because trying a mutex the calling thread already
        // holds is undefined for std::mutex, and would succeed for a recursive one. The join makes
        // it safe to read free afterwards.
        std::thread([&] {
            if (m_TimelinesMutex.try_lock()) {
                free = true;
                m_TimelinesMutex.unlock();
            }
        }).join();
        // Both lists grow together, so entry i of one belongs to entry i of the other.
        edits.push_back(bits);
        lockFreeAtEdit.push_back(free);
    }
    // Counts instead of calling the base, so cursor moves add no speech of their own to what
    // Spoken returns.
    void AnnounceCursor() override { ++cursorAnnouncements; }
    bool Is3D() const override { return is3D; }
    bool CursorFollowsPlayback() const override { return follows; }
    bool JumpToNode(bool forward, const Modifiers& modifiers) override {
        jumpModifiers.push_back(modifiers);
        // The base still makes the jump, so tests see its real effect as well as the recorded
        // modifiers.
        return Editor::JumpToNode(forward, modifiers);
    }
    std::vector<Modifiers> jumpModifiers;
    std::vector<TimelineEditBits> edits;
    std::vector<bool> lockFreeAtEdit;
    int cursorAnnouncements = 0;
    bool is3D = false;
    bool follows = true;
};

class EditorRig {
public:
    explicit EditorRig(size_t timelineCount = 3, float bpm = 120.0f) {
        // Fills game, entry and song, which the lines below use.
        testsupport::MakeGameWithSong(game, entry, song, bpm);
        game->m_Paused = true;
        game->m_Narration = 1;
        game->m_windowWidth = 1280;
        game->m_windowHeight = 720;
        game->m_SongEndSample = song->PositionToSamples(64.0);
        // These globals outlive a rig, so each one starts by undoing what an earlier test left.
        g_EditorCursor = g_EditorAnchor = Position(0.0f);
        g_EditorGrid = Position(0.5f);
        g_EditorZoom[0] = 40.0f;
        g_EditorZoom[1] = 150.0f;
        g_EditorCameraAngles[0] = 1.57f;
        g_EditorCameraAngles[1] = -0.61f;
        g_LastAutoScrollMs = 0;
        for (bool& held : g_EditorMouseHeld) held = false;
        g_UseGameCamera = false;
        // The backend is a plain pointer to a member, which the destructor must take back before
        // the member goes.
        platform::SetClipboardBackend(&clipboard);
        for (size_t i = 0; i < timelineCount; ++i)
            timelines.push_back(std::make_unique<EditableFloatTimeline>("k" + std::to_string(i), "T" + std::to_string(i),
                                                                      0.0f, 5.0f, 1.0f));
        editor = std::make_unique<ProbeEditor>();
        // The editor gets plain pointers; the timelines vector keeps ownership.
        for (auto& t : timelines) editor->m_ParameterTimelines.push_back(t.get());
        editor->m_EditorMode = 1;
        // Integer division gives 26, the column width the mouse tests count with.
        editor->m_ColumnWidth = 1280 / 48;
    }
    ~EditorRig() {
        // The editor goes first, while the timelines, song and game it works on still exist. The
        // global pointers are cleared next, since the objects behind them are destroyed right
        // after this body.
        editor.reset();
        platform::SetClipboardBackend(nullptr);
        t_CurrentSong = nullptr;
        g_Game = nullptr;
    }
    EditableFloatTimeline& T(size_t i) { return *timelines[i]; }
    // Nodes of timeline i as (position, value, kind).
    std::vector<std::tuple<float, float, int>> Nodes(size_t i) {
        std::vector<std::tuple<float, float, int>> out;
        for (const auto& n : timelines[i]->m_Timeline.m_Nodes)
            out.emplace_back(n.m_Position.value, n.m_Value, n.m_InterpolationType);
        return out;
    }
    void Set(size_t i, float beat, float value, int kind = 1) { T(i).m_Timeline.SetValue(Position(beat), value, kind); }
    void Select(float cursor, float anchor) {
        g_EditorCursor = Position(cursor);
        g_EditorAnchor = Position(anchor);
    }
    // Columns are kept per editor mode; the default matches the mode 1 set in the constructor.
    void Columns(int selected, int anchor, int mode = 1) {
        editor->m_SelectedColumn[mode] = selected;
        editor->m_AnchorColumn[mode] = anchor;
    }
    // Returns everything spoken since the rig was made, so tests look at the last entry, whereas
    // Messages empties the list it reads.
    std::vector<std::string> Spoken() const {
        std::vector<std::string> out;
        for (const auto& r : narrator.requests) out.push_back(r.text);
        return out;
    }
    std::vector<std::string> Messages() { return TakeScreenMessages(*game); }
    static sf::Event Key(sf::Keyboard::Key code, bool shift = false, bool ctrl = false, bool alt = false) {
        sf::Event e{};
        e.type = sf::Event::KeyPressed;
        e.key.code = code;
        e.key.shift = shift;
        e.key.control = ctrl;
        e.key.alt = alt;
        return e;
    }
    static sf::Event Wheel(int delta) {
        sf::Event e{};
        e.type = sf::Event::MouseWheelMoved;
        e.mouseWheel.delta = delta;
        return e;
    }
    static sf::Event Button(sf::Mouse::Button b, int x, int y) {
        sf::Event e{};
        e.type = sf::Event::MouseButtonPressed;
        e.mouseButton.button = b;
        e.mouseButton.x = x;
        e.mouseButton.y = y;
        return e;
    }

    // Members are destroyed in reverse order, so narrator and clipboard outlast the game and
    // editor that may use them.
    RecordingNarrator narrator;
    platform::MemoryClipboard clipboard;
    std::unique_ptr<Game> game;
    std::unique_ptr<SongData> entry;
    std::unique_ptr<Song> song;
    std::vector<std::unique_ptr<EditableFloatTimeline>> timelines;
    std::unique_ptr<ProbeEditor> editor;
};
