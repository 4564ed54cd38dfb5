#include "render/RenderGlSetup.h"

#include <GL/glew.h>

bool InitRenderThreadGl(int width, int height) {
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glDepthRange(0.0f, 1.0f);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);

    // Core contexts need the experimental path to find every entry point; GLEW
    // leaves an error behind that is not ours.
    glewExperimental = GL_TRUE;
    const bool ok = glewInit() == GLEW_OK;
    while (glGetError() != GL_NO_ERROR) {
    }

    // SFML's resetGLStates issues legacy calls a core context refuses, so its
    // core-profile share is set here. Text edges, row fades, veils and PNG
    // transparency all rely on this blending; 3-D passes set depth and culling
    // themselves.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    if (ok) {
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glViewport(0, 0, width, height);
    while (glGetError() != GL_NO_ERROR) {
    }
    return ok;
}
