#pragma once
#include <GL/glew.h>

#include <atomic>

// Writes one "OPENGL ERROR: " line for `error` at a call site while the site's
// counter is below 100, and counts it.
void ReportGlError(std::atomic<int>& siteReports, unsigned int error, const char* file, int line,
                   const char* callText);

// A checked OpenGL call: clears one pending error, makes the call and logs a new
// error with the call's text (at most 100 times per call site); the program goes
// on either way. Each expansion has its own counter.
#define GL_CHECK(call)                                                                   \
    do {                                                                                 \
        static std::atomic<int> s_GlCheckReports{0};                                     \
        glGetError();                                                                    \
        call;                                                                            \
        GLenum glCheckError_ = glGetError();                                             \
        if (glCheckError_ != GL_NO_ERROR)                                                \
            ReportGlError(s_GlCheckReports, glCheckError_, __FILE__, __LINE__, #call ";"); \
    } while (0)
