#pragma once
#include <GL/glew.h>

#include "graphics/Model.h"

// A particle kind's mesh: a Model drawn as triangles whose vertex array also
// takes one model matrix per instance (attributes 4 to 7, divisor 1) from its
// own buffer, so every instance of an entry draws in one call.
class ParticleModel : public Model {
public:
    ParticleModel() : Model(4) {}
    ~ParticleModel() override;

    // Render thread: the model's buffers, then the instance buffer.
    void InitGl() override;
    // Render thread: the instance buffer goes with the vertex array.
    void ReleaseGpu() override;

    GLuint m_ShaderDataVBO = 0;
};
