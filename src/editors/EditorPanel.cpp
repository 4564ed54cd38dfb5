// The parameter panel, the status lines and the selection across the 3-D track
// (render thread).
#include <GL/glew.h>

#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/Texture.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/ProtectedObjectAccess.h"
#include "core/RelaxedAccess.h"
#include "core/Transform.h"
#include "editors/Editor.h"
#include "editors/Manipulator.h"
#include "editors/PanelDrawBackend.h"
#include "graphics/Bitmap.h"
#include "graphics/GlCheck.h"
#include "graphics/GlDelete.h"
#include "graphics/RenderText.h"
#include "graphics/SFMLModel.h"
#include "graphics/SFMLModelShader.h"
#include "graphics/TextPlacement.h"
#include "render/FloatRect.h"
#include "render/ShapeGeometry.h"
#include "song/EditableTimeline.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

// What one draw call shares: the primitive and the 2-D program's settings.
struct PanelBatchState {
    GLenum primitive = GL_TRIANGLES;
    int texture = -1;  // -1: untextured, drawn with the flat program
    bool useVertexColor = true;
    float alpha = 1.0f;
    float textureWidth = 0.0f, textureHeight = 0.0f;
    bool operator==(const PanelBatchState&) const = default;
};

struct PanelBatch {
    PanelBatchState state;
    std::vector<SFMLVertexData> vertices;
};

// Window pixels, bounds of what a primitive may touch.
struct PanelBounds {
    float left, top, right, bottom;
};

SFMLVertexData PanelVertex(float x, float y, const sf::Color& c, float u = 0.0f, float v = 0.0f) {
    return {x, y, 0.0f, c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f, u, v};
}

// The render thread's backend: every primitive of one panel call is gathered
// into batches of one GL state and drawn from one streaming buffer at Flush,
// instead of a buffer upload and a whole state set-up each.
class GlPanelDrawBackend final : public PanelDrawBackend {
public:
    ~GlPanelDrawBackend() override { ForgetBuffer(); }

    void FilledRect(const ScreenRect& pixels, PanelColor c) override {
        SetColour(c);
        // As DrawFilledRect: the corner on whole pixels, a sub-pixel size made one pixel.
        float width = pixels.w;
        float height = pixels.h;
        if (width > 0.0f && width < 1.0f) width = 1.0f;
        if (height > 0.0f && height < 1.0f) height = 1.0f;
        const float x = static_cast<float>(static_cast<int>(pixels.x));
        const float y = static_cast<float>(static_cast<int>(pixels.y));
        const float k = HalfWidthScale();
        const float x2 = x + width * k, y2 = y + height;
        if (x2 == x || y2 == y) return;
        const sf::Color colour(c.r, c.g, c.b, c.a);
        const SFMLVertexData a = PanelVertex(x, y, colour), b = PanelVertex(x2, y, colour), d = PanelVertex(x2, y2, colour),
                             e = PanelVertex(x, y2, colour);
        Add(PanelBatchState{}, {std::min(x, x2), std::min(y, y2), std::max(x, x2), std::max(y, y2)}, {a, b, d, a, d, e});
    }

    void OutlinedRect(const ScreenRect& pixels, float thickness, PanelColor c) override {
        SetColour(c);
        // DrawOutlinedRect's outline strip as triangles; its fill is fully transparent
        // and leaves every buffer as it was under the game's blending, so it is left out.
        sf::RectangleShape shape(sf::Vector2f(pixels.w, pixels.h));
        shape.setOutlineThickness(thickness);
        shape.setOutlineColor(sf::Color(c.r, c.g, c.b, c.a));
        TessellateShape(shape, m_Shape);
        const std::vector<sf::Vertex>& strip = m_Shape.outline;
        if (strip.size() < 3) return;
        const float k = HalfWidthScale();
        m_Scratch.clear();
        PanelBounds box{pixels.x, pixels.y, pixels.x, pixels.y};
        for (const sf::Vertex& v : strip) {
            const float x = pixels.x + v.position.x * k, y = pixels.y + v.position.y;
            m_Scratch.push_back(PanelVertex(x, y, v.color));
            Grow(box, x, y);
        }
        // The strip's triangles with the strip's own facing (every second one turned).
        m_Triangles.clear();
        for (size_t i = 0; i + 2 < m_Scratch.size(); ++i) {
            if (i % 2 == 0)
                m_Triangles.insert(m_Triangles.end(), {m_Scratch[i], m_Scratch[i + 1], m_Scratch[i + 2]});
            else
                m_Triangles.insert(m_Triangles.end(), {m_Scratch[i + 1], m_Scratch[i], m_Scratch[i + 2]});
        }
        Add(PanelBatchState{}, box, m_Triangles);
    }

    void Line(float x1, float y1, float x2, float y2, PanelColor c) override {
        SetColour(c);
        const sf::Color colour(c.r, c.g, c.b, c.a);
        PanelBatchState state;
        state.primitive = GL_LINES;
        Add(state, {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)},
            {PanelVertex(x1, y1, colour), PanelVertex(x2, y2, colour)});
    }

    // DrawUiText's font, size and mode, but each text laid out once and kept:
    // the panel shows the same few values frame after frame.
    void UiText(int x, int y, const std::string& text) override {
        Game* game = Game::Get();
        SetColour(PanelColor{});
        auto found = m_Texts.find(text);
        if (found == m_Texts.end()) {
            if (m_Texts.size() >= 1024) m_Texts.clear();
            auto label = std::make_unique<RenderText>(&game->m_FontVT323, 0.01f, 0);
            label->SetString(text);
            found = m_Texts.emplace(text, std::move(label)).first;
        }
        Text(*found->second, static_cast<float>(x), static_cast<float>(y));
    }

    void Icon(Bitmap* icon, int, const ScreenRect& pixels, float alpha) override {
        if (!icon) return;
        // As Bitmap::Draw in pixels, stretched: the first call makes the texture and draws nothing.
        if (!icon->m_Texture) {
            icon->CreateTexture();
            return;
        }
        if (icon->m_Width <= 0 || icon->m_Height <= 0 || icon->m_Texture->getNativeHandle() == 0) return;
        const sf::Vector2u size = icon->m_Texture->getSize();
        PanelBatchState state;
        state.primitive = GL_TRIANGLES;
        state.texture = static_cast<int>(icon->m_Texture->getNativeHandle());
        state.useVertexColor = false;
        state.alpha = std::clamp(alpha, 0.0f, 1.0f);
        state.textureWidth = static_cast<float>(size.x);
        state.textureHeight = static_cast<float>(size.y);
        const float w = static_cast<float>(icon->m_Width), h = static_cast<float>(icon->m_Height);
        const float sx = pixels.w / w, sy = pixels.h / h;
        const sf::IntRect rect = icon->m_Sprite.getTextureRect();
        const float left = static_cast<float>(rect.left), top = static_cast<float>(rect.top);
        const float right = left + static_cast<float>(rect.width), bottom = top + static_cast<float>(rect.height);
        const float qw = static_cast<float>(std::abs(rect.width)), qh = static_cast<float>(std::abs(rect.height));
        const sf::Color white = sf::Color::White;
        const float x0 = pixels.x, y0 = pixels.y, x1 = sx * qw + pixels.x, y1 = sy * qh + pixels.y;
        const SFMLVertexData tl = PanelVertex(x0, y0, white, left, top), bl = PanelVertex(x0, y1, white, left, bottom),
                             tr = PanelVertex(x1, y0, white, right, top), br = PanelVertex(x1, y1, white, right, bottom);
        // The sprite's strip (tl, bl, tr, br) as two triangles.
        Add(state, {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)}, {tl, bl, tr, tr, bl, br});
    }

    void Text(RenderText& text, float x, float y) override {
        const TextPlacement placed = PlaceRenderText(text, x, y);
        if (!placed.drawable) return;
        PanelBatchState state;
        state.primitive = GL_TRIANGLES;
        state.texture = static_cast<int>(placed.page.handle);
        state.textureWidth = static_cast<float>(placed.page.width);
        state.textureHeight = static_cast<float>(placed.page.height);
        m_Scratch.clear();
        PanelBounds box{};
        bool bloom = false;
        {
            // Its layout as placed just now (the owner may set a new string meanwhile).
            std::lock_guard<std::mutex> lock(text.m_Mutex);
            bloom = text.m_DoBloom;
            const sf::Transform transform = text.m_Text.getTransform();
            const std::vector<sf::Vertex>& vertices = text.m_Text.Vertices();
            for (const sf::Vertex& v : vertices) {
                const sf::Vector2f p = transform.transformPoint(v.position);
                if (m_Scratch.empty()) box = {p.x, p.y, p.x, p.y};
                Grow(box, p.x, p.y);
                m_Scratch.push_back(PanelVertex(p.x, p.y, v.color, v.texCoords.x, v.texCoords.y));
            }
        }
        // A bloom text draws on its own, in its place: the batches are drawn without bloom.
        if (bloom) {
            Flush();
            text.Draw(x, y, 1.0f);
            return;
        }
        if (!m_Scratch.empty()) Add(state, box, m_Scratch);
    }

    void Flush() override {
        Game* game = Game::Get();
        if (!game) return;
        if (m_Batches.empty() || m_Used == 0) {
            Reset(*game);
            return;
        }
        size_t count = 0;
        for (size_t i = 0; i < m_Used; ++i) count += m_Batches[i].vertices.size();
        // A new GL context (a new window) has none of the old names.
        if (m_Vao != kNoName && m_Generation != g_GlContextGeneration.load(std::memory_order_relaxed)) ForgetBuffer();
        if (m_Vao == kNoName) MakeBuffer();
        GL_CHECK(glBindVertexArray(m_Vao));
        GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, m_Vbo));
        // The store orphaned at a size kept from call to call (the driver need not
        // wait for the last call's draws, nor find new memory each time), then filled.
        const size_t bytes = count * sizeof(SFMLVertexData);
        while (m_Capacity < bytes) m_Capacity = std::max<size_t>(2 * m_Capacity, 64 * 1024);
        GL_CHECK(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_Capacity), nullptr, GL_STREAM_DRAW));
        // Each batch straight into its place: no gathered copy of the whole call first.
        size_t offset = 0;
        for (size_t i = 0; i < m_Used; ++i) {
            const std::vector<SFMLVertexData>& vertices = m_Batches[i].vertices;
            const size_t size = vertices.size() * sizeof(SFMLVertexData);
            if (size > 0)
                GL_CHECK(glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size),
                                         vertices.data()));
            offset += size;
        }
        GL_CHECK(glDisable(GL_CULL_FACE));
        GL_CHECK(glActiveTexture(GL_TEXTURE0));
        const float windowWidth = static_cast<float>(game->m_windowWidth.load(std::memory_order_relaxed));
        const float windowHeight = static_cast<float>(game->m_windowHeight.load(std::memory_order_relaxed));
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const SFMLModelShader* bound = nullptr;
        int boundTexture = -2;
        // A program's uniforms as last set here (valid while it stays bound).
        PanelBatchState set;
        GLint first = 0;
        for (size_t i = 0; i < m_Used; ++i) {
            const PanelBatch& batch = m_Batches[i];
            const PanelBatchState& s = batch.state;
            // The program SFMLModel::Draw would choose for these settings and vertices
            // of several colours (the lighter one-colour programs draw the same picture).
            const bool flat = s.texture == -1 && s.useVertexColor && game->m_SFMLFlatShader &&
                              game->m_SFMLFlatShader->m_ShaderProgram != 0;
            const SFMLModelShader* shader = flat ? game->m_SFMLFlatShader.get() : game->m_SFMLModelShader.get();
            if (!shader) continue;
            if (shader != bound) {
                bound = shader;
                GL_CHECK(glUseProgram(shader->m_ShaderProgram));
                GL_CHECK(glUniform2f(shader->screenSizeLocation, windowWidth, windowHeight));
                GL_CHECK(glUniformMatrix4fv(shader->transformLocation, 1, GL_FALSE, kIdentity));
                GL_CHECK(glUniform1i(shader->doBloomLocation, 0));
                GL_CHECK(glUniform1i(shader->replaceColorEnabledLocation, 0));
                GL_CHECK(glUniform1i(shader->useVertexColorLocation, s.useVertexColor ? 1 : 0));
                GL_CHECK(glUniform2f(shader->textureSizeLocation, s.textureWidth, s.textureHeight));
                GL_CHECK(glUniform1f(shader->alphaLocation, s.alpha));
                set = s;
            } else {
                if (s.useVertexColor != set.useVertexColor)
                    GL_CHECK(glUniform1i(shader->useVertexColorLocation, s.useVertexColor ? 1 : 0));
                if (s.textureWidth != set.textureWidth || s.textureHeight != set.textureHeight)
                    GL_CHECK(glUniform2f(shader->textureSizeLocation, s.textureWidth, s.textureHeight));
                if (s.alpha != set.alpha) GL_CHECK(glUniform1f(shader->alphaLocation, s.alpha));
                set = s;
            }
            if (s.texture != boundTexture) {
                boundTexture = s.texture;
                GL_CHECK(glBindTexture(GL_TEXTURE_2D, s.texture == -1 ? 0u : static_cast<GLuint>(s.texture)));
            }
            const GLsizei count = static_cast<GLsizei>(batch.vertices.size());
            GL_CHECK(glDrawArrays(s.primitive, first, count));
            first += count;
        }
        GL_CHECK(glBindVertexArray(0));
        GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
        GL_CHECK(glUseProgram(0));
        Reset(*game);
    }

private:
    // One split-screen half is squeezed: shapes are drawn twice as wide there.
    static float HalfWidthScale() {
        Game* game = Game::Get();
        return game && game->m_HalfWidthViewport.load(std::memory_order_relaxed) ? 2.0f : 1.0f;
    }
    static void Grow(PanelBounds& box, float x, float y) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
    }
    void SetColour(PanelColor c) {
        m_Colour = c;
        m_ColourSet = true;
    }

    // The rectangle of cells a primitive may touch, a pixel wider on each side.
    bool Cells(const PanelBounds& box, int& c0, int& r0, int& c1, int& r1) const {
        if (!(box.left == box.left) || !(box.top == box.top) || !(box.right == box.right) ||
            !(box.bottom == box.bottom))
            return false;
        auto clampTo = [](float v, int cells) {
            return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(cells - 1)));
        };
        c0 = clampTo(std::floor((box.left - 1.0f) / kCellWidth), m_Columns);
        c1 = clampTo(std::floor((box.right + 1.0f) / kCellWidth), m_Columns);
        r0 = clampTo(std::floor((box.top - 1.0f) / kCellHeight), m_Rows);
        r1 = clampTo(std::floor((box.bottom + 1.0f) / kCellHeight), m_Rows);
        return true;
    }

    // A primitive joins the last batch of its state when nothing drawn after
    // that batch may touch the same pixels: blending then gives the same picture
    // as drawing everything in the order given. Otherwise it opens a new batch.
    void Add(const PanelBatchState& state, const PanelBounds& box, std::initializer_list<SFMLVertexData> vertices) {
        AddRange(state, box, vertices.begin(), vertices.end());
    }
    void Add(const PanelBatchState& state, const PanelBounds& box, const std::vector<SFMLVertexData>& vertices) {
        AddRange(state, box, vertices.data(), vertices.data() + vertices.size());
    }
    void AddRange(const PanelBatchState& state, const PanelBounds& box, const SFMLVertexData* from, const SFMLVertexData* to) {
        if (m_Used == 0) StartFrame();
        int c0 = 0, r0 = 0, c1 = m_Columns - 1, r1 = m_Rows - 1;
        const bool placed = Cells(box, c0, r0, c1, r1);
        if (!placed) c0 = r0 = 0, c1 = m_Columns - 1, r1 = m_Rows - 1;
        int latest = -1;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) latest = std::max(latest, m_CellBatch[static_cast<size_t>(r * m_Columns + c)]);
        int target = -1;
        for (size_t i = m_Used; i-- > 0;)
            if (m_Batches[i].state == state) {
                target = static_cast<int>(i);
                break;
            }
        // Another state drew over these cells since; a batch of this state that
        // is not the last one is never joined either (the search above stops at the last).
        if (target < latest) target = -1;
        if (target < 0) {
            if (m_Used == m_Batches.size()) m_Batches.emplace_back();
            PanelBatch& batch = m_Batches[m_Used];
            batch.state = state;
            batch.vertices.clear();
            target = static_cast<int>(m_Used++);
        }
        m_Batches[static_cast<size_t>(target)].vertices.insert(m_Batches[static_cast<size_t>(target)].vertices.end(),
                                                               from, to);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                int& cell = m_CellBatch[static_cast<size_t>(r * m_Columns + c)];
                cell = std::max(cell, target);
            }
        m_Touched.left = std::min(m_Touched.left, c0);
        m_Touched.top = std::min(m_Touched.top, r0);
        m_Touched.right = std::max(m_Touched.right, c1);
        m_Touched.bottom = std::max(m_Touched.bottom, r1);
    }

    void StartFrame() {
        Game* game = Game::Get();
        const int width = game ? game->m_windowWidth.load(std::memory_order_relaxed) : 0;
        const int height = game ? game->m_windowHeight.load(std::memory_order_relaxed) : 0;
        const int columns = std::max(1, (width + kCellWidth - 1) / kCellWidth);
        const int rows = std::max(1, (height + kCellHeight - 1) / kCellHeight);
        if (columns != m_Columns || rows != m_Rows || m_CellBatch.size() != static_cast<size_t>(columns * rows)) {
            m_Columns = columns;
            m_Rows = rows;
            m_CellBatch.assign(static_cast<size_t>(m_Columns * m_Rows), -1);
        } else {
            // Only the cells the last call marked: the grid is fine, and a panel
            // call often covers a small part of the window.
            for (int r = m_Touched.top; r <= m_Touched.bottom; ++r)
                std::fill_n(m_CellBatch.begin() + r * m_Columns + m_Touched.left, m_Touched.right - m_Touched.left + 1, -1);
        }
        m_Touched = {m_Columns, m_Rows, -1, -1};
    }

    void Reset(Game& game) {
        m_Used = 0;
        // The draw colour as the game's helpers would have left it.
        if (m_ColourSet) game.SetPackedColor(m_Colour.r, m_Colour.g, m_Colour.b, m_Colour.a);
        m_ColourSet = false;
    }

    void ForgetBuffer() {
        if (m_Vao == kNoName) return;
        // Its vertex array is skipped there when it belongs to an older context.
        {
            std::lock_guard<std::mutex> lock(g_GlDeleteMutex);
            g_GlDeleteList.push_back({m_Vao, m_Vbo, m_Generation});
        }
        m_Vao = m_Vbo = kNoName;
        m_Capacity = 0;
    }

    void MakeBuffer() {
        m_Generation = g_GlContextGeneration.load(std::memory_order_relaxed);
        GL_CHECK(glGenVertexArrays(1, &m_Vao));
        GL_CHECK(glGenBuffers(1, &m_Vbo));
        GL_CHECK(glBindVertexArray(m_Vao));
        GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, m_Vbo));
        const GLsizei stride = sizeof(SFMLVertexData);
        GL_CHECK(glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0)));
        GL_CHECK(glEnableVertexAttribArray(0));
        GL_CHECK(glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(12)));
        GL_CHECK(glEnableVertexAttribArray(1));
        GL_CHECK(glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(28)));
        GL_CHECK(glEnableVertexAttribArray(2));
        GL_CHECK(glBindVertexArray(0));
        GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
    }

    // Cells of the overlap test: narrower than the gaps between a column's bars
    // and its neighbour's names, which would otherwise share cells and split
    // the channel view into a batch per bar.
    static constexpr int kCellWidth = 4;
    static constexpr int kCellHeight = 4;

    std::unordered_map<std::string, std::unique_ptr<RenderText>> m_Texts;
    std::vector<PanelBatch> m_Batches;  // the first m_Used are this call's
    size_t m_Used = 0;
    std::vector<int> m_CellBatch;  // per cell, the last batch that may touch it
    int m_Columns = 0, m_Rows = 0;
    // The cells this call marked (left > right: none), cleared at the next call's start.
    struct {
        int left, top, right, bottom;
    } m_Touched{0, 0, -1, -1};
    std::vector<SFMLVertexData> m_Scratch, m_Triangles;
    ShapeGeometry m_Shape;
    PanelColor m_Colour;
    bool m_ColourSet = false;
    static constexpr GLuint kNoName = 0xFFFFFFFFu;
    GLuint m_Vao = kNoName, m_Vbo = kNoName;
    size_t m_Capacity = 0;
    uint32_t m_Generation = 0;
};


// Each panel call hands its drawing over as one piece: the GL backend batches
// what it was given and draws it here.
class FlushAtEnd {
public:
    explicit FlushAtEnd(PanelDrawBackend& out) : m_Out(out) {}
    ~FlushAtEnd() { m_Out.Flush(); }
    FlushAtEnd(const FlushAtEnd&) = delete;
    FlushAtEnd& operator=(const FlushAtEnd&) = delete;

private:
    PanelDrawBackend& m_Out;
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
    const FlushAtEnd flush(out);
    const PanelMetrics m = Metrics(*this);
    out.FilledRect(ScreenRect{0.0f, 0.0f, m.W / 3.0f, m.H}, PanelColor{0, 0, 0, 170});
    const int mode = m_EditorMode.load() != 0 ? 1 : 0;
    const float selected = static_cast<float>(m_SelectedColumn[mode].load());
    out.FilledRect(ScreenRect{m.colW * selected + 0.1f * m.colW, 0.0f, 0.8f * m.colW, m.H}, PanelColor{34, 34, 34, 204});
    const Song* song = t_CurrentSong;
    if (!song) return;  // nothing to place in time
    Game* game = Game::Get();
    const double end = song->SamplesToPosition(game->m_MusicEndSample.Load());
    const float g = EditorGlobalsSnapshot().grid.value;
    const float width = 16.0f * m.colW;
    // Read once: the walk visits every beat of the song before the window's.
    const TimeAxis axis = AxisAt(now);
    for (int i = 0; i == 0 || i < end; ++i) {
        const float y = axis.PositionToScreenY(static_cast<float>(i));
        // Later beats lie higher still.
        if (y <= -m.H) break;
        if (y >= 2.0f * m.H) continue;
        if (g > 0.0f) {
            for (int k = 0;; ++k) {
                const float at = static_cast<float>(i) + static_cast<float>(k) * g;
                if (at >= static_cast<float>(i + 1)) break;
                const float ym = static_cast<float>(static_cast<int>(axis.PositionToScreenY(at)));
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
    const FlushAtEnd flush(out);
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
    // The published zoom, as the positions above use: the editor's own is the main thread's.
    const float s = TimeScaleAt(globals.zoom[Is3D() ? 1 : 0]);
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
    const FlushAtEnd flush(out);
    const PanelMetrics m = Metrics(*this);
    const bool placed = t_CurrentSong != nullptr;
    const float v = static_cast<float>(static_cast<int>(0.9f * m.colW));
    // Read once: the walk visits every node before the window's.
    const TimeAxis axis = AxisAt(now);
    ProtectedObjectAccess<std::vector<EditableTimelineBase*>> list(m_TimelinesMutex, m_ParameterTimelines);
    for (size_t e = 0; e < list->size(); ++e) {
        EditableTimelineBase* timeline = (*list)[e];
        const float x = static_cast<float>(e) * m.colW;
        const auto* numbers = dynamic_cast<const EditableFloatTimeline*>(timeline);
        const size_t count = placed && timeline ? timeline->NodeCount() : 0;
        for (size_t j = 0; j < count; ++j) {
            TimelineNodeBase* node = timeline->GetNode(j);
            const float y = axis.PositionToScreenY(node->GetPosition().value);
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
    const FlushAtEnd flush(out);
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
    const FlushAtEnd flush(out);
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
    if (!game || game->m_FlatColorShader.m_Program == 0) return;
    GL_CHECK(glDisable(GL_CULL_FACE));
    GL_CHECK(glDisable(GL_DEPTH_TEST));
    const GLuint program = game->m_FlatColorShader.m_Program;
    GL_CHECK(glUseProgram(program));
    const math::Mat4 identity(1.0f);
    GL_CHECK(glUniformMatrix4fv(game->m_FlatColorShader.m_ModelTransformLocation, 1, GL_FALSE, &identity[0][0]));
    // One streaming buffer for the call instead of one per line: the lines are
    // drawn in the same order with the same colours, runs of one alpha at a time.
    const std::vector<TrackLine> lines = SelectionLinesOnTrack();
    std::vector<float>& vertices = game->m_FlatColorShader.m_Vertices;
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
            GL_CHECK(glUniform4f(game->m_FlatColorShader.m_DrawColorLocation, 1.0f, 1.0f, 1.0f, lines[first].alpha));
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
