#pragma once
#include <GL/glew.h>

#include <filesystem>

#include "support/GlHarness.h"

namespace rendertest {

// Points "Objects" in the working folder at the source tree's shader files.
inline void LinkContentObjects() {
    namespace fs = std::filesystem;
    if (!fs::exists("Objects")) fs::create_directory_symlink(fs::path(KORVANE_SOURCE_DIR) / "content" / "Objects", "Objects");
}

// The laid-out run folder (build/run/), where the content generators write the
// rig models; scripts/test lays it out.
inline std::filesystem::path RunFolder() { return std::filesystem::path(KORVANE_BINARY).parent_path() / "run"; }

// One texel of a texture, through a throw-away framebuffer (current context).
inline testsupport::Rgba ReadTexel(GLuint texture, int x, int y) {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    testsupport::Rgba pixel;
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &fbo);
    return pixel;
}

// One pixel of the window's back buffer, from the bottom left.
inline testsupport::Rgba ReadWindow(int x, int y) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    testsupport::Rgba pixel;
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    return pixel;
}

inline bool Near(const testsupport::Rgba& a, const testsupport::Rgba& b, int tolerance = 2) {
    auto d = [](int p, int q) { return p > q ? p - q : q - p; };
    return d(a.r, b.r) <= tolerance && d(a.g, b.g) <= tolerance && d(a.b, b.b) <= tolerance && d(a.a, b.a) <= tolerance;
}

}  // namespace rendertest
