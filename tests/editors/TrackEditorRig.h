/*
 * Sets up a paused game with its song, menu bar, dialogs and track editor, and lets tests drive
 * the editor without a window loop. A test usually lays out points, selects some, runs a menu row
 * by its label, answers any prompt that opens and then compares the points or reads the messages.
 * The rig owns the game, entry and song, while the game owns the editor, so the rig's editor
 * pointer is valid only as long as the game keeps it.
 */
#pragma once
// The track editor tests' paused game: a 60 BPM song with the track editor current.
#include <gtest/gtest.h>

#include <SFML/Window/Keyboard.hpp>

#include <memory>
#include <string>
#include <vector>

#include "core/CoreTestSupport.h"
#include "core/Game.h"
#include "editors/TrackEditor.h"
#include "library/SongData.h"
#include "song/Song.h"
#include "song/Track.h"
#include "support/TestSupport.h"
#include "ui/AskYesNo.h"
#include "ui/GetTextFromUser.h"
#include "ui/Menu.h"
#include "ui/MenuBar.h"
#include "ui/MenuCommand.h"
#include "ui/RecordingNarrator.h"

namespace {

using K = sf::Keyboard;
using Points = std::vector<TrackControlPoint>;

KeyBinding Key(int key, bool shift = false, bool ctrl = false, bool alt = false) { return KeyBinding{key, shift, ctrl, alt}; }

// A paused game on a 60 BPM song (one beat a second) with the track editor current.
class TrackEditorRig {
public:
    // The spline is rebuilt from the reset points before the editor is created, and the editor is
    // made current before Activate runs.
    explicit TrackEditorRig(bool advanced = true) {
        testsupport::MakeGameWithSong(game, entry, song, 60.0f);
        game->m_Paused = true;
        game->m_Narration = 1;
        game->m_SongEndSample = song->PositionToSamples(64.0);
        game->m_TextEntryDialog = std::make_unique<GetTextFromUser>();
        game->m_YesNoDialog = std::make_unique<AskYesNo>();
        game->BuildEditorMenuBar();
        g_EditorCursor = g_EditorAnchor = Position(0.0f);
        entry->m_AdvancedSplineEditor = advanced;
        Track& t = *game->m_Track;
        t.ResetControlPoints();
        t.RebuildSpline();
        game->m_TrackEditor = std::make_unique<TrackEditor>();
        editor = game->m_TrackEditor.get();
        game->m_CurrentEditor = editor;
        editor->Activate();
    }
    // The current-editor pointer is cleared before the editor it refers to is freed. The globals
    // are cleared here because the members go only after this body, the song before the game.
    ~TrackEditorRig() {
        game->m_CurrentEditor = nullptr;
        game->m_TrackEditor.reset();
        t_CurrentSong = nullptr;
        g_Game = nullptr;
    }
    Track& track() { return *game->m_Track; }
    Points& points() { return track().m_ControlPoints; }
    // A straight track of n points 100 apart along +z.
    void Straight(int n) {
        // Replaces the whole track: n = 3 gives z = 0, 100 and 200, and n = 0 leaves no points.
        points().clear();
        for (int i = 0; i < n; ++i) {
            TrackControlPoint cp;
            cp.position = math::Vec3(0.0f, 0.0f, 100.0f * static_cast<float>(i));
            cp.up = math::Vec3(0.0f, 1.0f, 0.0f);
            points().push_back(cp);
        }
        track().RebuildSpline();
    }
    void Select(int selected, int range) {
        // Writes the two indices directly and without a range check, bypassing the editor's own
        // selection code.
        editor->m_SelectedPoint = selected;
        editor->m_RangePoint = range;
    }
    MenuCommand* Row(const std::string& label) {
        // Labels must match exactly, the track commands are searched first, and an unknown label
        // gives null.
        for (auto* list : {&editor->m_EditTrackCommands, &editor->m_ManipulatorCommands})
            for (auto& c : *list)
                if (c->m_Text == label) return c.get();
        return nullptr;
    }
    void Run(const std::string& label) {
        MenuCommand* row = Row(label);
        // A failed assertion leaves only this helper; the calling test carries on.
        ASSERT_NE(row, nullptr) << label;
        row->Run();
    }
    // The index of a drop-down of the bar.
    int BarIndex(const Menu* menu) {
        for (size_t i = 0; i < game->m_EditorMenuBar->MenuCount(); ++i)
            if (game->m_EditorMenuBar->DropDown(i).m_DropDown.get() == menu) return static_cast<int>(i);
        return -1;
    }
    void Answer(GetTextFromUser& prompt, const std::string& text, bool confirmed) {
        ASSERT_TRUE(prompt.IsOpen());
        // The callback is copied and the prompt closed before the call, so a callback that opens
        // the same prompt again leaves it open.
        auto callback = prompt.m_OnResult;
        prompt.m_Open = false;
        callback(text, confirmed);
    }
    std::vector<std::string> Messages() { return TakeScreenMessages(*game); }
    std::string LastSpoken() const { return narrator.requests.empty() ? "" : narrator.requests.back().text; }

    RecordingNarrator narrator;
    std::unique_ptr<Game> game;
    std::unique_ptr<SongData> entry;
    std::unique_ptr<Song> song;
    TrackEditor* editor = nullptr;
};

bool Near(const math::Vec3& a, const math::Vec3& b, float eps = 1e-4f) { return glm::length(a - b) <= eps; }

// Order matters and floats are compared exactly, but only these four fields count.
bool SamePoints(const Points& a, const Points& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].position != b[i].position || a[i].up != b[i].up || a[i].IsAnchor != b[i].IsAnchor ||
            a[i].AnchorDistance != b[i].AnchorDistance)
            return false;
    return true;
}

}  // namespace
