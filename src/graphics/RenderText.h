#pragma once
#include <SFML/Graphics/Color.hpp>

#include <climits>
#include <memory>
#include <mutex>
#include <string>

#include "graphics/GraphicsBase.h"
#include "platform/TextLayout.h"

class FontInfo;
class SFMLModel;
struct TextPlacement;

// A point in screen-mode units.
struct TextPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// A text of one font, sized as a share of the window height and placed in a screen
// mode. Its glyph triangles are laid out by m_Text and drawn through the 2-D
// pipeline (m_Quad), so texts get alpha and the bloom output like everything 2-D.
// Owners set font, string and colours on their own thread; the render thread
// draws, applying changes lazily and again after every window-size change. The
// two meet under the text's own lock: a setter, a measure or a draw holds it for
// a few assignments or one layout, so the render thread seldom waits.
class RenderText : public GraphicsBase {
public:
    RenderText();
    RenderText(FontInfo* font, float sizeFactor, int screenMode);
    RenderText(const RenderText& other);
    ~RenderText() override;

    void ReleaseGpu() override {}
    void CreateGpu() override;

    void SetFont(FontInfo* font, float sizeFactor, int screenMode);
    // UTF-8; malformed sequences show as U+FFFD.
    void SetString(const std::string& text);
    void SetColors(const sf::Color& fill, const sf::Color& outline);
    void SetRotation(float degrees);
    // A copy of the string, whole while the owner sets a new one.
    std::string GetString() const;

    // Render thread. heightMode 0: scale about the natural box's middle; 1: grow
    // downwards; 2: `height` is the wanted height in window heights.
    void Draw(float x, float y, float alpha, float height = 1.0f, int heightMode = 0);
    void DrawAt(const TextPoint& point, float alpha, float height = 1.0f, int heightMode = 0);

    // Measures of the text as last laid out (0 before its first draw).
    int GetPixelWidth() const;
    int GetPixelHeight() const;
    float GetNormalizedWidth() const;
    float GetNormalizedHeight() const;
    float GetWideWidth() const;
    float GetWidthInMode(int screenMode) const;
    // Window pixels of the pen before character `index` where the text was last
    // drawn (the line's top).
    sf::Vector2f GetCharacterPixelPosition(size_t index) const;

    // Guards the layout (m_Text, m_Quad's vertices), the string, the colours
    // and the sizes below between the owner's thread and the render thread.
    // Code that reaches m_Text itself holds it too, unless the text is the
    // render thread's alone (the on-screen message lines).
    mutable std::mutex m_Mutex;
    float m_SizeFactor = 0.0f;
    int m_CharacterSize = 0;
    FontInfo* m_Font = nullptr;
    int m_ScreenMode = 1;
    int m_WindowSizeGeneration = INT_MAX;
    bool m_Dirty = false;
    std::unique_ptr<SFMLModel> m_Quad;
    platform::TextLayout m_Text;
    sf::Color m_FillColor = sf::Color::White;
    sf::Color m_OutlineColor = sf::Color::White;
    std::string m_String;
    bool m_Centered = false;
    bool m_DoBloom = false;

    // Older names of three fields, kept for code written against them.
    float& m_Height = m_SizeFactor;
    int& m_Mode = m_ScreenMode;
    bool& m_Bloom = m_DoBloom;

private:
    friend TextPlacement PlaceRenderText(RenderText& text, float x, float y, float height, int heightMode);
    // PlaceRenderText with the lock held.
    TextPlacement PlaceLocked(float x, float y, float height, int heightMode);
    float FontScale() const;
    float LaidOutWidth() const;
};
