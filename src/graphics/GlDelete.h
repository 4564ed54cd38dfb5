#pragma once
#include <GL/glew.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// Vertex array and buffer names of a destroyed model; 0xFFFFFFFF means none.
struct GlDeleteData {
    GLuint m_VAO;
    GLuint m_VBO;
    // The GL context the names were queued in. A later context skips the vertex
    // array, whose number may name one of its own; buffers are shared by every
    // context SFML makes, so they are still deleted.
    uint32_t m_Generation = 0;
};

// Bumped by every render thread that takes a new GL context.
extern std::atomic<uint32_t> g_GlContextGeneration;

// Names waiting for the render thread, in the order queued, under g_GlDeleteMutex.
extern std::vector<GlDeleteData>& g_GlDeleteList;
extern std::mutex g_GlDeleteMutex;

// Any thread: queues the names of a model being destroyed; (-1, -1) adds nothing.
void QueueGlDelete(GLuint vao, GLuint vbo);
// Render thread, once per frame: deletes everything queued, in order.
void FlushGlDeletes();
