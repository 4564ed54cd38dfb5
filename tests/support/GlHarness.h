#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class Game;

namespace testsupport {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// Stands in for the render thread in GL tests: a hidden window with a 3.3 core
// context on a thread of its own (thread role 3). Each frame it handles one
// render event (the registry passes, texture creation and program deletion),
// flushes the deferred GL deletions, runs the task a test handed over and then
// deletes the textures of destroyed bitmaps. Drawing goes to an
// off-screen framebuffer with two colour attachments, the scene and the bright
// output, which tests read back.
class GlHarness {
public:
    GlHarness(Game& game, int width, int height);
    ~GlHarness();
    GlHarness(const GlHarness&) = delete;
    GlHarness& operator=(const GlHarness&) = delete;

    // The context came up (there is a display and GL 3.3 core).
    bool Ok() const { return m_Ok; }
    const std::string& Problem() const { return m_Problem; }

    // Runs `task` on the harness thread inside a frame and waits for it.
    void Run(const std::function<void()>& task);
    // Waits until the harness thread has run `frames` more frames.
    void WaitFrames(int frames);

    // Render thread duties of a window-size change: Game sizes, generation, layout width.
    void SetWindowSize(int width, int height);
    // Builds the Game's "sfml model shader", "health bar shader" and "zig zag shader".
    void BuildGameShaders();
    // Clears both attachments to transparent black.
    void Clear();
    // Pixel at (x, y) from the top-left of attachment 0 (scene) or 1 (bright).
    Rgba Pixel(int attachment, int x, int y);
    // The whole attachment, rows from the top.
    std::vector<Rgba> ReadAll(int attachment);
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }

private:
    void ThreadMain();
    void MakeTargets();
    void FreeTargets();
    void HandleOneEvent();
    void ApplyWindowSize(int width, int height);

    Game& m_Game;
    int m_Width;
    int m_Height;
    bool m_Ok = false;
    std::string m_Problem;
    std::thread m_Thread;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Done;
    bool m_Ready = false;
    bool m_Quit = false;
    const std::function<void()>* m_Task = nullptr;
    uint64_t m_Frames = 0;
    unsigned int m_Framebuffer = 0;
    unsigned int m_Colour[2] = {0, 0};
};

// Points "Fonts" in the working folder at the source tree's fonts, so the game's
// font paths resolve in tests.
void LinkContentFonts();

}  // namespace testsupport
