#pragma once
#include <GL/glew.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class Shader;

// The credits' monitor room does not move between frames, yet its models fill
// the window with the costliest shading of the front end. Drawn once into a
// target of its own (the scene and bright outputs, each with what it lets
// through of what lies beneath), it is laid over each frame until the window,
// the view or the GL objects change. The screens in the room stay live: they
// are drawn into the frame as before and only their depth goes into the target,
// so the room covers them exactly where it would. Over black (the credits once
// their cover is opaque) the grain and vignette go into a kept picture too, and
// only the screens' part of the window is drawn each frame. Render thread only,
// but for `Invalidate`.
class TerminalRoomCache {
public:
    TerminalRoomCache();
    ~TerminalRoomCache();
    TerminalRoomCache(const TerminalRoomCache&) = delete;
    TerminalRoomCache& operator=(const TerminalRoomCache&) = delete;

    // What the still picture depends on besides the models themselves.
    using Key = std::array<long long, 14>;

    // Lays the still room over the bound framebuffer (depth test on, blending
    // as the game sets it). `screensDepth` draws the screens, `room` the still
    // models; both run only when the picture is (re)built. False when the target
    // cannot be made: the caller then draws the room itself.
    // `quadVao` holds the window quad the post passes draw with.
    bool Draw(const Key& key, int width, int height, GLuint quadVao, const std::function<void()>& screensDepth,
              const std::function<void()>& room);
    // The whole frame when only black lies beneath the room: the picture with
    // `overlays` (grain and vignette, drawn without depth) over it is kept too,
    // copied into both colour outputs of the bound scene target, and only within
    // the screens' bounds are the screens, the room and the overlays drawn again
    // (the screens change, the rest cannot). Ends with the depth test off. False
    // when a target cannot be made: nothing was drawn.
    bool DrawOnBlack(const Key& key, int width, int height, GLuint quadVao, const std::function<void()>& screens,
                     const std::function<void()>& room, const std::function<void()>& overlays);
    // The next `Draw` builds the picture again (a new visit may bring other lights).
    void Invalidate() { m_Stale.store(true, std::memory_order_relaxed); }
    // Deletes the targets (the window's targets go with them).
    void Release();

    // Off: `Draw` and `DrawOnBlack` refuse and the room is drawn every frame (for comparisons).
    bool m_Enabled = true;
    // Times the picture was built; what the tests and the benchmark read.
    int m_Builds = 0;

private:
    bool MakeTarget(int width, int height);
    bool MakeWholeTarget(int width, int height);
    // Shader, target and a fresh picture when stale; the frame's framebuffer stays bound.
    bool Prepare(const Key& key, int width, int height, const std::function<void()>& screensDepth,
                 const std::function<void()>& room);
    // Where the screens drew into the target, from its stencil.
    void FindScreenBounds();
    // The room's layer over the bound framebuffer.
    void Lay(GLuint quadVao);

    std::atomic<bool> m_Stale{true};
    Key m_Key{};
    int m_Width = 0;
    int m_Height = 0;
    GLuint m_Framebuffer = 0;
    GLuint m_Colour[2] = {0, 0};
    GLuint m_Depth = 0;
    std::unique_ptr<Shader> m_Shader;
    // The whole picture over black with the overlays: scene and bright, in the
    // scene target's own format so that it copies unchanged.
    GLuint m_WholeFramebuffer = 0;
    GLuint m_Whole[2] = {0, 0};
    bool m_WholeValid = false;
    // The screens' bounds in window pixels (x, y from the bottom left, width, height).
    int m_ScreenBounds[4] = {0, 0, 0, 0};
};
