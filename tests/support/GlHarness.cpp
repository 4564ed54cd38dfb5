/*
 * Owns a GL context on one thread and lets a test thread hand it work. Run() publishes a pointer
 * to the caller's task under m_Mutex, and the frame loop in ThreadMain() executes it and sets the
 * pointer back to null, which releases the caller. Clearing, resizing, shader building and pixel
 * reads all go through that hand-over, because a GL context is current on one thread at a time.
 * m_Ok gates it: without a usable context, Run() and WaitFrames() return at once.
 */
#include "support/GlHarness.h"

#include <GL/glew.h>
#include <SFML/Window/Context.hpp>
#include <SFML/Window/Window.hpp>

#include <filesystem>

#include "core/Game.h"
#include "graphics/Bitmap.h"
#include "graphics/GlCheck.h"
#include "graphics/GlDelete.h"
#include "graphics/GraphicsBase.h"
#include "graphics/SFMLModelShader.h"
#include "graphics/Shader.h"
#include "platform/X11Connection.h"
#include "render/RenderEvent.h"
#include "render/RenderGlSetup.h"
#include "render/BuiltinShaders.h"

namespace testsupport {

// Blocks until ThreadMain() has set m_Ready, so m_Ok and m_Problem are settled before a test reads
// them without the lock. With no display the thread is never started and m_Ok stays false.
GlHarness::GlHarness(Game& game, int width, int height) : m_Game(game), m_Width(width), m_Height(height) {
    if (!platform::HasDisplay()) {
        m_Problem = "no X display";
        return;
    }
    m_Thread = std::thread([this] { ThreadMain(); });
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Done.wait(lock, [this] { return m_Ready; });
}

GlHarness::~GlHarness() {
    // Without a display there is no thread, and joining one that never started would throw.
    if (!m_Thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Quit = true;
    }
    m_Wake.notify_all();
    m_Thread.join();
}

void GlHarness::Run(const std::function<void()>& task) {
    if (!m_Ok) return;
    std::unique_lock<std::mutex> lock(m_Mutex);
    // Only the address is stored. The caller's function object stays alive because this call does
    // not return until the loop has nulled m_Task. A task must not call Run() itself, since it
    // would wait for the very thread it occupies.
    m_Task = &task;
    m_Wake.notify_all();
    m_Done.wait(lock, [this] { return m_Task == nullptr; });
}

void GlHarness::WaitFrames(int frames) {
    if (!m_Ok) return;
    std::unique_lock<std::mutex> lock(m_Mutex);
    // A frame already under way counts as the first: at m_Frames 10, asking for 2 returns once the
    // counter reaches 12.
    uint64_t target = m_Frames + static_cast<uint64_t>(frames);
    m_Done.wait(lock, [&] { return m_Frames >= target; });
}

void GlHarness::HandleOneEvent() {
    RenderEvent event;
    if (!m_Game.TakeRendererEvent(event)) return;
    // The meaning of m_UserData depends on the event type: a tag filter for the tagged passes, a
    // program name for RenderEvent_DeleteProgram. The pointer is therefore used only in the cases
    // that expect a filter.
    const TagFilter* filter = static_cast<const TagFilter*>(event.m_UserData);
    switch (event.m_Type) {
        case RenderEvent_CreateTextures: Bitmap::CreatePendingTextures(); break;
        case RenderEvent_PreloadTagged: GraphicsBase::PreloadMatching(filter); break;
        case RenderEvent_UnloadTagged: GraphicsBase::UnloadMatching(filter); break;
        case RenderEvent_ReleaseTagged: GraphicsBase::ReleaseMatching(filter); break;
        case RenderEvent_RecreateAll: GraphicsBase::RecreateAll(); break;
        case RenderEvent_DeleteProgram: {
            RenderEvent e = event;
            GL_CHECK(glDeleteProgram( (GLuint)(uintptr_t)e.m_UserData ));
            break;
        }
        default: break;
    }
    // Acknowledged after the work is done, and also for types that the switch ignores.
    m_Game.AcknowledgeRendererEvent(event);
}

void GlHarness::ThreadMain() {
    t_ThreadRole = 3;
    sf::ContextSettings settings(24, 8, 0, 3, 3, sf::ContextSettings::Core);
    auto window = std::make_unique<sf::Window>(sf::VideoMode(static_cast<unsigned>(m_Width), static_cast<unsigned>(m_Height)),
                                               "korvane gl test", sf::Style::None, settings);
    window->setVisible(false);
    bool ok = window->setActive(true);
    // SFML may create a context other than the one requested, so the version it reports is
    // checked: 3.3 and 4.1 pass, 3.2 does not.
    sf::ContextSettings got = window->getSettings();
    if (ok && (got.majorVersion > 3 || (got.majorVersion == 3 && got.minorVersion >= 3))) {
        // The render thread's own set-up, so tests draw on the state the window has.
        if (InitRenderThreadGl(m_Width, m_Height)) {
            MakeTargets();
            // The size equals the current one here, so the targets just made are kept and only the
            // Game's size fields are filled in.
            ApplyWindowSize(m_Width, m_Height);
            m_Ok = true;
        } else {
            m_Problem = "glewInit failed";
        }
    } else {
        m_Problem = "no OpenGL 3.3 core context";
    }
    // Stored before m_Ready is set, so the flag already holds its value when the constructor
    // returns.
    m_Game.m_RendererRunning.store(m_Ok, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Ready = true;
    }
    m_Done.notify_all();

    std::unique_lock<std::mutex> lock(m_Mutex);
    while (m_Ok && !m_Quit) {
        // The 1 ms limit keeps frames turning over without a task, so queued events and deletions
        // are still handled and WaitFrames() makes progress.
        m_Wake.wait_for(lock, std::chrono::milliseconds(1), [this] { return m_Quit || m_Task != nullptr; });
        // The mutex is released around GL work and the task, which leaves other threads free to
        // take it meanwhile.
        lock.unlock();
        HandleOneEvent();
        FlushGlDeletes();
        lock.lock();
        if (m_Task) {
            const std::function<void()>* task = m_Task;
            lock.unlock();
            // Bound again before each task, as events or an earlier task may have left another
            // framebuffer or viewport set.
            glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
            glViewport(0, 0, m_Width, m_Height);
            (*task)();
            lock.lock();
            m_Task = nullptr;
        }
        // As the render thread does once the frame is displayed.
        lock.unlock();
        Bitmap::DeleteQueuedTextures();
        lock.lock();
        ++m_Frames;
        // Wakes both kinds of waiter: Run() looks for a null m_Task, WaitFrames() for the new
        // frame count.
        m_Done.notify_all();
    }
    lock.unlock();
    // Programs of shaders destroyed late still arrive as events.
    while (m_Ok) {
        // Runs until the queue is empty. Only program deletions are carried out; other events are
        // just acknowledged.
        RenderEvent event;
        if (!m_Game.TakeRendererEvent(event)) break;
        if (event.m_Type == RenderEvent_DeleteProgram) glDeleteProgram((GLuint)(uintptr_t)event.m_UserData);
        m_Game.AcknowledgeRendererEvent(event);
    }
    m_Game.m_RendererRunning.store(false, std::memory_order_release);
    if (m_Ok) {
        // The last deletions need the context, so they come before the window is deactivated and
        // destroyed.
        FlushGlDeletes();
        FreeTargets();
    }
    window->setActive(false);
    window.reset();
}

void GlHarness::MakeTargets() {
    glGenFramebuffers(1, &m_Framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    glGenTextures(2, m_Colour);
    for (int i = 0; i < 2; ++i) {
        glBindTexture(GL_TEXTURE_2D, m_Colour[i]);
        // The null pointer reserves storage without filling it; the clear at the end of this
        // method gives both textures defined contents.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_Width, m_Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, m_Colour[i], 0);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    // A new framebuffer object draws to attachment 0 alone, so the second shader output would be
    // lost without this.
    glDrawBuffers(2, buffers);
    glViewport(0, 0, m_Width, m_Height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

void GlHarness::FreeTargets() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteTextures(2, m_Colour);
    glDeleteFramebuffers(1, &m_Framebuffer);
    m_Framebuffer = 0;
}

// Must run on the harness thread, as it may rebuild the targets. An unchanged size skips the
// rebuild but still raises the generation.
void GlHarness::ApplyWindowSize(int width, int height) {
    if (width != m_Width || height != m_Height) {
        FreeTargets();
        m_Width = width;
        m_Height = height;
        MakeTargets();
    }
    m_Game.m_windowWidth.store(width);
    m_Game.m_windowHeight.store(height);
    // The layout width follows the height alone: 720 gives 1152, whatever the window's width.
    m_Game.m_LayoutWidth.store(static_cast<int>(static_cast<float>(height) * 1.6f));
    // Raised after the sizes are stored, so code that notices the new generation finds the new
    // values.
    m_Game.m_WindowSizeGeneration.fetch_add(1);
}

void GlHarness::SetWindowSize(int width, int height) {
    Run([this, width, height] { ApplyWindowSize(width, height); });
}

void GlHarness::BuildGameShaders() {
    Run([this] {
        m_Game.m_SFMLModelShader->Init("sfml model shader", kSFMLModelVertexShader, kSFMLModelFragmentShader);
        m_Game.m_SFMLFlatShader->Init("sfml flat shader", kSFMLModelVertexShader, kSFMLFlatFragmentShader);
        m_Game.m_SFMLOneColourShader->Init("sfml one colour shader", kSFMLOneColourVertexShader,
                                           kSFMLOneColourFragmentShader);
        m_Game.m_SFMLTintedShader->Init("sfml tinted shader", kSFMLOneColourVertexShader, kSFMLTintedFragmentShader);
        m_Game.m_HealthBarShader->Init("health bar shader", kHealthBarVertexShader, kHealthBarFragmentShader);
        m_Game.m_ZigZagShader->Init("zig zag shader", kStripVertexShader, kStripFragmentShader);
    });
}

void GlHarness::Clear() {
    Run([] {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    });
}

std::vector<Rgba> GlHarness::ReadAll(int attachment) {
    // Zero-filled by Rgba's defaults, so without a context the caller gets transparent black of
    // the full size.
    std::vector<Rgba> pixels(static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height));
    Run([&] {
        std::vector<Rgba> raw(pixels.size());
        glReadBuffer(GL_COLOR_ATTACHMENT0 + attachment);
        // No padding between rows, which matches the tightly packed Rgba vector.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, m_Width, m_Height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        // GL returns the bottom row first, so rows are flipped: at height 720, row 0 of the result
        // comes from raw row 719.
        for (int y = 0; y < m_Height; ++y)
            for (int x = 0; x < m_Width; ++x)
                pixels[static_cast<size_t>(y) * m_Width + x] = raw[static_cast<size_t>(m_Height - 1 - y) * m_Width + x];
    });
    return pixels;
}

Rgba GlHarness::Pixel(int attachment, int x, int y) {
    // Reads back the whole attachment for a single pixel, so for many pixels one ReadAll() is
    // cheaper. Coordinates outside the window give transparent black.
    std::vector<Rgba> all = ReadAll(attachment);
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height) return {};
    return all[static_cast<size_t>(y) * m_Width + x];
}

void LinkContentFonts() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // An existing "Fonts" is left as it is, and passing ec means a failed link does not throw.
    if (!fs::exists("Fonts", ec)) fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Fonts", "Fonts", ec);
}

}  // namespace testsupport
