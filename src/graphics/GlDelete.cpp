#include "graphics/GlDelete.h"

#include "core/NeverDestroyed.h"
#include "graphics/GlCheck.h"

namespace {
NeverDestroyed<std::vector<GlDeleteData>> g_GlDeleteListStorage;
}

std::vector<GlDeleteData>& g_GlDeleteList = g_GlDeleteListStorage.value;
std::mutex g_GlDeleteMutex;
std::atomic<uint32_t> g_GlContextGeneration{0};

namespace {
constexpr GLuint kNoName = 0xFFFFFFFFu;
}

void QueueGlDelete(GLuint vao, GLuint vbo) {
    if (vao == kNoName && vbo == kNoName) return;
    std::lock_guard<std::mutex> lock(g_GlDeleteMutex);
    g_GlDeleteList.push_back({vao, vbo, g_GlContextGeneration.load(std::memory_order_relaxed)});
}

void FlushGlDeletes() {
    std::lock_guard<std::mutex> lock(g_GlDeleteMutex);
    const uint32_t generation = g_GlContextGeneration.load(std::memory_order_relaxed);
    for (GlDeleteData& entry : g_GlDeleteList) {
        // Vertex arrays belong to the context that made them and died with it;
        // buffers live on in the contexts SFML shares them with.
        if (entry.m_VAO != kNoName && entry.m_Generation == generation) GL_CHECK(glDeleteVertexArrays(1, &entry.m_VAO));
        if (entry.m_VBO != kNoName) GL_CHECK(glDeleteBuffers(1, &entry.m_VBO));
    }
    // Keeps its storage for the next frame.
    g_GlDeleteList.clear();
}
