#include "graphics/GlDelete.h"

#include "graphics/GlCheck.h"

std::vector<GlDeleteData> g_GlDeleteList;
std::mutex g_GlDeleteMutex;

namespace {
constexpr GLuint kNoName = 0xFFFFFFFFu;
}

void QueueGlDelete(GLuint vao, GLuint vbo) {
    if (vao == kNoName && vbo == kNoName) return;
    std::lock_guard<std::mutex> lock(g_GlDeleteMutex);
    g_GlDeleteList.push_back({vao, vbo});
}

void FlushGlDeletes() {
    std::lock_guard<std::mutex> lock(g_GlDeleteMutex);
    for (GlDeleteData& entry : g_GlDeleteList) {
        if (entry.m_VAO != kNoName) GL_CHECK(glDeleteVertexArrays(1, &entry.m_VAO));
        if (entry.m_VBO != kNoName) GL_CHECK(glDeleteBuffers(1, &entry.m_VBO));
    }
    // Keeps its storage for the next frame.
    g_GlDeleteList.clear();
}
