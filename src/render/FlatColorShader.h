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

    // An overlay shape: a point marker at a, a wire box with corners a and b,
    // or a line from a to b, in its colour.
    struct Item {
        enum Kind { Marker, Box, Line } kind = Marker;
        math::Vec3 a{0.0f}, b{0.0f};
        math::Vec4 colour{1.0f};
    };
    // Draws `items` in order, each as its own draw with its colour and (for a
    // marker) its model matrix, as DrawPointMarker, DrawWireBox and a line draw
    // would one by one, so the picture is theirs; but from one buffer uploaded
    // once, not a buffer made and deleted per shape. The model matrix is
    // identity before and after.
    void DrawItems(const std::vector<Item>& items);

    // The 24 vertices (two per edge) DrawWireBox uploads, in edge order.
    static std::array<float, 72> WireBoxVertices(const math::Vec3& p, const math::Vec3& q);
};
