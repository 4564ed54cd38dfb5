#pragma once
#include <array>
#include <vector>

#include "platform/MathKit.h"

// The editors' flat-colour program (lines, boxes and point markers), made by
// the render thread at start-up with its uniform locations looked up once.
// Vertices: attribute 0, three floats, 12 bytes apart. Render thread only.
struct FlatColorShader {
    unsigned int m_Program = 0;
    int m_WorldTransformLocation = -1;
    int m_ModelTransformLocation = -1;
    int m_DrawColorLocation = -1;
    // Scratch vertex positions, three floats each.
    std::vector<float> m_Vertices;

    void AddVertex(float x, float y, float z);
    // Bind the program and set one of its uniforms.
    void SetColor(float r, float g, float b, float a) const;
    void SetModelMatrix(const math::Mat4& model) const;
    // The twelve edges of the axis-aligned box with corners p and q, in the
    // current colour and model matrix.
    void DrawWireBox(const math::Vec3& p, const math::Vec3& q) const;
    // A small triangle in the x-y plane at p; the model matrix is identity afterwards.
    void DrawPointMarker(const math::Vec3& p);

    // The 24 vertices (two per edge) DrawWireBox uploads, in edge order.
    static std::array<float, 72> WireBoxVertices(const math::Vec3& p, const math::Vec3& q);
};
