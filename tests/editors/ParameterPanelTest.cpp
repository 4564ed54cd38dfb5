// The parameter panel, status lines and selection lines, drawn through a
// recording backend over a paused 120 BPM song at 1280 x 720 (column width 26).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EditorTestRig.h"
#include "editors/EditorCommand.h"
#include "editors/PanelDrawBackend.h"
#include "graphics/RenderText.h"

namespace {

// Records every drawing call of the parameter panel as a Drawn entry, so the tests check counts,
// places, colours and texts without a window. A test builds an EditorRig, sets the editor globals
// and publishes them, calls the draw methods with a RecordingPanel, then filters what was recorded
// by kind and colour. The recorded order is the call order, which is also the stacking order. The
// last test uses no recorder and checks the selection lines as returned values. The editor globals
// outlive a rig, so a test sets those its expected numbers depend on.
struct Drawn {
    enum Kind { Fill, Outline, Line, UiText, Icon, Text } kind;
    ScreenRect r;
    PanelColor c;
    std::string text;
    int iconKind = -1;
    const RenderText* textObject = nullptr;
};

class RecordingPanel : public PanelDrawBackend {
public:
    void FilledRect(const ScreenRect& pixels, PanelColor colour) override { ops.push_back({Drawn::Fill, pixels, colour}); }
    void OutlinedRect(const ScreenRect& pixels, float, PanelColor colour) override {
        ops.push_back({Drawn::Outline, pixels, colour});
    }
    void Line(float x1, float y1, float x2, float y2, PanelColor colour) override {
        // The line is kept as its start and signed extent, so r.y is the y of its first end and w
        // or h may be negative.
        ops.push_back({Drawn::Line, ScreenRect{x1, y1, x2 - x1, y2 - y1}, colour});
    }
    void UiText(int x, int y, const std::string& text) override {
        ops.push_back({Drawn::UiText, ScreenRect{static_cast<float>(x), static_cast<float>(y), 0, 0}, {}, text});
    }
    void Icon(Bitmap*, int kind, const ScreenRect& pixels, float) override {
        Drawn d{Drawn::Icon, pixels, {}};
        d.iconKind = kind;
        ops.push_back(d);
    }
    void Text(RenderText& text, float x, float y) override {
        // The string is copied at the time of the call, so a later SetString on the same object
        // doesn't change what was recorded.
        Drawn d{Drawn::Text, ScreenRect{x, y, 0, 0}, {}, text.GetString()};
        d.textObject = &text;
        ops.push_back(d);
    }
    // Returns the matching entries in call order. The colour counts only for fills, outlines and
    // lines; texts and icons are recorded without one, so their callers pass {}.
    std::vector<Drawn> Of(Drawn::Kind kind, PanelColor c) const {
        std::vector<Drawn> out;
        for (const Drawn& d : ops)
            if (d.kind == kind && (kind == Drawn::UiText || kind == Drawn::Icon || kind == Drawn::Text || d.c == c))
                out.push_back(d);
        return out;
    }
    // Grows over successive draws until a test clears it, so counts cover every draw since the
    // last clear.
    std::vector<Drawn> ops;
};

constexpr PanelColor kWhite{255, 255, 255, 255};
constexpr PanelColor kGrid{34, 34, 34, 255};
constexpr PanelColor kBeat{85, 85, 85, 255};
// Shares its red, green and blue with kBeat; only the alpha tells a selection band from a beat
// line.
constexpr PanelColor kBand{85, 85, 85, 136};
constexpr PanelColor kModeZeroBand{102, 102, 68, 68};

// Publishing comes after the assignment, so other editor globals a test set beforehand go out with
// the zoom.
void Zoom(float z) {
    g_EditorZoom[0] = z;
    PublishEditorGlobals();
}

}  // namespace

TEST(ParameterPanel, GridBeatAndMeasureLines) {
    struct Case {
        float grid;
        float endBeats;
        size_t gridLines, beatLines, measureLines;
        std::vector<std::string> numbers;
    };
    // There are 1 / grid lines in each beat, one of them on the beat itself: 3 beats at 0.5 give
    // 6, 5 beats at 0.25 give 20. The end is exclusive, except that beat 0 is drawn even for an
    // end at 0. Measures start every 4 beats, so 5 beats hold two, at beats 0 and 4, and each
    // number is drawn twice.
    const std::vector<Case> cases = {
        {0.5f, 0.0f, 2, 1, 1, {"1", "1"}},  // content ending at beat 0: beat 0 only
        {0.5f, 3.0f, 6, 3, 1, {"1", "1"}},
        {0.25f, 5.0f, 20, 5, 2, {"1", "1", "2", "2"}},
    };
    for (const Case& c : cases) {
        EditorRig rig;
        rig.game->m_MusicEndSample = rig.song->PositionToSamples(c.endBeats);
        // Set before Zoom, whose publish covers the grid too.
        g_EditorGrid = Position(c.grid);
        Zoom(60.0f);  // one beat = 30 pixels: everything on screen
        RecordingPanel panel;
        rig.editor->DrawParameterPanel(0, &panel);
        EXPECT_EQ(panel.Of(Drawn::Line, kGrid).size(), c.gridLines) << c.endBeats;
        const auto white = panel.Of(Drawn::Fill, kWhite);
        EXPECT_EQ(white.size(), c.measureLines) << c.endBeats;
        // A beat that starts a measure is drawn white in place of grey, so the two counts add up
        // to the beats: 3 grey and 2 white for 5 beats.
        EXPECT_EQ(panel.Of(Drawn::Fill, kBeat).size() + white.size(), c.beatLines) << c.endBeats;
        for (const Drawn& d : white) EXPECT_EQ(d.r.w, 16.0f * 26.0f);
        std::vector<std::string> numbers;
        for (const Drawn& d : panel.Of(Drawn::UiText, {})) numbers.push_back(d.text);
        EXPECT_EQ(numbers, c.numbers);
        // Grid lines a grid step apart within the beat.
        const auto grid = panel.Of(Drawn::Line, kGrid);
        ASSERT_GE(grid.size(), 2u);
        // Later lines lie higher, at a smaller y, so the first minus the second is positive. A 0.5
        // step is about 15 pixels; the tolerance of a pixel allows for lines placed on whole
        // pixels.
        EXPECT_NEAR(grid[0].r.y - grid[1].r.y, c.grid * 30.0f, 1.01f);
    }
}

TEST(ParameterPanel, AnEmptyTimelineListDrawsBandsAndGrid) {
    EditorRig rig(0);
    rig.game->m_MusicEndSample = 0;
    // Column 10 has no timeline behind it, yet it is still highlighted, and its status text below
    // ends after the label.
    rig.editor->m_SelectedColumn[1] = 10;
    RecordingPanel panel;
    rig.editor->DrawParameterPanel(0, &panel);
    rig.editor->DrawParameterTimelines(0, &panel);
    ASSERT_GE(panel.ops.size(), 2u);
    EXPECT_EQ(panel.ops[0].r.w, 1280.0f / 3.0f);
    EXPECT_EQ(panel.ops[0].c, (PanelColor{0, 0, 0, 170}));
    // The highlight is inset by a tenth of a column: 260 + 2.6 = 262.6.
    EXPECT_NEAR(panel.ops[1].r.x, 26.0f * 10.0f + 2.6f, 1e-3f);
    EXPECT_EQ(panel.ops[1].c, (PanelColor{34, 34, 34, 204}));
    EXPECT_EQ(panel.Of(Drawn::Fill, kWhite).size(), 1u) << "the grid still";
    EXPECT_EQ(rig.editor->ParameterStatusText(), "Parameter: ");
}

TEST(ParameterPanel, WithoutACurrentSongNothingIsPlacedInTime) {
    EditorRig withTimelines;
    withTimelines.Set(0, 1.0f, 2.0f);
    t_CurrentSong = nullptr;
    RecordingPanel bare;
    withTimelines.editor->DrawParameterPanel(0, &bare);
    withTimelines.editor->DrawSelectionRange(0, &bare);
    withTimelines.editor->DrawParameterTimelines(0, &bare);
    EXPECT_EQ(bare.Of(Drawn::Fill, kWhite).size(), 0u);
    EXPECT_EQ(bare.Of(Drawn::Outline, PanelColor{255, 255, 136, 255}).size(), 0u);
    // The three calls together leave only two operations, as many as the background and column
    // bands that open the panel, which need no time.
    EXPECT_EQ(bare.ops.size(), 2u);
}

TEST(ParameterPanel, NodesIconsAndValueTexts) {
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> nodes;  // beat, value (kind 1)
        bool number = true;                           // the song's number timeline type
        size_t marks;
        bool firstMirrored;
    };
    // now = beat 8 at zoom 2: a beat is 306 pixels, beat 8 on the now line.
    const std::vector<Case> cases = {
        {"walk", {{7.0f, 1.0f}, {8.0f, 1.0f}, {9.0f, 1.0f}, {11.0f, 1.0f}, {12.0f, 1.0f}}, true, 2, false},
        {"falling", {{8.0f, 3.0f}, {9.0f, 1.0f}}, true, 2, true},
        {"rising", {{8.0f, 1.0f}, {9.0f, 3.0f}}, true, 2, false},
        {"falling, other type", {{8.0f, 3.0f}, {9.0f, 1.0f}}, false, 2, false},
    };
    for (const Case& c : cases) {
        EditorRig rig(0);
        EditableFloatTimeline number("n", "N", 0.0f, 0.0f, 1.0f);
        EditableUnwrappedFloatTimeline other("o", "O", 0.0f, 0.0f, 1.0f);
        for (auto [beat, value] : c.nodes) {
            number.m_Timeline.SetValue(Position(beat), value, 1);
            other.m_Timeline.SetValue(Position(beat), value, 1);
        }
        // The cast gives both arms of the conditional one pointer type. The list holds plain
        // pointers, so the timelines have to live until the drawing is done.
        rig.editor->m_ParameterTimelines = {c.number ? static_cast<EditableTimelineBase*>(&number) : &other};
        // Called after the list is replaced, so that the label expected below belongs to the new
        // timeline.
        rig.editor->RebuildParameterLabels();
        Zoom(2.0f);
        RecordingPanel panel;
        rig.editor->DrawParameterTimelines(44100 * 4, &panel);
        const auto marks = panel.Of(Drawn::Fill, kWhite);
        ASSERT_EQ(marks.size(), c.marks) << c.what;
        EXPECT_NEAR(marks[0].r.y, 612.0f, 0.5f);
        EXPECT_EQ(marks[0].r.w, 23.0f) << "0.9 of a column, whole pixels";
        const auto icons = panel.Of(Drawn::Icon, {});
        ASSERT_EQ(icons.size(), c.marks) << c.what;
        // A negative width means a mirrored icon. It appears only where the next value is lower, 3
        // then 1, and only for the number timeline type; the other type keeps its icon unmirrored
        // for the same values.
        EXPECT_EQ(icons[0].r.w < 0.0f, c.firstMirrored) << c.what;
        EXPECT_EQ(icons[0].iconKind, 1);
        EXPECT_GT(icons[1].r.w, 0.0f) << "the last node has no next";
        // The label at the bottom edge.
        const auto labels = panel.Of(Drawn::Text, {});
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0].r.y, 720.0f);
    }
}

TEST(ParameterPanel, DefaultKindsAndStackedValueTexts) {
    EditorRig rig(0);
    // A Default node shows its timeline's default kind; a kind out of range is stored as Default.
    EditableFloatTimeline cosine("c", "Camera Height", 0.0f, 0.0f, 1.0f, Interpolation_Cosine);
    cosine.m_Timeline.SetValue(Position(8.0f), 13.0f, 7);
    // A timeline whose default is Default too: no icon, and the kind is named "Default".
    EditableFloatTimeline plain("p", "Plain", 0.0f, 0.0f, 1.0f, Interpolation_Default);
    plain.m_Timeline.SetValue(Position(8.0f), 4.0f, 0);
    EditableVec3Timeline vector("v", "Vector", glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(1.0f));
    vector.m_Timeline.SetValue(Position(8.0f), glm::vec3(1.0f, 2.0f, 3.0f), 1);
    rig.editor->m_ParameterTimelines = {&cosine, &plain, &vector};
    // The 7 given above was out of range and has become 0, which is why the icon and the status
    // text below use the timeline's own Cosine.
    EXPECT_EQ(cosine.m_Timeline.m_Nodes[0].m_InterpolationType, 0);
    Zoom(2.0f);
    RecordingPanel panel;
    rig.editor->DrawParameterTimelines(44100 * 4, &panel);
    const auto icons = panel.Of(Drawn::Icon, {});
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].iconKind, Interpolation_Cosine);
    EXPECT_EQ(icons[0].r.x, 0.0f);
    EXPECT_EQ(icons[1].r.x, 2.0f * 26.0f) << "the Plain column draws none";
    const auto texts = panel.Of(Drawn::UiText, {});
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].r.y, 612.0f - 18.0f);
    // Two line breaks make three lines, one for each component, and no comma separator is left.
    // The taller text starts 60 pixels above the node, where a single line starts 18 above.
    EXPECT_EQ(std::count(texts[2].text.begin(), texts[2].text.end(), '\n'), 2) << texts[2].text;
    EXPECT_EQ(texts[2].text.find(", "), std::string::npos);
    EXPECT_EQ(texts[2].r.y, 612.0f - 60.0f);
    // One beat after the nodes, so the status has to report the value and kind of the last node
    // before the cursor.
    g_EditorCursor = Position(9.0f);
    PublishEditorGlobals();
    rig.editor->m_SelectedColumn[1] = 0;
    EXPECT_EQ(rig.editor->ParameterStatusText(), "Parameter: Camera Height (13 Cosine)");
    rig.editor->m_SelectedColumn[1] = 1;
    EXPECT_EQ(rig.editor->ParameterStatusText(), "Parameter: Plain (4 Default)");
    // Three timelines fill columns 0 to 2, so column 3 is the first without one and gives an empty
    // name.
    rig.editor->m_SelectedColumn[1] = 3;
    EXPECT_EQ(rig.editor->ParameterStatusText(), "Parameter: ");
}

TEST(ParameterPanel, SelectionBandsAndCursorBars) {
    struct Case {
        int mode;
        float cursor, anchor;
        int selected, anchorColumn;
        size_t bands, modeZeroBands, brightBars, faintBars;
    };
    // Columns 1 to 2 over a span of beats give a band each, and mode 0 adds one more in its own
    // colour. Without a span, columns 1 to 3 give a bright bar on the selected column 3 and faint
    // ones on 1 and 2. With 15 to 17, only column 15 can have a bar, and it is faint because the
    // selected one is 17.
    const std::vector<Case> cases = {
        {1, 1.0f, 0.0f, 2, 1, 2, 0, 1, 0},
        {0, 1.0f, 0.0f, 2, 1, 2, 1, 1, 0},
        {1, 1.0f, 1.0f, 3, 1, 0, 0, 1, 2},  // no span: faint bars on the other columns
        {1, 1.0f, 1.0f, 17, 15, 0, 0, 0, 1},  // columns past 15 have no bar
    };
    for (const Case& c : cases) {
        EditorRig rig;
        rig.editor->m_EditorMode = c.mode;
        rig.Columns(c.selected, c.anchorColumn, c.mode);
        rig.Select(c.cursor, c.anchor);
        Zoom(60.0f);
        RecordingPanel panel;
        rig.editor->DrawSelectionRange(0, &panel);
        const auto bands = panel.Of(Drawn::Fill, kBand);
        ASSERT_EQ(bands.size(), c.bands) << c.mode << " " << c.selected;
        EXPECT_EQ(panel.Of(Drawn::Fill, kModeZeroBand).size(), c.modeZeroBands);
        EXPECT_EQ(panel.Of(Drawn::Outline, PanelColor{255, 255, 136, 255}).size(), c.brightBars);
        EXPECT_EQ(panel.Of(Drawn::Outline, PanelColor{255, 255, 136, 85}).size(), c.faintBars);
        if (!bands.empty()) {
            // Grown by 2: a pixel out on every side; beat 1 is 30 pixels above beat 0.
            EXPECT_EQ(bands[0].r.x, 26.0f * 1.0f - 1.0f);
            EXPECT_EQ(bands[0].r.w, 28.0f);
            EXPECT_NEAR(bands[0].r.y, 612.0f - 1.0f, 0.5f);
            // The band starts at beat 0 and runs up the screen, so its height is negative: -30.6 +
            // 2 = -28.6.
            EXPECT_NEAR(bands[0].r.h, -30.6f + 2.0f, 0.5f);
        }
    }
}

TEST(ParameterPanel, CursorStatusAndUnsavedMarker) {
    EditorRig rig;
    rig.Select(2.5f, 2.5f);
    PublishEditorGlobals();
    RecordingPanel panel;
    rig.editor->DrawCursorStatus(&panel);
    auto texts = panel.Of(Drawn::Text, {});
    ASSERT_EQ(texts.size(), 1u) << "no unsaved marker";
    EXPECT_EQ(texts[0].text, "Cursor position: 2 1/2   Measure: 1");
    EXPECT_EQ(texts[0].r.y, 0.04f);
    // Not rebuilt while the cursor stays.
    rig.editor->m_CursorStatusText->SetString("kept");
    rig.game->m_UnsavedEditorChanges = true;
    panel.ops.clear();
    rig.editor->DrawCursorStatus(&panel);
    texts = panel.Of(Drawn::Text, {});
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "kept");
    EXPECT_EQ(texts[1].text, "Unsaved Changes");
    EXPECT_EQ(texts[1].r.y, 0.02f);
    rig.Select(9.0f, 9.0f);
    PublishEditorGlobals();
    rig.editor->DrawCursorStatus(&panel);
    // Measures count from 1 with 4 beats each, so beat 9 is in the third, which starts at beat 8.
    // The text object is read directly, so the entries of earlier draws don't matter here.
    EXPECT_EQ(rig.editor->m_CursorStatusText->GetString(), "Cursor position: 9   Measure: 3");
}

TEST(ParameterPanel, TheUnsavedMarkerIsDrawnWhileTheMainThreadEdits) {
    // The render thread draws the cursor status while the main thread's edits
    // mark the track unsaved (run under the thread sanitizer too).
    struct Edit : EditorCommand {
        void Do() override {}
        void Undo() override {}
    };
    EditorRig rig;
    PublishEditorGlobals();
    RecordingPanel first;
    rig.editor->DrawCursorStatus(&first);
    ASSERT_EQ(first.Of(Drawn::Text, {}).size(), 1u) << "no unsaved marker before an edit";
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread render([&] {
        // The recorder belongs to this thread alone; the two threads share only the rig and the
        // two atomics.
        RecordingPanel panel;
        while (!stop.load() || frames.load() < 20) {
            panel.ops.clear();
            rig.editor->DrawCursorStatus(&panel);
            frames.fetch_add(1);
        }
    });
    const int seen = frames.load();
    // Makes at least 20 edits and goes on until 3 more frames have been counted, so that edits and
    // draws overlap however late the thread starts. The render loop ends only after stop is set,
    // so this wait always sees new frames.
    for (int i = 0; i < 20 || frames.load() < seen + 3; ++i) rig.editor->ExecuteCommand(std::make_unique<Edit>());
    stop = true;
    // Joined before the last draw, so the status is never drawn from two threads at once and the
    // final check sees all edits.
    render.join();
    RecordingPanel last;
    rig.editor->DrawCursorStatus(&last);
    const auto texts = last.Of(Drawn::Text, {});
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].text, "Unsaved Changes");
}

TEST(ParameterPanel, SelectionLinesAcrossTheTrack) {
    struct Case {
        float cursor, anchor, grid;
        std::vector<float> alphas;
    };
    // Lines stand at both ends and at each grid step between them: beats 0 to 2 at 0.5 give 5, the
    // inner three faint. Swapping cursor and anchor changes nothing, and an empty selection gives
    // a single full line. A third isn't exact in binary, so that case checks that rounding neither
    // drops nor doubles the line at the end.
    const std::vector<Case> cases = {
        {1.5f, 1.5f, 0.5f, {1.0f}},
        {2.0f, 0.0f, 0.5f, {1.0f, 0.2f, 0.2f, 0.2f, 1.0f}},
        {0.0f, 2.0f, 0.5f, {1.0f, 0.2f, 0.2f, 0.2f, 1.0f}},
        {0.0f, 1.0f, 1.0f / 3.0f, {1.0f, 0.2f, 0.2f, 1.0f}},
    };
    for (const Case& c : cases) {
        EditorRig rig;
        rig.Select(c.cursor, c.anchor);
        g_EditorGrid = Position(c.grid);
        PublishEditorGlobals();
        const auto lines = rig.editor->SelectionLinesOnTrack();
        std::vector<float> alphas;
        for (const auto& line : lines) {
            alphas.push_back(line.alpha);
            EXPECT_NEAR(glm::length(line.to - line.from), 40.0f, 1e-3f);
        }
        EXPECT_EQ(alphas, c.alphas) << c.cursor << " " << c.anchor;
    }
}
