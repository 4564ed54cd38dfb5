// The parameter panel, the status lines and the selection across the 3-D track
// (render thread).
#include <GL/glew.h>

#include <algorithm>
#include <cfloat>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/ProtectedObjectAccess.h"
#include "core/RelaxedAccess.h"
#include "core/Transform.h"
#include "editors/Editor.h"
#include "editors/Manipulator.h"
#include "editors/PanelDrawBackend.h"
#include "graphics/Bitmap.h"
#include "graphics/Draw2D.h"
#include "graphics/GlCheck.h"
#include "graphics/RenderText.h"
#include "render/FloatRect.h"
#include "song/EditableTimeline.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

class GlPanelDrawBackend final : public PanelDrawBackend {
public:
    void FilledRect(const ScreenRect& pixels, PanelColor c) override {
        Game* game = Game::Get();
        game->SetPackedColor(c.r, c.g, c.b, c.a);
        DrawFilledRect(*game, nullptr, pixels);
    }
    void OutlinedRect(const ScreenRect& pixels, float thickness, PanelColor c) override {
        Game* game = Game::Get();
        game->SetPackedColor(c.r, c.g, c.b, c.a);
        DrawOutlinedRect(*game, nullptr, pixels, thickness);
    }
    void Line(float x1, float y1, float x2, float y2, PanelColor c) override {
        Game* game = Game::Get();
        game->SetPackedColor(c.r, c.g, c.b, c.a);
        DrawLines(*game, nullptr, x1, y1, x2, y2, 1.0f, false, nullptr);
    }
    // DrawUiText's font, size and mode, but each text laid out once and kept:
    // the panel shows the same few values frame after frame.
    void UiText(int x, int y, const std::string& text) override {
        Game* game = Game::Get();
        game->SetPackedColor(255, 255, 255, 255);
        auto found = m_Texts.find(text);
        if (found == m_Texts.end()) {
            if (m_Texts.size() >= 1024) m_Texts.clear();
            auto label = std::make_unique<RenderText>(&game->m_FontVT323, 0.01f, 0);
            label->SetString(text);
            found = m_Texts.emplace(text, std::move(label)).first;
        }
        found->second->Draw(static_cast<float>(x), static_cast<float>(y), 1.0f);
    }
    void Icon(Bitmap* icon, int, const ScreenRect& pixels, float alpha) override {
        if (icon) icon->Draw(pixels, alpha, 0, 0);
    }
    void Text(RenderText& text, float x, float y) override { text.Draw(x, y, 1.0f); }

private:
    std::unordered_map<std::string, std::unique_ptr<RenderText>> m_Texts;
};

struct PanelMetrics {
    float W = 0.0f, H = 0.0f, colW = 0.0f;
};

PanelMetrics Metrics(const Editor& editor) {
    PanelMetrics m;
    Game* game = Game::Get();
    if (!game) return m;
    m.W = static_cast<float>(game->m_windowWidth.load(std::memory_order_relaxed));
    m.H = static_cast<float>(game->m_windowHeight.load(std::memory_order_relaxed));
    const int col = editor.m_ColumnWidth.load(std::memory_order_relaxed);
    m.colW = static_cast<float>(col > 0 ? col : static_cast<int>(m.W) / 48);
    return m;
}

constexpr PanelColor kWhite{255, 255, 255, 255};

// The kind a node is drawn and named with: its own, or its timeline's default.
int ShownKind(const EditableTimelineBase& timeline, const TimelineNodeBase& node) {
    const int kind = SanitizeInterpolationType(node.m_InterpolationType);
    return kind != Interpolation_Default ? kind : SanitizeInterpolationType(timeline.GetDefaultInterpolation());
}

}  // namespace

std::unique_ptr<PanelDrawBackend> MakeGlPanelBackend() { return std::make_unique<GlPanelDrawBackend>(); }

PanelDrawBackend& Editor::PanelBackend(PanelDrawBackend* given) {
    if (given) return *given;
    if (!m_GlPanelBackend) m_GlPanelBackend = MakeGlPanelBackend();
    return *m_GlPanelBackend;
}

void Editor::DrawParameterPanel(int64_t now, PanelDrawBackend* backend) {
    PanelDrawBackend& out = PanelBackend(backend);
    const PanelMetrics m = Metrics(*this);
    out.FilledRect(ScreenRect{0.0f, 0.0f, m.W / 3.0f, m.H}, PanelColor{0, 0, 0, 170});
    const int mode = m_EditorMode.load() != 0 ? 1 : 0;
    const float selected = static_cast<float>(m_SelectedColumn[mode].load());
    out.FilledRect(ScreenRect{m.colW * selected + 0.1f * m.colW, 0.0f, 0.8f * m.colW, m.H}, PanelColor{34, 34, 34, 204});
    const Song* song = t_CurrentSong;
    if (!song) return;  // nothing to place in time
    Game* game = Game::Get();
    const double end = song->SamplesToPosition(RelaxedLoad(game->m_MusicEndSample));
    const float g = EditorGlobalsSnapshot().grid.value;
    const float width = 16.0f * m.colW;
    for (int i = 0; i == 0 || i < end; ++i) {
        const float y = PositionToScreenY(static_cast<float>(i), now);
        // Later beats lie higher still.
        if (y <= -m.H) break;
        if (y >= 2.0f * m.H) continue;
        if (g > 0.0f) {
            for (int k = 0;; ++k) {
                const float at = static_cast<float>(i) + static_cast<float>(k) * g;
                if (at >= static_cast<float>(i + 1)) break;
                const float ym = static_cast<float>(static_cast<int>(PositionToScreenY(at, now)));
                out.Line(0.0f, ym, width, ym, PanelColor{34, 34, 34, 255});
            }
        }
        const bool measure = i % 4 == 0;
        out.FilledRect(ScreenRect{0.0f, y, width, 1.0f}, measure ? kWhite : PanelColor{85, 85, 85, 255});
        if (measure) {
            const std::string number = std::to_string(i / 4 + 1);
            out.UiText(static_cast<int>(width), static_cast<int>(y), number);
            out.UiText(0, static_cast<int>(y), number);
        }
    }
}

void Editor::DrawSelectionRange(int64_t now, PanelDrawBackend* backend) {
    PanelDrawBackend& out = PanelBackend(backend);
    const Song* song = t_CurrentSong;
    if (!song) return;
    const PanelMetrics m = Metrics(*this);
    const EditorGlobals globals = EditorGlobalsSnapshot();
    const int mode = m_EditorMode.load() != 0 ? 1 : 0;
    const int selected = m_SelectedColumn[mode].load();
    const int first = FirstSelectedColumn(), last = LastSelectedColumn();
    const bool span = globals.cursor != globals.anchor;
    if (span) {
        const float ya = PositionToScreenY(globals.anchor.value, now);
        const float h = PositionToScreenY(globals.cursor.value, now) - ya;
        for (int i = std::max(0, first); i <= std::min(15, last); ++i) {
            FloatRect r{static_cast<float>(i) * m.colW, ya, m.colW, h};
            r.Inflate(2.0f);
            out.FilledRect(ScreenRect{r.left, r.top, r.width, r.height}, PanelColor{85, 85, 85, 136});
        }
        if (mode == 0) out.FilledRect(ScreenRect{0.0f, ya, 16.0f * m.colW, h}, PanelColor{102, 102, 68, 68});
    }
    const float s = TimeScale();
    const float cursorSeconds = static_cast<float>(song->PositionToSeconds(globals.cursor.value));
    const float yc = 0.85f * m.H - s * 0.85f * m.H * (cursorSeconds - static_cast<float>(now) / 44100.0f) - 1.0f;
    for (int i = std::max(0, first); i <= std::min(15, last); ++i) {
        if (i != selected && span) continue;
        const PanelColor c = i == selected ? PanelColor{255, 255, 136, 255} : PanelColor{255, 255, 136, 85};
        out.OutlinedRect(ScreenRect{static_cast<float>(i) * m.colW, yc, m.colW, 5.0f}, 4.0f, c);
    }
}

void Editor::DrawParameterTimelines(int64_t now, PanelDrawBackend* backend) {
    PanelDrawBackend& out = PanelBackend(backend);
    const PanelMetrics m = Metrics(*this);
    const bool placed = t_CurrentSong != nullptr;
    const float v = static_cast<float>(static_cast<int>(0.9f * m.colW));
    ProtectedObjectAccess<std::vector<EditableTimelineBase*>> list(m_TimelinesMutex, m_ParameterTimelines);
    for (size_t e = 0; e < list->size(); ++e) {
        EditableTimelineBase* timeline = (*list)[e];
        const float x = static_cast<float>(e) * m.colW;
        const auto* numbers = dynamic_cast<const EditableFloatTimeline*>(timeline);
        const size_t count = placed && timeline ? timeline->NodeCount() : 0;
        for (size_t j = 0; j < count; ++j) {
            TimelineNodeBase* node = timeline->GetNode(j);
            const float y = PositionToScreenY(node->GetPosition().value, now);
            if (y < 0.0f) break;
            if (y > m.H) continue;
            out.FilledRect(ScreenRect{x, y, v, 5.0f}, kWhite);
            const int kind = ShownKind(*timeline, *node);
            // A Default node of a timeline whose default is Default too has no icon.
            if (kind != Interpolation_Default) {
                ScreenRect icon{x, y - 1.6f * v, v, v};
                if (numbers && j + 1 < count &&
                    numbers->m_Timeline.m_Nodes[j + 1].m_Value < numbers->m_Timeline.m_Nodes[j].m_Value)
                    icon = ScreenRect{x + v, y - 1.6f * v, -v, v};
                out.Icon(m_InterpolationIcons[kind].get(), kind, icon, 0.4f);
            }
            std::string text = node->ValueToString();
            int commas = 0;
            for (size_t at = text.find(", "); at != std::string::npos; at = text.find(", ", at + 1)) {
                text.replace(at, 2, "\n");
                ++commas;
            }
            out.UiText(static_cast<int>(x), static_cast<int>(y - 18.0f - 21.0f * static_cast<float>(commas)), text);
        }
        if (e < m_ParameterLabels.size() && m_ParameterLabels[e]) out.Text(*m_ParameterLabels[e], x, m.H);
    }
}

void Editor::DrawCursorStatus(PanelDrawBackend* backend) {
    PanelDrawBackend& out = PanelBackend(backend);
    const PanelMetrics m = Metrics(*this);
    out.FilledRect(ScreenRect{0.0f, 0.0f, 16.0f * m.colW, 3.0f * static_cast<float>(m_CursorStatusText->GetPixelHeight())},
                   PanelColor{0, 0, 0, 153});
    const Position cursor = EditorGlobalsSnapshot().cursor;
    if (cursor != m_CursorStatusBuiltFor) {
        m_CursorStatusBuiltFor = cursor;
        std::string text = "Cursor position: " + std::to_string(cursor.wholeBeat);
        if (cursor.numerator != 0) text += " " + std::to_string(cursor.numerator) + "/" + std::to_string(cursor.denominator);
        text += "   Measure: " + std::to_string(static_cast<int>(cursor.value * 0.25f + 1.0f));
        m_CursorStatusText->SetString(text);
    }
    out.Text(*m_CursorStatusText, 0.0f, 0.04f);
    Game* game = Game::Get();
    if (game && RelaxedLoad(game->m_UnsavedEditorChanges)) out.Text(*m_UnsavedText, 0.0f, 0.02f);
}

std::string Editor::ParameterStatusText() {
    ProtectedObjectAccess<std::vector<EditableTimelineBase*>> list(m_TimelinesMutex, m_ParameterTimelines);
    std::string text = "Parameter: ";
    const int mode = m_EditorMode.load() != 0 ? 1 : 0;
    const int column = m_SelectedColumn[mode].load();
    if (column < 0 || static_cast<size_t>(column) >= list->size() || !(*list)[static_cast<size_t>(column)]) return text;
    EditableTimelineBase& timeline = *(*list)[static_cast<size_t>(column)];
    const Position cursor = EditorGlobalsSnapshot().cursor;
    text += timeline.m_DisplayName + " (" + timeline.ValueTextAt(cursor);
    int index = -1;
    const TimelineNodeBase* node = timeline.FindNodeAt(cursor.value, &index);
    if (node && node->GetPosition().value <= cursor.value)
        text += std::string(" ") + g_InterpolationTypeNames[ShownKind(timeline, *node)];
    return text + ")";
}

void Editor::DrawParameterStatus(PanelDrawBackend* backend) {
    PanelDrawBackend& out = PanelBackend(backend);
    const std::string text = ParameterStatusText();
    if (m_ParameterStatusText->GetString() != text) m_ParameterStatusText->SetString(text);
    out.Text(*m_ParameterStatusText, 0.0f, 0.06f);
}

std::vector<Editor::TrackLine> Editor::SelectionLinesOnTrack() const {
    std::vector<Editor::TrackLine> lines;
    Game* game = Game::Get();
    const Song* song = t_CurrentSong;
    if (!game || !game->m_Track || !song) return lines;
    const EditorGlobals globals = EditorGlobalsSnapshot();
    const float lo = std::min(globals.cursor.value, globals.anchor.value);
    const float hi = std::max(globals.cursor.value, globals.anchor.value);
    const float g = globals.grid.value;
    for (Position e(lo); e.value <= hi;) {
        const float param = game->m_Track->SongPositionToParam(e.value, *song);
        Transform frame;
        math::Vec3 side(1.0f, 0.0f, 0.0f);
        game->m_Track->TransformAtParam(param, frame, &side);
        const bool end = e == globals.cursor || e == globals.anchor;
        lines.push_back({frame.position + side * 20.0f, frame.position - side * 20.0f, end ? 1.0f : 0.2f});
        const Position next(e.value + g);
        // A step the grid cannot make (no grid, or lost to float precision) ends the walk.
        if (!(next.value > e.value)) break;
        e = next;
    }
    return lines;
}

void Editor::DrawSelectionOnTrack() {
    Game* game = Game::Get();
    if (!game || game->m_FlatColorProgram == 0) return;
    GL_CHECK(glDisable(GL_CULL_FACE));
    GL_CHECK(glDisable(GL_DEPTH_TEST));
    const GLuint program = game->m_FlatColorProgram;
    GL_CHECK(glUseProgram(program));
    const math::Mat4 identity(1.0f);
    GL_CHECK(glUniformMatrix4fv(game->m_FlatColorModelTransformLocation, 1, GL_FALSE, &identity[0][0]));
    // One streaming buffer for the call instead of one per line: the lines are
    // drawn in the same order with the same colours, runs of one alpha at a time.
    const std::vector<TrackLine> lines = SelectionLinesOnTrack();
    std::vector<float>& vertices = game->m_FlatColorVertices;
    vertices.clear();
    for (const TrackLine& line : lines)
        vertices.insert(vertices.end(), {line.from.x, line.from.y, line.from.z, line.to.x, line.to.y, line.to.z});
    if (!lines.empty()) {
        GLuint vao = 0, vbo = 0;
        GL_CHECK(glGenVertexArrays(1, &vao));
        GL_CHECK(glBindVertexArray(vao));
        GL_CHECK(glGenBuffers(1, &vbo));
        GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, vbo));
        GL_CHECK(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                              GL_STREAM_DRAW));
        GL_CHECK(glEnableVertexAttribArray(0));
        GL_CHECK(glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr));
        for (size_t first = 0; first < lines.size();) {
            size_t end = first + 1;
            while (end < lines.size() && lines[end].alpha == lines[first].alpha) ++end;
            GL_CHECK(glUniform4f(game->m_FlatColorDrawColorLocation, 1.0f, 1.0f, 1.0f, lines[first].alpha));
            GL_CHECK(glDrawArrays(GL_LINES, static_cast<GLint>(2 * first), static_cast<GLsizei>(2 * (end - first))));
            first = end;
        }
        GL_CHECK(glBindVertexArray(0));
        GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
        GL_CHECK(glDeleteBuffers(1, &vbo));
        GL_CHECK(glDeleteVertexArrays(1, &vao));
    }
    GL_CHECK(glUseProgram(0));
}
