#pragma once
#include <SFML/Graphics/Vertex.hpp>
#include <glm/glm.hpp>

#include "graphics/ModelBase.h"

class SFMLModelShader;

// A 2-D vertex: window pixels, colour 0..1, texture coordinates in texels.
struct SFMLVertexData {
    float x, y, z;
    float r, g, b, a;
    float u, v;
};
static_assert(sizeof(SFMLVertexData) == 36);

// A vertex list in window pixels, drawn by the 2-D program: bitmaps, texts,
// shapes and lines all go through it.
class SFMLModel : public ModelBase<SFMLVertexData> {
public:
    SFMLModel();
    ~SFMLModel() override;

    // Replaces the vertices and uploads them (render thread).
    void SetVertices(const sf::Vertex* vertices, int count);
    // Draws m_Data. textureHandle -1 = no texture; transform is 16 floats,
    // column-major; a null shader is the Game's "sfml model shader".
    void Draw(int textureHandle, const float* transform, GLenum primitive, bool useVertexColor,
              float textureWidth, float textureHeight, float alpha, bool doBloom,
              SFMLModelShader* shader, const glm::vec4* replaceColor = nullptr);
    void InitGl() override;

    // Every vertex has the same colour (as of the last SetVertices).
    bool OneColour() const { return m_OneColour; }

private:
    bool m_OneColour = false;
};
