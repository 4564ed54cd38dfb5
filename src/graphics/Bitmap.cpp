#include "graphics/Bitmap.h"

#include <SFML/Graphics/Vertex.hpp>

#include <algorithm>
#include <climits>
#include <cstdint>

#include <stb/stb_image.h>

#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/NeverDestroyed.h"
#include "core/MessageChannel.h"
#include "graphics/SFMLModel.h"

namespace {

NeverDestroyed<std::vector<Bitmap*>> g_PendingTextureBitmapsStorage;
NeverDestroyed<std::vector<std::unique_ptr<sf::Texture>>> g_TexturesToDeleteStorage;

}  // namespace

std::mutex g_BitmapMutex;
std::vector<Bitmap*>& g_PendingTextureBitmaps = g_PendingTextureBitmapsStorage.value;
std::vector<std::unique_ptr<sf::Texture>>& g_TexturesToDelete = g_TexturesToDeleteStorage.value;
std::atomic<int> g_TotalImageSize{0};

Bitmap::Bitmap() {
    AddTagBeforeRegister("bitmap");
    Construct();
}

Bitmap::Bitmap(const char* path) {
    SetSource(path, false);
    Construct();
}

// The last step of each constructor: the registry and the render thread's
// pending list only ever see a whole bitmap, its path and tags set. The quad
// comes with the first draw, on the render thread: most bitmaps (a model's
// five maps, say) are never drawn flat.
void Bitmap::Construct() {
    Register();
    std::lock_guard<std::mutex> lock(g_BitmapMutex);
    m_PendingIndex = g_PendingTextureBitmaps.size();
    g_PendingTextureBitmaps.push_back(this);
}

Bitmap::~Bitmap() {
    Unregister();
    {
        std::lock_guard<std::mutex> lock(g_BitmapMutex);
        // The last entry takes this one's place: the list's order means nothing.
        std::vector<Bitmap*>& pending = g_PendingTextureBitmaps;
        if (m_PendingIndex < pending.size() && pending[m_PendingIndex] == this) {
            pending[m_PendingIndex] = pending.back();
            pending[m_PendingIndex]->m_PendingIndex = m_PendingIndex;
            pending.pop_back();
        }
        // Only the render thread may delete it; an empty entry is skipped there.
        g_TexturesToDelete.push_back(std::move(m_Texture));
    }
    if (m_Image) {
        const sf::Vector2u size = m_Image->getSize();
        int total = g_TotalImageSize.fetch_sub(static_cast<int>(size.x * size.y * 4)) -
                    static_cast<int>(size.x * size.y * 4);
        GetDebugChannel() << "totalImageSize " << total << "\n";
    }
}

void Bitmap::SetSource(const char* name, bool asIs) {
    if (!name || !*name) return;
    if (asIs) {
        m_Path = name;
    } else {
        Game* game = Game::Get();
        std::string folder = game ? game->m_AssetFolder : std::string();
        m_Path = folder + FileSystem::ResolvePath(name, nullptr, "");
    }
    m_QuadDirty = true;
}

void Bitmap::SetSourceString(const std::string& name, bool asIs) { SetSource(name.c_str(), asIs); }

namespace {

// Larger than any texture the game draws: a header claiming more is broken or
// hostile (17 bytes of run-length TGA can claim gigabytes of pixels).
constexpr uint64_t kMaxImagePixels = 8192ull * 8192ull;
constexpr uint64_t kMaxPixelsPerByte = 4096;
// A run-length TGA packet holds at most 128 pixels in two bytes (one grey
// byte after its header byte); stb fills every claimed pixel even after the
// bytes run out, so a TGA claiming more would be decoded from nothing.
constexpr uint64_t kMaxTgaPixelsPerByte = 64;

// stb tells TGA only by elimination; every other format it reads has a second
// byte other than 0 or 1 (PNG 'P', JPEG 0xD8, BMP 'M', GIF 'I', PSD 'B', PNM
// '5'/'6', HDR '?', PIC 0x80), while a TGA's second byte is its colour-map type.
bool IsTga(const std::vector<uint8_t>& bytes) { return bytes.size() > 1 && bytes[1] <= 1; }

bool SizeIsPlausible(const std::vector<uint8_t>& bytes, const std::string& path) {
    int width = 0, height = 0, channels = 0;
    if (bytes.size() > static_cast<size_t>(INT_MAX) ||
        !stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels))
        return true;  // the decoder will say what it makes of it
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // No format packs more than a few hundred pixels into a byte (run lengths,
    // deflate); far more is a header that lies about what follows.
    const uint64_t perByte = IsTga(bytes) ? kMaxTgaPixelsPerByte : kMaxPixelsPerByte;
    if (width > 0 && height > 0 && pixels <= kMaxImagePixels && pixels <= bytes.size() * perByte + 65536)
        return true;
    Logger::Get() << "Bitmap::Preload() refused an image of " << width << " x " << height << " pixels: " << path
                  << "\n";
    return false;
}

// A PNG chunk whose length runs past the end of the file: stb reserves the
// claimed length before it finds the bytes missing (287 bytes claiming a
// gigabyte of image data). No such file can decode, so it is refused unread.
bool PngChunksFit(const std::vector<uint8_t>& bytes, const std::string& path) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < sizeof(kSignature) || !std::equal(kSignature, kSignature + 8, bytes.begin())) return true;
    size_t at = sizeof(kSignature);
    while (bytes.size() - at >= 8) {
        const uint64_t length = (uint64_t{bytes[at]} << 24) | (uint64_t{bytes[at + 1]} << 16) |
                                (uint64_t{bytes[at + 2]} << 8) | uint64_t{bytes[at + 3]};
        const std::string type(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               bytes.begin() + static_cast<std::ptrdiff_t>(at + 8));
        // Length, type and CRC around the data.
        if (length + 12 > bytes.size() - at) {
            Logger::Get() << "Bitmap::Preload() refused a PNG whose " << type << " chunk claims " << length
                          << " bytes, more than the file holds: " << path << "\n";
            return false;
        }
        if (type == "IEND") break;  // the decoder reads nothing after it
        at += static_cast<size_t>(length) + 12;
    }
    return true;
}

// Decoded by the system's stb rather than the copy inside SFML: that older copy
// asserts (ending the game) on some corrupt JPEG streams this one refuses.
bool DecodeImage(const std::vector<uint8_t>& bytes, sf::Image& image, const std::string& path) {
    if (bytes.size() > static_cast<size_t>(INT_MAX)) return false;
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                                            &channels, STBI_rgb_alpha);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        Logger::Get() << "Bitmap::Preload() could not decode " << path << ": " << (reason ? reason : "unknown")
                      << "\n";
        return false;
    }
    image.create(static_cast<unsigned>(width), static_cast<unsigned>(height), pixels);
    stbi_image_free(pixels);
    return width > 0 && height > 0;
}

}  // namespace

void Bitmap::Preload() {
    if (m_Path.empty() || m_Image) return;
    GetDebugChannel() << "preloading bitmap: " << m_Path << "\n";
    m_Image = std::make_unique<sf::Image>();
    // Through the file layer, so pictures inside expansion archives load too.
    std::vector<uint8_t> bytes;
    bool read = FileSystem::ReadFileBytes(m_Path, bytes) && !bytes.empty() && SizeIsPlausible(bytes, m_Path) &&
                PngChunksFit(bytes, m_Path) &&
                DecodeImage(bytes, *m_Image, m_Path);
    const sf::Vector2u size = read ? m_Image->getSize() : sf::Vector2u(0, 0);
    if (!read || size.x == 0 || size.y == 0)
        Logger::Get() << "Bitmap::Preload() could not read an image from " << m_Path << "\n";
    int total = g_TotalImageSize.fetch_add(static_cast<int>(size.x * size.y * 4)) + static_cast<int>(size.x * size.y * 4);
    GetDebugChannel() << "totalImageSize " << total << "\n";
    m_Width = static_cast<int>(size.x);
    m_Height = static_cast<int>(size.y);
}

void Bitmap::FreeCpuCopy() { m_Image.reset(); }

void Bitmap::ReleaseGpu() { m_Texture.reset(); }

void Bitmap::CreateTexture() {
    if (m_Texture) return;
    if (!m_Image) Preload();
    if (!m_Image) return;
    m_Texture = std::make_unique<sf::Texture>();
    if (m_Width > 0 && m_Height > 0 && m_Texture->loadFromImage(*m_Image)) m_Texture->setSmooth(true);
    // The rectangle is always the whole texture: a source replaced by one of
    // another size must not be drawn through the old picture's rectangle.
    m_Sprite.setTexture(*m_Texture, true);
    m_QuadDirty = true;
    m_Image.reset();
}

namespace {
// The four corners of a sprite as SFML lays them out (top-left, bottom-left,
// top-right, bottom-right), in texels; stock sprites keep theirs private.
void SpriteQuad(const sf::Sprite& sprite, sf::Vertex (&out)[4]) {
    const sf::IntRect rect = sprite.getTextureRect();
    const float width = static_cast<float>(std::abs(rect.width));
    const float height = static_cast<float>(std::abs(rect.height));
    const float left = static_cast<float>(rect.left);
    const float right = left + static_cast<float>(rect.width);
    const float top = static_cast<float>(rect.top);
    const float bottom = top + static_cast<float>(rect.height);
    out[0] = sf::Vertex({0.0f, 0.0f}, sf::Color::White, {left, top});
    out[1] = sf::Vertex({0.0f, height}, sf::Color::White, {left, bottom});
    out[2] = sf::Vertex({width, 0.0f}, sf::Color::White, {right, top});
    out[3] = sf::Vertex({width, height}, sf::Color::White, {right, bottom});
}
// The sprite's quad: made at the bitmap's first draw, refilled when stale.
void RefreshQuad(std::unique_ptr<SFMLModel>& quad, bool& dirty, const sf::Sprite& sprite) {
    if (!quad) {
        quad = std::make_unique<SFMLModel>();
        dirty = true;
    }
    if (!dirty) return;
    dirty = false;
    sf::Vertex vertices[4];
    SpriteQuad(sprite, vertices);
    quad->SetVertices(vertices, 4);
}

}  // namespace

ScreenRect Bitmap::Draw(const ScreenRect& layout, float alpha, int aspect, int screenMode,
                        const glm::vec4* replaceColor) {
    if (!m_Texture) {
        CreateTexture();
        return layout;
    }
    if (screenMode == 4) screenMode = m_DefaultScreenMode;
    ScreenRect r = MakeScreenRectFromRect(screenMode, layout);
    // An image that could not be read has no size to scale by: nothing to draw.
    if (m_Width <= 0 || m_Height <= 0 || m_Texture->getNativeHandle() == 0) return r;
    if (aspect == 2)
        r.h = static_cast<float>(m_Height) / static_cast<float>(m_Width) * r.w;
    else if (aspect == 1)
        r.w = static_cast<float>(m_Width) / static_cast<float>(m_Height) * r.h;
    m_Sprite.setPosition(r.x, r.y);
    m_Sprite.setScale(r.w / static_cast<float>(m_Width), r.h / static_cast<float>(m_Height));
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    const float* matrix = m_Sprite.getTransform().getMatrix();
    RefreshQuad(m_Quad, m_QuadDirty, m_Sprite);
    const sf::Vector2u size = m_Texture->getSize();
    m_Quad->Draw(static_cast<int>(m_Texture->getNativeHandle()), matrix, GL_TRIANGLE_STRIP, false,
                 static_cast<float>(size.x), static_cast<float>(size.y), alpha, false, nullptr, replaceColor);
    return r;
}

ScreenRect Bitmap::DrawRotated(const ScreenRect& layout, float alpha, int screenMode, float degrees) {
    if (!m_Texture) {
        CreateTexture();
        return layout;
    }
    if (screenMode == 4) screenMode = m_DefaultScreenMode;
    const ScreenRect r = MakeScreenRectFromRect(screenMode, layout);
    if (m_Width <= 0 || m_Height <= 0 || m_Texture->getNativeHandle() == 0) return r;
    // The quad's vertices stay the sprite's own; only its transform turns.
    sf::Transformable turn;
    turn.setOrigin(static_cast<float>(m_Width) / 2.0f, static_cast<float>(m_Height) / 2.0f);
    turn.setPosition(r.x + r.w / 2.0f, r.y + r.h / 2.0f);
    turn.setScale(r.w / static_cast<float>(m_Width), r.h / static_cast<float>(m_Height));
    turn.setRotation(degrees);
    RefreshQuad(m_Quad, m_QuadDirty, m_Sprite);
    const sf::Vector2u size = m_Texture->getSize();
    m_Quad->Draw(static_cast<int>(m_Texture->getNativeHandle()), turn.getTransform().getMatrix(), GL_TRIANGLE_STRIP,
                 false, static_cast<float>(size.x), static_cast<float>(size.y), std::clamp(alpha, 0.0f, 1.0f), false,
                 nullptr, nullptr);
    return r;
}

void Bitmap::CreatePendingTextures() {
    std::lock_guard<std::mutex> lock(g_BitmapMutex);
    for (Bitmap* bitmap : g_PendingTextureBitmaps) {
        bitmap->m_PendingIndex = SIZE_MAX;
        bitmap->CreateTexture();
    }
    g_PendingTextureBitmaps.clear();
}

void Bitmap::DeleteQueuedTextures() {
    std::lock_guard<std::mutex> lock(g_BitmapMutex);
    g_TexturesToDelete.clear();
}

int BitmapTexture(Bitmap* bitmap) {
    if (!bitmap) return 0;
    if (!bitmap->m_Texture) bitmap->CreateTexture();
    return bitmap->m_Texture ? static_cast<int>(bitmap->m_Texture->getNativeHandle()) : 0;
}
