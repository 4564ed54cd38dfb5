#pragma once
#include <cstdint>

// Kinds of the records the render thread takes off its queue, one per frame.
enum RenderEventType : int32_t {
    RenderEvent_SetScreen = 0,
    RenderEvent_SetSong = 1,
    RenderEvent_SetMission = 2,
    RenderEvent_Quit = 3,
    RenderEvent_CreateTextures = 4,
    RenderEvent_InitGameModels = 5,
    RenderEvent_ApplyEnvironment = 6,
    RenderEvent_SetKeyRepeat = 7,
    RenderEvent_SetDrawGame = 8,
    RenderEvent_PreloadTagged = 9,
    RenderEvent_UnloadTagged = 10,
    RenderEvent_ReleaseTagged = 11,
    RenderEvent_RecreateAll = 12,
    RenderEvent_ClearParticles = 13,
    RenderEvent_ClearHitFlashes = 14,
    RenderEvent_DeleteProgram = 15,
    RenderEvent_ReloadWaterShader = 16,
    RenderEvent_ClearHoldParticles = 17,
};

// One record on the render queue. The argument is an object pointer, a flag (null
// is false) or, for RenderEvent_DeleteProgram, a GL program name in its low 32 bits.
struct RenderEvent {
    int32_t m_Type = 0;
    void* m_UserData = nullptr;
    bool m_Wait = false;
};
