#include "graphics/SFMLModelShader.h"
#include <cstddef>

SFMLModelShader::SFMLModelShader() : Shader(NoRegister{}) { Register(); }

SFMLModelShader::~SFMLModelShader() { Unregister(); }

void SFMLModelShader::Init(const std::string& name, const char* vertexSource, const char* fragmentSource) {
    Shader::Init(name, vertexSource, fragmentSource);
    glUseProgram(m_ShaderProgram);
    screenSizeLocation = glGetUniformLocation(m_ShaderProgram, "windowSize");
    transformLocation = glGetUniformLocation(m_ShaderProgram, "transform");
    useVertexColorLocation = glGetUniformLocation(m_ShaderProgram, "useVertexColor");
    textureSizeLocation = glGetUniformLocation(m_ShaderProgram, "textureSize");
    alphaLocation = glGetUniformLocation(m_ShaderProgram, "alpha");
    doBloomLocation = glGetUniformLocation(m_ShaderProgram, "doBloom");
    horizontalScalingLocation = glGetUniformLocation(m_ShaderProgram, "horizontalScaling");
    replaceColorEnabledLocation = glGetUniformLocation(m_ShaderProgram, "replaceColorEnabled");
    replaceColorLocation = glGetUniformLocation(m_ShaderProgram, "replaceColor");
    glUseProgram(0);
}

namespace {

// A program text of `Length` characters, put together at compile time so that a
// program and its one-colour twin share one body.
template <size_t Length>
struct ProgramText {
    char text[Length + 1] = {};
};

template <size_t A, size_t B>
constexpr ProgramText<A + B - 2> Join(const char (&head)[A], const char (&body)[B]) {
    ProgramText<A + B - 2> joined;
    for (size_t i = 0; i + 1 < A; ++i) joined.text[i] = head[i];
    for (size_t i = 0; i + 1 < B; ++i) joined.text[A - 1 + i] = body[i];
    return joined;
}

// The colour is interpolated across a triangle, or taken from its last vertex.
// For a list in one colour both give that colour, and the flat form saves work on
// every pixel of every covered block on a software rasteriser. The interpolated
// form names no qualifier: the full program's input names none, and the linker
// wants both sides to agree.
constexpr char kSmoothColour[] = "#version 330 core\n#define COLOUR_QUALIFIER\n";
constexpr char kFlatColour[] = "#version 330 core\n#define COLOUR_QUALIFIER flat\n";

// Window pixels (origin top-left, y down) to clip space.
constexpr char kVertexBody[] = R"(
layout (location = 0) in vec3 position;
layout (location = 1) in vec4 color;
layout (location = 2) in vec2 texCoord;

uniform vec2 windowSize;
uniform mat4 transform;
uniform float horizontalScaling = 1.0;

COLOUR_QUALIFIER out vec4 vertexColor;
out vec2 texelCoord;

void main()
{
    vec4 p = transform * vec4(position, 1.0);
    p.x *= horizontalScaling;
    vec2 halfSize = windowSize * 0.5;
    gl_Position = vec4((p.x - halfSize.x) / halfSize.x, -(p.y - halfSize.y) / halfSize.y, 0.0, 1.0);
    vertexColor = color;
    texelCoord = texCoord;
}
)";

// What the 2-D program gives an untextured draw in vertex colours without bloom or
// replacement (texture 0 reads as opaque black), with no texture read or branch:
// covers and panels fill whole windows, and on a software rasteriser every
// instruction here runs for every pixel.
constexpr char kUntexturedBody[] = R"(
COLOUR_QUALIFIER in vec4 vertexColor;

uniform float alpha;

layout (location = 0) out vec4 fragColor;
layout (location = 1) out vec4 brightColor;

void main()
{
    float a = vertexColor.a * alpha;
    fragColor = vec4(vertexColor.rgb, a);
    brightColor = vec4(0.0, 0.0, 0.0, a);
}
)";

constexpr auto kSmoothVertex = Join(kSmoothColour, kVertexBody);
constexpr auto kFlatVertex = Join(kFlatColour, kVertexBody);
constexpr auto kSmoothUntextured = Join(kSmoothColour, kUntexturedBody);
constexpr auto kFlatUntextured = Join(kFlatColour, kUntexturedBody);

}  // namespace

const char* const kSFMLModelVertexShader = kSmoothVertex.text;
const char* const kSFMLFlatFragmentShader = kSmoothUntextured.text;
const char* const kSFMLOneColourVertexShader = kFlatVertex.text;
const char* const kSFMLOneColourFragmentShader = kFlatUntextured.text;

// Scene colour on output 0, the bright part for bloom on output 1.
const char* const kSFMLModelFragmentShader = R"(#version 330 core
in vec4 vertexColor;
in vec2 texelCoord;

uniform sampler2D diffuseTexture;
uniform vec2 textureSize;
uniform int useVertexColor;
uniform float alpha;
uniform int doBloom;
uniform int replaceColorEnabled;
uniform vec4 replaceColor;

layout (location = 0) out vec4 fragColor;
layout (location = 1) out vec4 brightColor;

void main()
{
    vec4 t = texture(diffuseTexture, texelCoord / textureSize);
    vec4 colour;
    if (useVertexColor != 0)
        colour = vec4(vertexColor.rgb, t.a * vertexColor.a * alpha);
    else
        colour = vec4(t.rgb, t.a * alpha);
    float brightness = (2.0 * colour.r + 3.0 * colour.g + colour.b) / 6.0 * colour.a;
    if (replaceColorEnabled == 1)
        colour.rgb = mix(colour.rgb, replaceColor.rgb * brightness, replaceColor.a);
    fragColor = colour;
    if (doBloom != 0 && brightness > 0.3)
        brightColor = colour;
    else
        brightColor = vec4(0.0, 0.0, 0.0, colour.a);
}
)";

// What the 2-D program gives a textured draw in one vertex colour without bloom or
// replacement (texts, mostly): the texture's alpha tints the colour. The full
// program's brightness and replacement arithmetic and its branches run for every
// pixel of every glyph on a software rasteriser; the outputs are the same.
const char* const kSFMLTintedFragmentShader = R"(#version 330 core
flat in vec4 vertexColor;
in vec2 texelCoord;

uniform sampler2D diffuseTexture;
uniform vec2 textureSize;
uniform float alpha;

layout (location = 0) out vec4 fragColor;
layout (location = 1) out vec4 brightColor;

void main()
{
    vec4 t = texture(diffuseTexture, texelCoord / textureSize);
    float a = t.a * vertexColor.a * alpha;
    fragColor = vec4(vertexColor.rgb, a);
    brightColor = vec4(0.0, 0.0, 0.0, a);
}
)";

// Positions arrive in clip space; only the pixel columns between the two bounds fill.
const char* const kHealthBarVertexShader = R"(#version 330 core
layout (location = 0) in vec3 position;
layout (location = 1) in vec2 texCoord;

out vec2 uv;

void main()
{
    gl_Position = vec4(position, 1.0);
    uv = texCoord;
}
)";

const char* const kHealthBarFragmentShader = R"(#version 330 core
in vec2 uv;

uniform float minHealthPc;
uniform float maxHealthPc;
uniform vec4 replaceColor;
uniform float alpha = 1.0;

layout (location = 0) out vec4 fragColor;
layout (location = 1) out vec4 brightColor;

void main()
{
    vec4 colour = vec4(0.0);
    if (gl_FragCoord.x >= minHealthPc && gl_FragCoord.x <= maxHealthPc)
        colour = vec4(replaceColor.rgb, replaceColor.a * alpha);
    fragColor = colour;
    brightColor = colour * 0.5;
}
)";
