#pragma once
#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

// Both colour outputs of the game's scene target: RGBA, rows from the bottom.
struct SceneOutputs {
    std::vector<uint8_t> scene, bright;
};

// Reads them once the queued drawing is done (on the thread with the context).
inline SceneOutputs ReadSceneOutputs(GLuint framebuffer, int width, int height) {
    SceneOutputs outputs;
    glFinish();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    outputs.scene.resize(count * 4);
    outputs.bright.resize(count * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, outputs.scene.data());
    glReadBuffer(GL_COLOR_ATTACHMENT1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, outputs.bright.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return outputs;
}

}  // namespace testsupport
