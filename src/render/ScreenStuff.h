#pragma once
#include <GL/glew.h>

#include "graphics/Bitmap.h"
#include "graphics/Model.h"
#include "render/TerminalRoomCache.h"

// The game's render targets and the passes over them: the 3-D scene goes into
// one framebuffer with a colour, a bright (bloom) and a motion-blur buffer; bloom
// blurs the bright buffer in four passes and the composite adds it to the scene
// on the window. Also a half-size visualiser target, two environment cube maps
// and three terminal targets for the in-world monitor screens. Render thread only.
class ScreenStuff {
public:
    // Builds every target at this size, sets the post-processing samplers and the
    // viewport, and re-applies the environment (which renders the cube maps).
    void CreateTargets(int width, int height);
    // Deletes every GL object of the record; all names are 0 afterwards.
    void ReleaseTargets();
    // Binds the main framebuffer and clears its three colour buffers and depth;
    // the frame draws into the scene again.
    void ClearScreen();
    void BindFramebuffer();
    // With bloom off the composite only copies the scene colour onto the window:
    // a screen may draw straight onto the window instead, and the composite then
    // leaves the window as it is. Binds the window; lasts until ClearScreen.
    void DrawSceneOnWindow();
    // Binds where this frame's scene goes: the window or the main framebuffer.
    void BindSceneTarget();
    void BindTerminalFramebuffer(int index);
    // Draws the radially blurred motion-blur buffer over the scene and bright buffers.
    void ApplyMotionBlur(float blurY);
    // Blurs the bright buffer and composes scene and bloom onto the window.
    void BloomAndComposite();
    // Renders both environment cube maps from the skybox.
    void RenderCubeMap();

    // The blur amount the motion-blur pass uses now.
    static float MotionBlurAmount();

    GLuint quadVAO = 0;
    GLuint quadVBO = 0;
    GLuint m_Framebuffer = 0;
    GLuint m_TextureColorbuffer[3] = {0, 0, 0};
    GLuint m_RBO = 0;
    GLuint pingpongFBO[2] = {0, 0};
    GLuint pingpongBuffer[2] = {0, 0};
    GLuint m_VisFramebuffer = 0;
    GLuint m_VisTexture = 0;
    bool m_TerminalAssetsLoaded = false;
    // The monitor room of the credits and story screens, loaded with the first targets.
    Model m_TerminalScreenModel{4};
    Model m_TerminalScreenUpperLeftModel{4};
    Model m_TerminalScreenLowerLeftModel{4};
    Model m_TerminalSurroundModel{4};
    Model m_TerminalRoomModel{4};
    Bitmap m_ScanlinesBitmap;
    GLuint m_CubeMapFramebuffer[2] = {0, 0};
    GLuint m_CubeMapTextureID[2] = {0, 0};
    GLuint m_TerminalFramebuffer[3] = {0, 0, 0};
    GLuint m_TerminalTexture[3] = {0, 0, 0};
    GLuint m_TerminalRBO[3] = {0, 0, 0};

    // Size of the last build (the visualiser target is half of it).
    // The credits' still room, drawn once and laid over each frame.
    TerminalRoomCache m_TerminalRoomCache;
    int m_Width = 0;
    int m_Height = 0;
    // Counts CreateTargets: what was drawn into the targets before is gone when it moves.
    int m_TargetsMade = 0;
    // This frame's scene is drawn on the window (DrawSceneOnWindow).
    bool m_SceneOnWindow = false;
};
