#include "render/RenderThread.h"

#include <GL/glew.h>
#include <SFML/Graphics/RenderWindow.hpp>

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/CrashReport.h"
#include "core/Game.h"
#include "core/LogChange.h"
#include "core/Logger.h"
#include "core/LoopWatchdog.h"
#include "core/MessageChannel.h"
#include "core/RelaxedAccess.h"
#include "editors/WorldEditor.h"
#include "graphics/Bitmap.h"
#include "graphics/GlCheck.h"
#include "graphics/GlDelete.h"
#include "graphics/GraphicsBase.h"
#include "graphics/Shader.h"
#include "graphics/ViewTransform.h"
#include "platform/CrashGuard.h"
#include "platform/Thread.h"
#include "platform/Time.h"
#include "platform/WindowState.h"
#include "render/HitFlash.h"
#include "render/Particle.h"
#include "render/RaceFrame.h"
#include "render/RenderEvent.h"
#include "render/RenderThreadResources.h"
#include "song/Song.h"
#include "song/Track.h"
#include "ui/AskYesNo.h"
#include "ui/GetTextFromUser.h"
#include "ui/Screen.h"

std::atomic<int> g_WindowWidth{0};
std::atomic<int> g_WindowHeight{0};
std::atomic<float> g_FramesPerSecond{0.0f};
std::atomic<bool> g_ShowFps{false};
moodycamel::ReaderWriterQueue<std::string> m_LoggerToRendererMessages{15};

RaceFrameState& RaceFrameStateOfRenderThread() {
    static RaceFrameState state;
    return state;
}

namespace {

inline void Step(const char* label) { g_RenderThreadWatchdog.SetState(label); }

void LogFunctionAddresses() {
    Logger& log = Logger::Get();
    log << "opengl function addresses:\n";
    struct Entry {
        const char* name;
        const void* address;
    };
    const Entry entries[] = {
        {"glGenVertexArrays", reinterpret_cast<const void*>(glGenVertexArrays)},
        {"glGenBuffers", reinterpret_cast<const void*>(glGenBuffers)},
        {"glBindVertexArray", reinterpret_cast<const void*>(glBindVertexArray)},
        {"glBindBuffer", reinterpret_cast<const void*>(glBindBuffer)},
        {"glBufferData", reinterpret_cast<const void*>(glBufferData)},
        {"glVertexAttribPointer", reinterpret_cast<const void*>(glVertexAttribPointer)},
        {"glEnableVertexAttribArray", reinterpret_cast<const void*>(glEnableVertexAttribArray)},
        {"glVertexAttribPointer", reinterpret_cast<const void*>(glVertexAttribPointer)},
        {"glVertexAttribDivisor", reinterpret_cast<const void*>(glVertexAttribDivisor)},
        {"glDrawArraysInstanced", reinterpret_cast<const void*>(glDrawArraysInstanced)},
    };
    for (const Entry& entry : entries) {
        log << std::string("\t ") + entry.name + ": " << entry.address << "\n";
        if (!entry.address) GetScreenChannel() << std::string("ERROR: OpenGL function ") + entry.name + " not found.\n";
    }
}

// Sizes as the render thread sees them, for everyone to read.
void PublishWindowSize(Game& game, int width, int height) {
    g_WindowWidth.store(width, std::memory_order_relaxed);
    g_WindowHeight.store(height, std::memory_order_relaxed);
    game.m_windowWidth.store(width, std::memory_order_relaxed);
    game.m_windowHeight.store(height, std::memory_order_relaxed);
}

// The frame rate over the last 50 frames, and each frame's start.
struct FrameClock {
    std::array<int64_t, 50> ring{};
    int index = 0;
    int64_t previousStartUs = 0;
    int64_t startUs = 0;
    std::array<int64_t, 5> workRing{};
    int workIndex = 0;

    void Start(Game& game) {
        startUs = game.GetClockMicroseconds();
        ring[static_cast<size_t>(index)] = previousStartUs ? startUs - previousStartUs : 0;
        previousStartUs = startUs;
        index = index == 49 ? 0 : index + 1;
        int64_t sum = 0;
        for (int64_t v : ring) sum += v;
        if (sum > 0) g_FramesPerSecond.store(1.0f / (static_cast<float>(sum) / 50.0f / 1000000.0f), std::memory_order_relaxed);
    }
    void EndWork(Game& game) {
        workRing[static_cast<size_t>(workIndex)] = game.GetClockMicroseconds() - startUs;
        workIndex = (workIndex + 1) % 5;
        int64_t sum = 0;
        for (int64_t v : workRing) sum += v;
        game.m_RenderFrameWorkUs.store(sum / 5, std::memory_order_relaxed);
    }
};

// Logs "frame shown: <screen>" once the second frame begun after a change to
// what the window shows (LogChange) is displayed: a test that reads the log
// knows the window now holds the change. The first such frame may only make
// what is drawn for the first time (a picture's texture is made on its first
// draw and shows from the next frame).
struct ShownFrameNote {
    uint64_t changes = 0;
    uint64_t counted = ~uint64_t{0};
    int shown = 0;

    void Begin() { changes = LoggedChanges(); }
    void Shown(const Screen* screen) {
        if (changes != counted) {
            counted = changes;
            shown = 0;
        }
        if (++shown != 2) return;
        // A change logged while the frame was drawn may be missing from it: the count starts again.
        const std::string name = screen ? screen->GetName() : "race";
        LogUnlessChangedSince(changes, "frame shown: " + name + "\n");
    }
};

// Shows the frame, then yields (no vertical sync) and rests without focus.
void DisplayAndRest(Game& game) {
    game.m_Window->display();
    if (!game.m_VerticalSync) platform::SleepMs(0);
    if (!game.m_WindowHasFocus.load(std::memory_order_relaxed)) platform::SleepMs(50);
}

// The Game's shared text-entry and yes/no dialogs go over everything else of
// the frame, screens and editors alike; each draws nothing while closed.
void DrawSharedDialogs(Game& game) {
    Step("draw the shared dialogs");
    GL_CHECK(glDisable(GL_DEPTH_TEST));
    if (game.m_TextEntryDialog) game.m_TextEntryDialog->Draw();
    if (game.m_YesNoDialog) game.m_YesNoDialog->Draw();
}

}  // namespace

bool HandleRenderEvent(const RenderEvent& event, Screen*& screen) {
    Game& game = *Game::Get();
    const bool flag = event.m_UserData != nullptr;
    const TagFilter* filter = static_cast<const TagFilter*>(event.m_UserData);
    switch (event.m_Type) {
        case RenderEvent_SetScreen: screen = static_cast<Screen*>(event.m_UserData); break;
        case RenderEvent_SetSong:
            game.ClearHoldParticles();
            // A new song starts its frame times and camera values afresh.
            RaceFrameStateOfRenderThread().firstFrame = true;
            RaceFrameStateOfRenderThread().previousDrawTime = 0;
            game.m_RaceCamera[0] = RaceCameraState{};
            game.m_RaceCamera[1] = RaceCameraState{};
            t_CurrentSong = static_cast<Song*>(event.m_UserData);
            ClearParticles();
            ResetHitFlashSlots();
            game.m_RequirementLabels.clear();
            game.m_ObjectiveLabels.clear();
            break;
        case RenderEvent_SetMission: t_CurrentMission = static_cast<MissionNode*>(event.m_UserData); break;
        case RenderEvent_Quit: return false;
        case RenderEvent_CreateTextures: Bitmap::CreatePendingTextures(); break;
        case RenderEvent_InitGameModels: game.InitGameModels(); break;
        case RenderEvent_ApplyEnvironment:
            if (game.m_WorldEditor) game.m_WorldEditor->ApplyEnvironment();
            break;
        case RenderEvent_SetKeyRepeat:
            if (game.m_Window) game.m_Window->setKeyRepeatEnabled(flag);
            game.m_KeyRepeatEnabled.store(flag, std::memory_order_relaxed);
            break;
        case RenderEvent_SetDrawGame: game.m_DrawGame.store(flag, std::memory_order_relaxed); break;
        case RenderEvent_PreloadTagged: GraphicsBase::PreloadMatching(filter); break;
        case RenderEvent_UnloadTagged: GraphicsBase::UnloadMatching(filter); break;
        case RenderEvent_ReleaseTagged: GraphicsBase::ReleaseMatching(filter); break;
        case RenderEvent_RecreateAll: GraphicsBase::RecreateAll(); break;
        case RenderEvent_ClearParticles: ClearParticles(); break;
        case RenderEvent_ClearHitFlashes: ResetHitFlashSlots(); break;
        case RenderEvent_DeleteProgram: {
            static std::atomic<int> reports{0};
            const GLuint program = static_cast<GLuint>(reinterpret_cast<uintptr_t>(event.m_UserData));
            glGetError();
            glDeleteProgram(program);
            if (GLenum error = glGetError(); error != GL_NO_ERROR)
                ReportGlError(reports, error, "Halvard", __LINE__, "glDeleteProgram( (GLuint)e.m_UserData );");
            break;
        }
        case RenderEvent_ReloadWaterShader:
            if (game.m_WaterShader) {
                game.m_WaterShader->ReleaseGpu();
                game.m_WaterShader->Recreate();
            }
            if (game.m_WorldEditor) game.m_WorldEditor->ApplyEnvironment();
            break;
        case RenderEvent_ClearHoldParticles: game.ClearHoldParticles(); break;
        default: break;  // unknown kinds are dropped (and still acknowledged)
    }
    return true;
}

void Game::SampleRenderThreadTime(int64_t trackTime, int32_t workMs) {
    std::lock_guard<std::mutex> lock(m_RenderThreadTimesLock);
    if (trackTime - m_LastRenderThreadUpdateTimeFrame <= 44100) return;
    m_RenderThreadTimes.push_back(workMs);
    m_LastRenderThreadUpdateTimeFrame = trackTime;
}

void RenderThreadEntry() {
    Game* game = Game::Get();
    platform::RunGuarded("render thread", [] { Renderthread(); },
                         [](const platform::CrashInfo& info) { RenderThreadCrashFilter(info); });
    if (game) game->m_RendererRunning.store(false, std::memory_order_release);
}

void Renderthread() {
    Game& game = *Game::Get();
    Logger& log = Logger::Get();
    t_ThreadRole = 3;
    platform::SetCurrentThreadName("render");
    g_RenderThreadWatchdog.Reset();
    log << "Renderthread() start\n";
    // A new context: names queued for deletion in an earlier one are not ours.
    g_GlContextGeneration.fetch_add(1, std::memory_order_relaxed);

    game.InitGraphics();
    auto resources = std::make_unique<RenderThreadResources>();
    resources->CreateBeforeTargets(game);
    sf::Vector2u size = game.m_Window->getSize();
    PublishWindowSize(game, static_cast<int>(size.x), static_cast<int>(size.y));
    game.m_ScreenStuff.CreateTargets(static_cast<int>(size.x), static_cast<int>(size.y));
    resources->CreateAfterTargets(game);
    RaceFrameStateOfRenderThread().hud = resources.get();
    t_CurrentSong = nullptr;
    Screen* screen = nullptr;
    LogFunctionAddresses();

    FrameClock clock;
    ShownFrameNote shown;
    // The size the loop last saw; zero, so the first frame counts as a change.
    int lastWidth = 0, lastHeight = 0;
    // The watch begins with the first frame shown: until then the loop makes its
    // shaders, glyphs and targets, seconds on a starved software renderer.
    bool anyShown = false;
    for (;;) {
        clock.Start(game);
        shown.Begin();
        if (anyShown) g_RenderThreadWatchdog.Tick();
        // The track as it stands now, for the whole frame: the main thread's
        // rebuilds publish new spline tables beside these.
        const Track::TablesPin trackPin(game.m_Track.get());

        Step("process m_LoggerToRendererMessages");
        for (std::string line; m_LoggerToRendererMessages.try_dequeue(line);) GetScreenChannel() << line;

        Step("process renderevents");
        RenderEvent event;
        if (game.TakeRendererEvent(event)) {
            if (!HandleRenderEvent(event, screen)) break;
            game.AcknowledgeRendererEvent(event);
        }

        if (game.m_RendererPaused.load(std::memory_order_relaxed)) {
            game.WaitForRendererEvent();
            continue;
        }

        // Likewise the current song's time maps, which the song editor's tempo
        // and speed edits rebuild (the events above may change the song).
        const Song::MapsPin songPin(t_CurrentSong);

        Step("delete old models in render thread");
        FlushGlDeletes();

        // A minimised window reports a side of 0: nothing to draw into until it
        // comes back (no zero-size targets, no 0/0 aspect).
        size = game.m_Window->getSize();
        if (size.x == 0 || size.y == 0) {
            platform::SleepMs(5);
            continue;
        }

        Step("m_ScreenStuff.ClearScreen()");
        game.m_ScreenStuff.ClearScreen();

        Step("window->clear()");
        // SFML's own clear issues legacy calls a core context refuses.
        GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, 0));
        GL_CHECK(glClearColor(0.0f, 0.0f, 0.0f, 1.0f));
        GL_CHECK(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
        game.m_ScreenStuff.BindFramebuffer();

        Step("track window size changes");
        const int width = static_cast<int>(size.x), height = static_cast<int>(size.y);
        PublishWindowSize(game, width, height);
        if (width != lastWidth || height != lastHeight) {
            lastWidth = width;
            lastHeight = height;
            game.m_WindowSizeGeneration.fetch_add(1, std::memory_order_relaxed);
            if (auto maximised = platform::CurrentWindowState().IsMaximised(
                    static_cast<unsigned long>(game.m_Window->getSystemHandle())))
                game.m_Maximized = *maximised;
            game.m_ScreenStuff.ReleaseTargets();
            game.m_ScreenStuff.CreateTargets(width, height);
            game.m_ScreenStuff.ClearScreen();
        }
        game.m_LayoutWidth.store(static_cast<int>(static_cast<float>(height) * 1.6f), std::memory_order_relaxed);

        Step("render the current screen");
        if (screen) {
            game.SetSingleViewport();
            if (game.m_CompositeShader->Bind())
                game.m_CompositeShader->SetFloat("aberrationPc", game.Editing() != 0 ? 0.0f : 0.25f);
            screen->Draw();
        }

        Step("stop drawing if we dont need to draw the game now");
        if (screen && !screen->m_DrawRaceBehind) {
            game.DrawScreenMessages();
            game.m_ScreenStuff.BloomAndComposite();
            DrawSharedDialogs(game);
            game.m_Window->display();
            shown.Shown(screen);
            anyShown = true;
            Step("bitmap::deletetextures");
            Bitmap::DeleteQueuedTextures();
            continue;
        }
        if (!t_CurrentSong || !game.m_DrawGame.load(std::memory_order_relaxed) || RelaxedLoad(game.m_QuitGame)) {
            // Nothing to show: rest a little rather than spin a core.
            platform::SleepMs(1);
            continue;
        }

        game.DrawRaceFrame(RaceFrameStateOfRenderThread());
        Step("doing window->display");
        game.m_ScreenStuff.BloomAndComposite();
        // The HUD pass draws the two screen particle passes of each player in their places.
        game.DrawRaceHud(*resources, RaceFrameStateOfRenderThread().lastFrame);
        game.DrawRaceOverlays(*resources);

        // The render-time sample counts the overlays.
        game.SampleRenderThreadTime(game.GetSongTimeSamples(),
                                    static_cast<int32_t>((game.GetClockMicroseconds() - clock.startUs) / 1000));
        clock.EndWork(game);
        if (g_ShowFps.load(std::memory_order_relaxed)) {
            resources->m_FramesPerSecond.SetString(FramesPerSecondText(g_FramesPerSecond.load()));
            resources->m_FramesPerSecond.Draw(0.0f, 0.0f, 1.0f);
        }
        DrawSharedDialogs(game);
        DisplayAndRest(game);
        shown.Shown(screen);
        anyShown = true;

        Step("bitmap::deletetextures");
        Bitmap::DeleteQueuedTextures();
        Step("performance shits");
    }

    game.FreeScreenMessages();
    log << "render thread exiting\n";
    RaceFrameStateOfRenderThread().hud = nullptr;
    resources.reset();
    FlushGlDeletes();
    // The next render thread (a video change) takes the context.
    game.m_Window->setActive(false);
    g_RenderThreadWatchdog.MarkExited();
}
