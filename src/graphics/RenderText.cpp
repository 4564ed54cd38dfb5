/*
 * Lays out a string in a font, places it in the window and draws it as textured triangles. The
 * setters record changes under the object's mutex and raise m_Dirty; the next Draw works out the
 * placement, sends the vertices to the quad only if that flag is up, and issues the GL draw after
 * releasing the lock. A changed window size is noticed by comparing generation numbers. A new font
 * or size reaches the layout only at a later placement or CreateGpu, so the measuring methods,
 * which read the same layout, report the earlier state until then.
 */
#include "graphics/RenderText.h"

#include <algorithm>
#include <cmath>

#include "core/Game.h"
#include "core/LoopWatchdog.h"
#include "graphics/FontInfo.h"
#include "graphics/GlCheck.h"
#include "graphics/SFMLModel.h"
#include "graphics/ScreenRect.h"
#include "graphics/TextPlacement.h"

namespace {

// The window's values as one call of CurrentWindow finds them: W and H are its width and height, U
// is the Game's layout width. Without a Game they stay zero, which makes character sizes 0 and the
// window-relative measures return 0.
struct WindowMeasures {
    float W = 0.0f, H = 0.0f, U = 0.0f;
    int generation = 0;
    bool halfWidth = false;
};

WindowMeasures CurrentWindow() {
    WindowMeasures m;
    if (Game* game = Game::Get()) {
        m.W = static_cast<float>(game->m_windowWidth.load(std::memory_order_relaxed));
        m.H = static_cast<float>(game->m_windowHeight.load(std::memory_order_relaxed));
        m.U = static_cast<float>(game->m_LayoutWidth.load(std::memory_order_relaxed));
        m.generation = game->m_WindowSizeGeneration.load(std::memory_order_relaxed);
        m.halfWidth = game->m_HalfWidthViewport.load(std::memory_order_relaxed);
    }
    return m;
}

}  // namespace

RenderText::RenderText() : m_Quad(std::make_unique<SFMLModel>()) {
    m_Text.SetFillColor(m_FillColor);
    m_Text.SetOutlineColor(m_OutlineColor);
    Register();
}

RenderText::RenderText(FontInfo* font, float sizeFactor, int screenMode) : m_Quad(std::make_unique<SFMLModel>()) {
    m_Text.SetFillColor(m_FillColor);
    m_Text.SetOutlineColor(m_OutlineColor);
    // SetFont takes the mutex itself, so it must not be called with the lock held.
    SetFont(font, sizeFactor, screenMode);
    Register();
}

// INT_MAX stands for no known window size, so the first placement finds a different generation and
// sets the size and the font of the new layout. The copy gets its own quad and so uploads its own
// vertices, but it points to the same FontInfo as the original.
RenderText::RenderText(const RenderText& other)
    : GraphicsBase(), m_WindowSizeGeneration(INT_MAX), m_Dirty(true), m_Quad(std::make_unique<SFMLModel>()) {
    {
        // The original may be drawn meanwhile.
        std::lock_guard<std::mutex> lock(other.m_Mutex);
        m_SizeFactor = other.m_SizeFactor;
        m_CharacterSize = other.m_CharacterSize;
        m_Font = other.m_Font;
        m_ScreenMode = other.m_ScreenMode;
        m_FillColor = other.m_FillColor;
        m_OutlineColor = other.m_OutlineColor;
        m_String = other.m_String;
        m_Centered = other.m_Centered;
        m_DoBloom = other.m_DoBloom;
    }
    // The layout is laid out again on the first draw, but it must hold the text.
    m_Text.SetString(platform::DecodeUtf8(m_String));
    m_Text.SetFillColor(m_FillColor);
    m_Text.SetOutlineColor(m_OutlineColor);
    Register();
}

// Has to happen in this body: the members are destroyed right after it, before the base destructor
// runs.
RenderText::~RenderText() { Unregister(); }

void RenderText::CreateGpu() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Font) return;
    WindowMeasures window = CurrentWindow();
    m_WindowSizeGeneration = window.generation;
    // Makes the next Draw send the vertices to the quad again, even though the text has not
    // changed.
    m_Dirty = true;
    m_CharacterSize = static_cast<int>(window.H * m_SizeFactor);
    m_Text.SetFont(m_Font->Glyphs());
}

void RenderText::SetFont(FontInfo* font, float sizeFactor, int screenMode) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Font = font;
    m_SizeFactor = sizeFactor;
    m_ScreenMode = screenMode;
    WindowMeasures window = CurrentWindow();
    m_WindowSizeGeneration = window.generation;
    // The size is cut to whole pixels: a window height of 1080 and a factor of 0.0625 give 67.5,
    // kept as 67. The layout itself is left alone here; PlaceLocked hands it the size and the
    // glyphs because m_Dirty is set.
    m_CharacterSize = static_cast<int>(window.H * sizeFactor);
    m_Dirty = true;
}

void RenderText::SetString(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Setting the same text every frame costs no new layout or upload. m_String keeps the UTF-8
    // form for this comparison and for GetString, while the layout receives the decoded text.
    if (text == m_String) return;
    m_String = text;
    m_Text.SetString(platform::DecodeUtf8(text));
    m_Dirty = true;
}

void RenderText::SetColors(const sf::Color& fill, const sf::Color& outline) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (fill == m_FillColor && outline == m_OutlineColor) return;
    m_FillColor = fill;
    m_OutlineColor = outline;
    m_Text.SetFillColor(fill);
    m_Text.SetOutlineColor(outline);
    // The colours are stored in each sf::Vertex, so a change of colour needs a new upload just as
    // a change of text does.
    m_Dirty = true;
}

void RenderText::SetRotation(float degrees) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Compared with the rotation as kept, in 0..360: -90 is stored as 270.
    if (degrees == m_Text.getRotation()) return;
    m_Text.setRotation(degrees);
    m_Dirty = true;
}

std::string RenderText::GetString() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The returned copy is made before the lock is released, so a concurrent SetString cannot
    // change it halfway.
    return m_String;
}

void RenderText::DrawAt(const TextPoint& point, float alpha, float height, int heightMode) {
    Draw(point.x, point.y, alpha, height, heightMode);
}

// For callers that want the placement without drawing. It takes the lock PlaceLocked relies on;
// the mutex is not recursive, so Draw, already holding it, calls PlaceLocked directly.
TextPlacement PlaceRenderText(RenderText& text, float x, float y, float height, int heightMode) {
    std::lock_guard<std::mutex> lock(text.m_Mutex);
    return text.PlaceLocked(x, y, height, heightMode);
}

// Call with m_Mutex held. It may raise m_Dirty but never lowers it: only Draw does that, after
// taking the vertices, so a placement between two draws does not lose an upload.
TextPlacement RenderText::PlaceLocked(float x, float y, float height, int heightMode) {
    RenderText& text = *this;
    TextPlacement placed;
    if (!text.m_Font) return placed;
    platform::GlyphSource* glyphs = text.m_Font->Glyphs();
    // An unloaded font has nothing to draw with.
    if (!glyphs) return placed;
    WindowMeasures window = CurrentWindow();
    platform::TextLayout& layout = text.m_Text;

    g_RenderThreadWatchdog.SetState(WATCHDOG_HERE " RenderText::Draw");
    if (text.m_Dirty) {
        text.m_CharacterSize = static_cast<int>(window.H * text.m_SizeFactor);
        layout.SetCharacterSize(text.m_Font->ScaledCharacterSize(text.m_CharacterSize));
        layout.SetFont(glyphs);
    }
    g_RenderThreadWatchdog.SetState(WATCHDOG_HERE " RenderText::Draw");
    if (window.generation != text.m_WindowSizeGeneration) {
        text.m_WindowSizeGeneration = window.generation;
        text.m_CharacterSize = static_cast<int>(window.H * text.m_SizeFactor);
        // The new character size changes the glyph quads, so the vertices already sent to the quad
        // no longer fit and Draw has to replace them.
        text.m_Dirty = true;
        layout.SetCharacterSize(text.m_Font->ScaledCharacterSize(text.m_CharacterSize));
        layout.SetFont(glyphs);
    }

    g_RenderThreadWatchdog.SetState(WATCHDOG_HERE " RenderText::Draw");
    const ScreenRect anchor = MakeScreenRect(text.m_ScreenMode, x, y, 0.0f, 0.0f);
    // With a half-width viewport everything horizontal is doubled, both in the width used for
    // centring and in the final scale.
    const float k = window.halfWidth ? 2.0f : 1.0f;
    const sf::FloatRect bounds = layout.LocalBounds();
    float w = bounds.width * k;
    const float h = bounds.height;
    // Nothing laid out (an empty string or a font without glyphs).
    if (!(h > 0.0f)) return placed;

    g_RenderThreadWatchdog.SetState(WATCHDOG_HERE " RenderText::Draw");
    float target = h;
    float top = anchor.y;
    if (heightMode == 2) {
        // In mode 2 height is a fraction of the window height. With a window of 1080, height
        // 0.0625 gives a target of 67 pixels, and a text measuring 200 by 40 gets the width 200 *
        // 67 / 40 = 335.
        target = static_cast<float>(static_cast<int>(window.H * height));
        w = w * target / h;
    } else if (height != 1.0f) {
        // In the other modes height is a factor on the laid-out height: 0.5 on 41 pixels gives 20.
        // Mode 1 keeps the top edge where it was; otherwise the top moves down by (41 - 20) * 0.5
        // = 10.5, which keeps the vertical middle in place.
        target = static_cast<float>(static_cast<int>(height * h));
        if (heightMode != 1) top = anchor.y + (h - target) * 0.5f;
    }

    float left = anchor.x;
    if (text.m_Centered) {
        float offset = x;
        switch (text.m_ScreenMode) {
            case 1: offset = window.U * x; break;
            case 2: offset = window.U * 0.625f * x; break;
            case 3: offset = window.W * x; break;
            default: break;
        }
        // For centred text x is an offset from the middle of the window, replacing the anchor's
        // left edge. With a width of 1920, a text 300 wide and x 0.25 in mode 3, left is 960 - 150
        // + 480 = 1290. Halving as an integer keeps the middle on a whole pixel.
        left = static_cast<float>(static_cast<int>(window.W) / 2) - w * 0.5f + offset;
    }

    g_RenderThreadWatchdog.SetState(WATCHDOG_HERE " RenderText::Draw");
    layout.setPosition(left, top - text.m_Font->GetTopOffset(text.m_SizeFactor));
    // The check for a positive h above also protects this division. A target of 67 for a laid-out
    // height of 40 scales by 1.675.
    const float g = target / h;
    layout.setScale(g * text.m_Font->m_Scale * k, g);

    g_RenderThreadWatchdog.SetState(WATCHDOG_HERE " RenderText::Draw");
    layout.Vertices();
    // This pointer leads into the layout's own transform and holds only until the layout changes,
    // so Draw copies the 16 floats while it still has the lock.
    placed.matrix = layout.getTransform().getMatrix();
    placed.page = glyphs->Page(layout.CharacterSize());
    placed.drawable = true;
    return placed;
}

void RenderText::Draw(float x, float y, float alpha, float height, int heightMode) {
    StateStack label(g_RenderThreadWatchdog, WATCHDOG_HERE " RenderText::Draw");
    float matrix[16];
    platform::GlyphPage page;
    bool bloom = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const TextPlacement placed = PlaceLocked(x, y, height, heightMode);
        // Leaves m_Dirty as it is, so the vertices are still sent once the font or the text allows
        // drawing.
        if (!placed.drawable) return;

        g_RenderThreadWatchdog.SetState(WATCHDOG_HERE " RenderText::Draw");
        if (m_Dirty) {
            // Cleared under the lock the setters take: a change is either in the vertices read
            // next or raises the flag again for the following draw.
            m_Dirty = false;
            const std::vector<sf::Vertex>& vertices = m_Text.Vertices();
            m_Quad->SetVertices(vertices.data(), static_cast<int>(vertices.size()));
        }
        std::copy(placed.matrix, placed.matrix + 16, matrix);
        page = placed.page;
        bloom = m_DoBloom;
    }

    g_RenderThreadWatchdog.SetState(WATCHDOG_HERE " RenderText::Draw");
    GL_CHECK(glDisable(GL_CULL_FACE));
    // Works from the local copies of matrix, page and bloom, so setters on other threads need not
    // wait for the GL calls.
    m_Quad->Draw(static_cast<int>(page.handle), matrix, GL_TRIANGLES, true, static_cast<float>(page.width),
                 static_cast<float>(page.height), alpha, bloom, nullptr);
}

// Reads m_Font, so callers hold the lock. Without a font the factor 1 leaves a width unchanged.
float RenderText::FontScale() const { return m_Font ? m_Font->m_Scale : 1.0f; }

// The laid-out width in whole pixels (the lock held).
float RenderText::LaidOutWidth() const { return std::trunc(m_Text.LocalBounds().width); }

int RenderText::GetPixelWidth() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Cut twice: a laid-out width of 101.7 becomes 101, and with a font scale of 0.5 the 50.5
    // becomes 50.
    return static_cast<int>(LaidOutWidth() * FontScale());
}

int RenderText::GetPixelHeight() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return static_cast<int>(m_Text.LocalBounds().height);
}

// Mode 2 divides by the window height, not the width, so this and GetNormalizedHeight share one
// unit.
float RenderText::GetNormalizedWidth() const { return GetWidthInMode(2); }

float RenderText::GetNormalizedHeight() const {
    WindowMeasures window = CurrentWindow();
    if (!(window.H > 0.0f)) return 0.0f;
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::trunc(m_Text.LocalBounds().height) / window.H;
}

float RenderText::GetWideWidth() const { return GetWidthInMode(1); }

float RenderText::GetWidthInMode(int screenMode) const {
    // Has to return before the lock below, because GetPixelWidth locks the same mutex.
    if (screenMode == 0) return static_cast<float>(GetPixelWidth());
    WindowMeasures window = CurrentWindow();
    float unit = 0.0f;
    switch (screenMode) {
        case 1: unit = window.U; break;
        case 2: unit = window.H; break;
        case 3: unit = window.W; break;
        default: return 0.0f;
    }
    if (!(unit > 0.0f)) return 0.0f;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Only the laid-out width is cut to whole pixels, not the result: 216.4 at font scale 1 in a
    // window 1080 high gives 216 / 1080 = 0.2 in mode 2.
    return LaidOutWidth() / unit * FontScale();
}

sf::Vector2f RenderText::GetCharacterPixelPosition(size_t index) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Uses the position and scale left by the latest placement, so the answer follows the last
    // draw and not a move still to come.
    return m_Text.getTransform().transformPoint(m_Text.CharacterPosition(index));
}
