#pragma once
#include <SFML/Graphics/Image.hpp>

#include <filesystem>
#include <string>

#include "support/TestSupport.h"

// Small files the graphics tests write into their working folder.
namespace graphicsfixtures {

// A picture of one colour; PNG or JPEG by the extension.
inline void WriteImage(const std::string& path, unsigned width, unsigned height, sf::Color colour) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    sf::Image image;
    image.create(width, height, colour);
    image.saveToFile(path);
}

// One triangle with texture coordinates and normals, shifted by `x` so frames differ.
inline std::string TriangleObj(float x = 0.0f) {
    std::string v = std::to_string(x);
    return "v " + v + " 0 0\nv 1 0 0\nv 0 1 0\n"
           "vt 0 0\nvt 1 0\nvt 0 0.25\n"
           "vn 0 0 1\n"
           "f 1/1/1 2/2/1 3/3/1\n";
}

// Two triangles (a square from -1 to 1 in x and y), no texture coordinates.
inline std::string SquareObj() { return "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3\nf 1 3 4\n"; }

// A lit-model program for tests: draws the diffuse texture (white without one),
// tinted by the replace colour when it is enabled.
inline const char* const kTestModelVertexShader = R"(#version 330 core
layout (location = 0) in vec3 position;
layout (location = 1) in vec4 color;
layout (location = 2) in vec2 uv;
layout (location = 3) in vec3 normal;
uniform mat4 projection;
uniform mat4 view;
uniform mat4 model;
uniform vec2 uvOffset;
out vec2 texCoord;
void main()
{
    gl_Position = projection * view * model * vec4(position, 1.0);
    texCoord = uv + uvOffset;
}
)";

inline const char* const kTestModelFragmentShader = R"(#version 330 core
in vec2 texCoord;
uniform sampler2D diffuseTexture;
uniform sampler2D specularTexture;
uniform sampler2D normalTexture;
uniform sampler2D emissiveTexture;
uniform samplerCube cubemapTexture;
uniform sampler2D reflectiveTexture;
uniform int haveDiffuseTexture;
uniform int haveSpecularTexture;
uniform int haveNormalTexture;
uniform int haveEmissiveTexture;
uniform int haveReflectiveTexture;
uniform float defaultSpecularStrength;
uniform float defaultReflectiveStrength;
uniform int replaceColorEnabled;
uniform vec4 replaceColor;
uniform float alpha;
uniform float edgyDarkness;
uniform float gamma;
uniform float saturation;
uniform float contrast;
layout (location = 0) out vec4 fragColor;
layout (location = 1) out vec4 brightColor;
void main()
{
    vec4 c = haveDiffuseTexture != 0 ? texture(diffuseTexture, texCoord) : vec4(1.0);
    // Keeps every uniform alive so the tests can read what the draw sent.
    float keep = (texture(specularTexture, texCoord).r + texture(normalTexture, texCoord).r +
                  texture(emissiveTexture, texCoord).r + texture(reflectiveTexture, texCoord).r +
                  texture(cubemapTexture, vec3(1.0)).r) +
                 float(haveSpecularTexture + haveNormalTexture + haveEmissiveTexture + haveReflectiveTexture) +
                 (defaultSpecularStrength + defaultReflectiveStrength + edgyDarkness + gamma + saturation + contrast);
    if (replaceColorEnabled != 0) c = replaceColor;
    fragColor = vec4(c.rgb + keep * 1e-7, c.a * alpha);
    brightColor = vec4(0.0, 0.0, 0.0, 1.0);
}
)";

}  // namespace graphicsfixtures
