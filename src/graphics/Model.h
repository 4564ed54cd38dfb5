#pragma once
#include <string>
#include <vector>

#include "platform/MathKit.h"

class Bitmap;
class Shader;

// A triangle mesh with its textures and the shader it is drawn with. This holds
// the CPU side only: the vertex list and the drawing settings its owners set.
class Model {
public:
    // One vertex: position, normal, texture coordinate and colour.
    struct Data {
        math::Vec3 position{0.0f, 0.0f, 0.0f};
        math::Vec3 normal{0.0f, 0.0f, 0.0f};
        math::Vec2 uv{0.0f, 0.0f};
        math::Vec4 color{0.0f, 0.0f, 0.0f, 0.0f};
    };

    struct Sphere {
        math::Vec3 centre{0.0f, 0.0f, 0.0f};
        float radius = 0.0f;
    };

    // Draw type 4 draws the vertex list as triangles.
    explicit Model(int drawType) : m_DrawType(drawType) {}
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Appends the vertices in the order c, b, a.
    void AddTriangle(const Data& a, const Data& b, const Data& c);
    // Mean of the vertex positions and the largest distance from it; an empty
    // model gives the zero sphere.
    Sphere GetBoundingSphere() const;

    std::string m_Name;
    // Textures an owner puts in place of the model's own; not owned.
    Bitmap* m_DiffuseOverride = nullptr;
    float m_DefaultSpecularStrength = 0.5f;
    float m_DefaultReflectiveStrength = 0.0f;
    // Added to the texture coordinates by the model's shader.
    math::Vec2 m_UVOffset{0.0f, 0.0f};
    std::vector<Data> m_Data;
    // Null means the game's standard shader; not owned.
    Shader* m_Shader = nullptr;
    int m_DrawType = 4;
};
