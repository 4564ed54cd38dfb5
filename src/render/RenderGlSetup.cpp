#include "render/RenderGlSetup.h"

#include <GL/glew.h>
#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include "platform/HeapReuse.h"

#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANE_LEAK_CHECKED 1
#endif
#endif

namespace {

#ifdef KORVANE_LEAK_CHECKED
int PinGlDriverModule(dl_phdr_info* info, size_t, void*) {
    const char* name = info->dlpi_name;
    if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium")))
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);  // a reference never closed
    return 0;
}
#endif

}  // namespace

// Mesa unloads its driver when the display closes, before the leak check at
// exit: two 56-byte blocks calloc'ed and a 128-byte block realloc'ed in
// swrast_dri.so's globals under Xvfb. Kept loaded, they stay reachable.
void KeepGlDriverLoadedForLeakCheck() {
#ifdef KORVANE_LEAK_CHECKED
    dl_iterate_phdr(&PinGlDriverModule, nullptr);
#endif
}

bool InitRenderThreadGl(int width, int height) {
    KeepGlDriverLoadedForLeakCheck();
    // The software driver allocates and frees each frame's scene memory.
    platform::KeepFreedHeapForReuse();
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
