#pragma once
#include <readerwriterqueue.h>

#include <atomic>
#include <string>

struct RenderEvent;
class Screen;

// Window size in pixels as the render thread last read it.
extern std::atomic<int> g_WindowWidth;
extern std::atomic<int> g_WindowHeight;
// Frames per second over the render thread's last 50 frames.
extern std::atomic<float> g_FramesPerSecond;
// The frame rate is drawn (the F11 debug key).
extern std::atomic<bool> g_ShowFps;
// Lines the logger hands to the render thread for the on-screen message channel.
extern moodycamel::ReaderWriterQueue<std::string> m_LoggerToRendererMessages;

// The render thread's start: Renderthread under the render crash guard; every way
// out clears the Game's render-thread-running flag, so waiting senders return.
void RenderThreadEntry();
// The thread function: set-up, then one frame after another until the quit event.
void Renderthread();

// Handles one event on the render thread. `screen` is the thread's own current
// screen. False for the quit event, which the caller must not acknowledge.
bool HandleRenderEvent(const RenderEvent& event, Screen*& screen);

struct RaceFrameState;
// What the render thread keeps of the race frame between frames (frames drawn
// among it, which the smoke run reads).
RaceFrameState& RaceFrameStateOfRenderThread();
