#pragma once

// The GL state the render thread starts from, set once its context is current.
// Every pass draws on top of it; the GL tests start from it too, so what they see
// is what the window shows.

// Depth and culling as the start-up asks, the extension loader, then the state
// the windowing library's own GL reset would leave in a compatibility context:
// alpha blending on, face culling and the depth test off. Returns false when the
// extension loader failed (logged by the caller).
bool InitRenderThreadGl(int width, int height);

// Leak-checked builds only (a no-op otherwise): keeps the GL driver Mesa loaded
// for the window's context until the process ends. Unloaded when the display
// closes, what it still held in its globals would count as leaked by an unknown
// module, which no suppression can name. Called once a context exists.
void KeepGlDriverLoadedForLeakCheck();
