// The game's batched panel backend against the panel drawn one primitive at a
// time through the Draw2D helpers, Bitmap::Draw and RenderText::Draw: the same
// pixels in the scene and bright outputs, with the game's blending, including a
// crowded panel whose texts, icons and node marks overlap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "../core/CoreTestSupport.h"
#include "../render/RenderTestSupport.h"
#include "OneByOnePanel.h"
#include "core/Game.h"
#include "editors/Editor.h"
#include "editors/PanelDrawBackend.h"
#include "graphics/Bitmap.h"
#include "graphics/Draw2D.h"
#include "graphics/RenderText.h"
#include "graphics/graphics.h"
#include "library/SongData.h"
#include "song/EditableTimeline.h"
#include "song/Song.h"
#include "support/GlHarness.h"

namespace {

class PanelEditor : public Editor {};

// The scene half of a read-back as a binary PPM, for a person to look at.
void KeepPicture(const std::vector<testsupport::Rgba>& pixels, int width, int height, const std::string& name) {
    const char* keep = std::getenv("KORVANE_CAPTURE_DIR");
    if (!keep) return;
    std::ofstream out(std::filesystem::path(keep) / (name + ".ppm"), std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (int i = 0; i < width * height; ++i) out << pixels[i].r << pixels[i].g << pixels[i].b;
}

// The panel at 960 x 540 on the test render thread, the game's fonts and the
// interpolation icons of the laid-out run folder.
class PanelBatchGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path images = rendertest::RunFolder() / "Images";
        if (!std::filesystem::exists(images / "InterpolationIcon0.png")) GTEST_SKIP() << "build/run is not laid out";
        testsupport::LinkContentFonts();
        m_Game = std::make_unique<ScopedGame>();
        game().m_AssetFolder = ".\\";
        m_Harness = std::make_unique<testsupport::GlHarness>(game(), kPanelWidth, kPanelHeight);
        if (!m_Harness->Ok()) GTEST_SKIP() << m_Harness->Problem();
        m_Harness->BuildGameShaders();
        gl().Run([this] {
            game().m_FontVT323.Load("Fonts/VT323-Regular.ttf", 1.0f);
            game().m_FontRajdhaniRegular.Load("Fonts/Rajdhani-Regular.ttf", 1.0f);
        });
        m_Entry.m_GameVersion = 2;
        m_Song.m_SongData = &m_Entry;
        m_Song.RebuildTempoMap();
        game().m_MusicEndSample = m_Song.PositionToSamples(400.0);
        m_Editor = std::make_unique<PanelEditor>();
        // The icons from the laid-out run folder, pointed there on the thread that makes their textures.
        gl().Run([&] {
            for (int k = 1; k <= 5; ++k) {
                Bitmap& icon = *m_Editor->m_InterpolationIcons[k];
                icon.SetSourceString((images / ("InterpolationIcon" + std::to_string(k - 1) + ".png")).string(), true);
                icon.FreeCpuCopy();
                icon.ReleaseGpu();
            }
        });
        m_Editor->m_EditorMode = 1;
        m_Editor->m_ColumnWidth = kPanelWidth / 48;
        m_Editor->m_SelectedColumn[1] = 3;
        m_Editor->m_AnchorColumn[1] = 6;
    }
    void TearDown() override {
        if (m_Harness && m_Harness->Ok()) gl().Run([this] {
                m_Editor.reset();
                t_CurrentSong = nullptr;
                GraphicsBase::ReleaseMatching(nullptr);
            });
        m_Harness.reset();
        m_Editor.reset();
        m_Timelines.clear();
        m_Game.reset();
        g_EditorZoom[0] = 40.0f;
        g_EditorGrid = Position(0.5f);
        g_EditorCursor = g_EditorAnchor = Position(0.0f);
        PublishEditorGlobals();
    }
    Game& game() { return **m_Game; }
    testsupport::GlHarness& gl() { return *m_Harness; }

    // `perBeat` nodes a beat on each of `count` timelines, values `scale` times a
    // repeating pattern, every kind in turn.
    void MakeTimelines(int count, int perBeat, float scale) {
        for (int t = 0; t < count; ++t) {
            m_Timelines.push_back(
                std::make_unique<EditableFloatTimeline>("k", "Parameter " + std::to_string(t), 0.0f, 1.0f, 1.0f));
            for (int i = 0; i < 400 * perBeat; ++i)
                m_Timelines.back()->m_Timeline.m_Nodes.emplace_back(
                    Position(static_cast<float>(i) / static_cast<float>(perBeat)),
                    scale * static_cast<float>((i + t) % 7), (i + t) % 6);
            m_Editor->m_ParameterTimelines.push_back(m_Timelines.back().get());
        }
        m_Editor->RebuildParameterLabels();
    }
    // The five panel calls as the song editor makes them, through `backend`
    // (null: the game's own), on a cleared target; both outputs read back.
    std::vector<testsupport::Rgba> Draw(PanelDrawBackend* backend, int64_t now, bool song) {
        // Twice: textures and glyph pages are made on first use.
        for (int pass = 0; pass < 2; ++pass) {
            gl().Clear();
            gl().Run([&] {
                t_CurrentSong = song ? &m_Song : nullptr;
                m_Editor->DrawParameterPanel(now, backend);
                m_Editor->DrawParameterTimelines(now, backend);
                m_Editor->DrawSelectionRange(now, backend);
                m_Editor->DrawCursorStatus(backend);
                m_Editor->DrawParameterStatus(backend);
                t_CurrentSong = nullptr;
            });
        }
        std::vector<testsupport::Rgba> both = gl().ReadAll(0);
        const std::vector<testsupport::Rgba> bright = gl().ReadAll(1);
        both.insert(both.end(), bright.begin(), bright.end());
        return both;
    }
    // Pixels that differ, and how many were drawn at all.
    void Compare(const std::vector<testsupport::Rgba>& a, const std::vector<testsupport::Rgba>& b, int& differ,
                 int& drawn) {
        differ = drawn = 0;
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            drawn += a[i].a != 0;
            differ += a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b || a[i].a != b[i].a;
        }
    }

    static constexpr int kPanelWidth = 960;
    static constexpr int kPanelHeight = 540;
    std::unique_ptr<ScopedGame> m_Game;
    std::unique_ptr<testsupport::GlHarness> m_Harness;
    SongData m_Entry;
    Song m_Song;
    std::vector<std::unique_ptr<EditableFloatTimeline>> m_Timelines;
    std::unique_ptr<PanelEditor> m_Editor;
};

TEST_F(PanelBatchGlTest, TheBatchedPanelDrawsWhatTheOneByOnePanelDrew) {
    struct Case {
        const char* name;
        int timelines, perBeat;
        float valueScale, zoom, grid, cursor, anchor;
        bool song;
    };
    const std::vector<Case> cases = {
        // The benchmark's panel: 16 columns, a node a beat, a selected span.
        {"spread", 16, 1, 1.0f, 40.0f, 0.5f, 100.0f, 116.0f, true},
        // Zoomed out with four nodes a beat and long values: every text runs over
        // the next node's mark and icon and into the next column.
        {"crowded", 16, 4, 12345.678f, 70.0f, 0.25f, 100.0f, 100.0f, true},
        // A cursor without a span: the faint bars of the other selected columns.
        {"cursor", 6, 2, 0.5f, 20.0f, 0.125f, 101.5f, 101.5f, true},
        {"no-song", 16, 1, 1.0f, 40.0f, 0.5f, 100.0f, 116.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Editor->m_ParameterTimelines.clear();
        m_Timelines.clear();
        MakeTimelines(c.timelines, c.perBeat, c.valueScale);
        g_EditorZoom[0] = c.zoom;
        g_EditorGrid = Position(c.grid);
        g_EditorCursor = Position(c.cursor);
        g_EditorAnchor = Position(c.anchor);
        PublishEditorGlobals();
        const int64_t now = m_Song.PositionToSamples(100.0);
        OneByOnePanel oneByOne;
        const std::vector<testsupport::Rgba> expected = Draw(&oneByOne, now, c.song);
        const std::vector<testsupport::Rgba> batched = Draw(nullptr, now, c.song);
        KeepPicture(expected, kPanelWidth, kPanelHeight, std::string("panel-") + c.name + "-one-by-one");
        KeepPicture(batched, kPanelWidth, kPanelHeight, std::string("panel-") + c.name + "-batched");
        int differ = 0, drawn = 0;
        Compare(expected, batched, differ, drawn);
        EXPECT_GT(drawn, kPanelWidth * kPanelHeight / 3);
        EXPECT_EQ(differ, 0) << "of " << drawn << " drawn";
    }
}

}  // namespace
