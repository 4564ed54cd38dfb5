#pragma once
#include <GL/glew.h>

#include <mutex>
#include <vector>

// Vertex array and buffer names of a destroyed model; 0xFFFFFFFF means none.
struct GlDeleteData {
    GLuint m_VAO;
    GLuint m_VBO;
};

// Names waiting for the render thread, in the order queued, under g_GlDeleteMutex.
extern std::vector<GlDeleteData> g_GlDeleteList;
extern std::mutex g_GlDeleteMutex;

// Any thread: queues the names of a model being destroyed; (-1, -1) adds nothing.
void QueueGlDelete(GLuint vao, GLuint vbo);
// Render thread, once per frame: deletes everything queued, in order.
void FlushGlDeletes();
