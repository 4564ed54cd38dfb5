#pragma once
#include <GL/glew.h>

#include "graphics/Model.h"

// A particle kind's mesh: a Model drawn as triangles whose vertex array also
// takes per instance (attributes 4 to 11, divisor 1, from its own buffer) a
// model matrix with its particle's pose applied, colours, alpha and UV state,
// so every instance of every particle drawn in a row with this mesh goes in
// one call.
class ParticleModel : public Model {
public:
    // Columns of four floats per instance in `m_ShaderDataVBO`, and their bytes.
    static constexpr GLuint kInstanceColumns = 8;
    static constexpr GLsizei kInstanceStride = kInstanceColumns * 16;

    ParticleModel() : Model(4) {}
    ~ParticleModel() override;

    // Render thread: the model's buffers, then the instance buffer.
    void InitGl() override;
    // Render thread: the instance buffer goes with the vertex array.
    void ReleaseGpu() override;

    GLuint m_ShaderDataVBO = 0;
};
