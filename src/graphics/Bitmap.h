#pragma once
#include <cstdint>
#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/Sprite.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <glm/glm.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "graphics/GraphicsBase.h"
#include "graphics/ScreenRect.h"

class SFMLModel;

// One image file, drawn as a 2-D picture or used as a model texture. The path is
// set on any thread, the file is read on a loading thread (or late, on the render
// thread) and the texture is made on the render thread, after which the pixels
// leave the CPU. A destroyed bitmap hands its texture to the render thread,
// which deletes it after the next displayed frame.
class Bitmap : public GraphicsBase {
public:
    // Tagged "bitmap".
    Bitmap();
    // Untagged; the path goes through SetSource (asset folder + resolved path).
    explicit Bitmap(const char* path);
    ~Bitmap() override;

    // An empty name changes nothing. asIs: the name is a full path already.
    // A texture already made keeps showing until it is released.
    void SetSource(const char* name, bool asIs);
    void SetSourceString(const std::string& name, bool asIs);

    // Reads the file into the CPU image unless there is no path or one is held.
    void Preload() override;
    void FreeCpuCopy() override;
    // Render thread: deletes the texture now.
    void ReleaseGpu() override;
    // Textures are made on demand (first draw or the pending pass).
    void CreateGpu() override {}
    int RecreatePass() override { return 1; }

    // Render thread: makes the texture from the image (reading it first when
    // needed) and drops the image.
    void CreateTexture();

    // Render thread. Without a texture it makes one and returns the layout
    // rectangle without drawing. Aspect 0 stretches, 1 takes the width from the
    // height, 2 the height from the width; mode 4 is m_DefaultScreenMode.
    // Returns the drawn rectangle in pixels.
    ScreenRect Draw(const ScreenRect& layout, float alpha, int aspect, int screenMode,
                    const glm::vec4* replaceColor = nullptr);
    // As Draw with the stretch to the rectangle, turned about its centre by
    // `degrees` (clockwise on screen).
    ScreenRect DrawRotated(const ScreenRect& layout, float alpha, int screenMode, float degrees);

    // Render thread: textures for every bitmap built since the last pass.
    static void CreatePendingTextures();
    // Render thread after each displayed frame (and the Game's destructor once).
    static void DeleteQueuedTextures();

    std::unique_ptr<sf::Image> m_Image;
    std::unique_ptr<sf::Texture> m_Texture;
    sf::Sprite m_Sprite;
    int m_Width = 0;
    int m_Height = 0;
    std::string m_Path;
    bool m_QuadDirty = false;
    std::unique_ptr<SFMLModel> m_Quad;
    int m_DefaultScreenMode = 0;

private:
    // Where the bitmap stands in the pending list (under g_BitmapMutex), so
    // leaving it costs the same however long the list has grown.
    size_t m_PendingIndex = SIZE_MAX;

    void Construct();
};

// Render thread: a bitmap's GL texture name, made on first use; 0 without a picture.
int BitmapTexture(Bitmap* bitmap);

// Guards the two lists below and nothing else.
extern std::mutex g_BitmapMutex;
// Bitmaps built since the last pending-texture pass; not owned.
extern std::vector<Bitmap*>& g_PendingTextureBitmaps;
// Textures of destroyed bitmaps (entries may be null).
extern std::vector<std::unique_ptr<sf::Texture>>& g_TexturesToDelete;
// Bytes of CPU images read and still held, for the debug channel.
extern std::atomic<int> g_TotalImageSize;
