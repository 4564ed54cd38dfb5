/*
 * Supplies shader source for the 3-D scene, the full-screen passes and the visualiser. Scene
 * shaders write colour and bloom to separate outputs; the blur text works along one axis per pass,
 * chosen by horizontal, and the composite text adds its bloomBlur texture to the scene. The quad
 * vertex text feeds TexCoords to the copy, blur, composite and motion-blur texts. Stages are
 * linked by matching names and types, so changing an output means changing the texts that read it.
 * GLSL needs #version ahead of any other code, which is why the texts begin with it directly after
 * the opening delimiter.
 */
#include "render/BuiltinShaders.h"

// The speed stretch: a point is pushed along speedStretch by its depth in the
// player's frame, so the world streaks past at speed.
const char* const kModelVertexShader = R"(#version 330 core
layout (location = 0) in vec3 position;
layout (location = 1) in vec4 color;
layout (location = 2) in vec2 texCoord;
layout (location = 3) in vec3 normal;

uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;
uniform vec3 playerPosition;
uniform vec3 speedStretch;
uniform mat4 playerMatrixInverse;

out vec4 ourColor;
out vec2 TexCoord;
out vec3 Normal;
out vec3 FragPos;

void main()
{
    vec4 world = model * vec4(position, 1.0);
    float depth = (playerMatrixInverse * world).z;
    vec4 stretched = world + vec4(speedStretch, 0.0) * depth;
    gl_Position = projection * view * stretched;
    FragPos = world.xyz;
    Normal = mat3(transpose(inverse(model))) * normal;
    ourColor = color;
    TexCoord = texCoord;
}
)";

// Brightness b is measured after the texture and colour replacement but before the grading, so
// darkness, gamma and contrast do not alter the bloom. Above 0.9 the bloom factor is b * 5 - 4: it
// starts at 0.5 and reaches 1 at b = 1. The darkening step pivots on white: with edgyDarkness 1, a
// channel at 1.0 stays put while 0.5 drops to 0.375. Gamma here is a plain multiplier, not a power
// curve. Saturation mixes towards b, and contrast below 1 pulls alpha towards 0.5 along with the
// colour; the alpha uniform is applied last.
const char* const kFullBrightFragmentShader = R"(#version 330 core
in vec4 ourColor;
in vec2 TexCoord;
in vec3 Normal;
in vec3 FragPos;

layout (location = 0) out vec4 color;
layout (location = 1) out vec4 BrightColor;

uniform vec3 LightColor;
uniform vec3 LightDirection;
uniform vec3 FogColors[4];
uniform sampler2D diffuseTexture;
uniform sampler2D specularTexture;
uniform sampler2D normalTexture;
uniform sampler2D emissiveTexture;
uniform samplerCube cubemapTexture;
uniform sampler2D reflectiveTexture;
uniform bool haveDiffuseTexture;
uniform bool haveSpecularTexture;
uniform bool haveNormalTexture;
uniform bool haveReflectiveTexture;
uniform vec3 viewPos;
uniform bool replaceColorEnabled;
uniform vec4 replaceColor;
uniform float defaultSpecularStrength;
uniform float defaultReflectiveStrength;
uniform vec2 uvOffset;
uniform float edgyDarkness = 1.0;
uniform float gamma = 1.0;
uniform float saturation = 1.0;
uniform float alpha = 1.0;
uniform float contrast = 1.0;

void main()
{
    vec4 c = ourColor;
    if (haveDiffuseTexture)
        c *= texture(diffuseTexture, TexCoord + uvOffset);
    if (replaceColorEnabled)
        c.rgb = mix(c.rgb, replaceColor.rgb, replaceColor.a);
    float b = (c.r + c.r + c.b + c.g + c.g + c.g) / 6.0 * c.a;
    if (b > 0.9)
        BrightColor = vec4(c.rgb, 1.0) * (b * 5.0 - 4.0);
    else
        BrightColor = vec4(0.0);
    c.rgb = (c.rgb - 1.0) * (edgyDarkness * 0.25 + 1.0) + 1.0;
    c.rgb *= gamma;
    c.rgb = mix(vec3(b), c.rgb, saturation);
    c = c + (vec4(0.5) - c) * (1.0 - contrast);
    c.a *= alpha;
    color = c;
}
)";

// Here replaceColor takes the place of the vertex colour outright, and its alpha becomes the
// opacity; in the full-bright text that alpha is a mixing weight instead. The bloom output is
// written as zero, so these surfaces do not glow however bright they are.
const char* const kHoldFragmentShader = R"(#version 330 core
in vec4 ourColor;
in vec2 TexCoord;
in vec3 Normal;
in vec3 FragPos;

layout (location = 0) out vec4 color;
layout (location = 1) out vec4 BrightColor;

uniform bool replaceColorEnabled;
uniform vec4 replaceColor;
uniform float alpha = 1.0;

void main()
{
    vec4 c = replaceColorEnabled ? replaceColor : ourColor;
    c.a *= alpha;
    color = c;
    BrightColor = vec4(0.0);
}
)";

// Applies the same stretch as the model shader, so strips stay lined up with the world as it
// streaks. Frame and alpha are interpolated between vertices, which lets the fragment shader cut a
// strip at a time that falls between two of them. Locations 1 to 3 carry other data than in the
// model layout, so the two need separate vertex setups.
const char* const kStripVertexShader = R"(#version 330 core
layout (location = 0) in vec3 position;
layout (location = 1) in vec2 texCoord;
layout (location = 2) in float frame;
layout (location = 3) in float alpha;

uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;
uniform vec3 playerPosition;
uniform vec3 speedStretch;
uniform mat4 playerMatrixInverse;

out vec2 TexCoord;
out float Frame;
out float Alpha;

void main()
{
    vec4 world = model * vec4(position, 1.0);
    float depth = (playerMatrixInverse * world).z;
    gl_Position = projection * view * (world + vec4(speedStretch, 0.0) * depth);
    TexCoord = texCoord;
    Frame = frame;
    Alpha = alpha;
}
)";

// Frames are track times in samples; a strip shows from one second behind the
// song time up to the sudden-death horizon ahead of it.
const char* const kStripFragmentShader = R"(#version 330 core
in vec2 TexCoord;
in float Frame;
in float Alpha;

layout (location = 0) out vec4 FragColor;
layout (location = 1) out vec4 BrightColor;

uniform sampler2D diffuseTexture;
uniform float hyperEndFrame;
uniform float songtimeFrames;
uniform float suddenFrames;
uniform float allalpha = 1.0;
uniform bool doReveal = false;
uniform float revealStart = 0.0;
uniform float revealStop = 0.0;
uniform bool useColor = false;
uniform vec4 color;
uniform bool useReplaceColor = false;
uniform vec4 replaceColor;

void main()
{
    BrightColor = vec4(0.0, 0.0, 0.0, 1.0);
    if (!(hyperEndFrame <= Frame && Frame < songtimeFrames + suddenFrames && Frame > songtimeFrames - 44100.0)) {
        FragColor = vec4(0.0);
        return;
    }
    float reveal = 1.0;
    if (doReveal)
        reveal = Frame > revealStop ? 0.0 : clamp((Frame - revealStart) / 22050.0, 0.0, 1.0);
    FragColor = useColor ? color : texture(diffuseTexture, TexCoord);
    if (useReplaceColor) {
        float b = (FragColor.r + FragColor.r + FragColor.b + FragColor.g + FragColor.g + FragColor.g) / 6.0;
        FragColor.rgb = mix(FragColor.rgb, replaceColor.rgb, b);
    }
    FragColor.a *= Alpha * allalpha * reveal;
}
)";

// Positions are already in clip space and no matrix is applied, so a quad must span -1 to 1 on
// both axes to cover the whole target.
const char* const kQuadVertexShader = R"(#version 330 core
layout (location = 0) in vec2 aPos;
layout (location = 1) in vec2 aTexCoords;

out vec2 TexCoords;

void main()
{
    TexCoords = aTexCoords;
    gl_Position = vec4(aPos, 0.0, 1.0);
}
)";

// Forces alpha to 1, so whatever alpha the source texture holds has no effect on the copy.
const char* const kCopyFragmentShader = R"(#version 330 core
in vec2 TexCoords;
out vec4 FragColor;

uniform sampler2D screenTexture;

void main()
{
    FragColor = vec4(texture(screenTexture, TexCoords).rgb, 1.0);
}
)";

// A fixed step in texture coordinates, whatever the target's size.
const char* const kBlurFragmentShader = R"(#version 330 core
in vec2 TexCoords;
out vec4 FragColor;

uniform sampler2D image;
uniform bool horizontal;
uniform float weight[5] = float[] (0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216);
uniform float aspectRatio;

void main()
{
    float tex_offset = 2.0 / 1000.0;
    vec3 result = texture(image, TexCoords).rgb * weight[0];
    for (int i = 1; i < 5; ++i) {
        vec2 o = horizontal ? vec2(tex_offset * i, 0.0) : vec2(0.0, tex_offset * i * aspectRatio);
        result += texture(image, TexCoords + o).rgb * weight[i];
        result += texture(image, TexCoords - o).rgb * weight[i];
    }
    FragColor = vec4(result, 1.0);
}
)";

// Scene plus bloom, split into a blue and an orange copy towards the side edges.
const char* const kCompositeFragmentShader = R"(#version 330 core
in vec2 TexCoords;
out vec4 FragColor;

uniform sampler2D scene;
uniform sampler2D bloomBlur;
uniform float aberrationPc = 1.0;

void main()
{
    float k = abs(TexCoords.x - 0.5) * aberrationPc;
    vec2 bluePoint = TexCoords + vec2(-0.002 * k, 0.0);
    vec2 orangePoint = TexCoords + vec2(0.002 * k, 0.0);
    vec3 s1 = texture(scene, bluePoint).rgb + texture(bloomBlur, bluePoint).rgb;
    vec3 s2 = texture(scene, orangePoint).rgb + texture(bloomBlur, orangePoint).rgb;
    FragColor = vec4(s1 * vec3(0.0, 0.4, 1.0) + s2 * vec3(1.0, 0.6, 0.0), 1.0);
}
)";

// Nine samples along the line from the blur centre.
const char* const kMotionBlurFragmentShader = R"(#version 330 core
in vec2 TexCoords;

layout (location = 0) out vec4 FragColor;
layout (location = 1) out vec4 BrightColor;

uniform sampler2D scene;
uniform float blurAmount;
uniform float blurY;

void main()
{
    vec2 d = (TexCoords - vec2(0.5, blurY)) / 70.0 * blurAmount;
    vec4 sum = vec4(0.0);
    for (int i = -4; i <= 4; ++i)
        sum += texture(scene, TexCoords + d * float(i));
    FragColor = sum / 9.0;
    float b = (FragColor.r + FragColor.r + FragColor.b + FragColor.g + FragColor.g + FragColor.g) / 6.0 * FragColor.a;
    if (b > 0.9)
        BrightColor = FragColor * (b * 10.0 - 9.0);
    else
        BrightColor = vec4(0.0);
}
)";

// modelTransform acts first and worldTransform second. There is no separate view or projection
// uniform, so the caller has to fold those into the two matrices. The speed stretch is not applied
// here.
const char* const kFlatColorVertexShader = R"(#version 330 core
layout (location = 0) in vec3 position;

uniform mat4 worldTransform;
uniform mat4 modelTransform;

void main()
{
    gl_Position = worldTransform * modelTransform * vec4(position, 1.0);
}
)";

// Writes drawColor unchanged, alpha included, to a single output; there is no bloom output as in
// the scene shaders.
const char* const kFlatColorFragmentShader = R"(#version 330 core
uniform vec4 drawColor;
out vec4 color;

void main()
{
    color = drawColor;
}
)";

namespace {
// Begins with the bracket that closes the array size, so it is only valid after the header and
// count added below. Each column reads one level: at a quarter of the width with 512 values,
// element 128. Level 0 lands at half height and level 1 at the top. Around that line the coloured
// band fades out at 1/7 of the height and the white core at 1/40. Both scale with
// maxVisualizationValue, while the background gradient does not.
const char* const kVisualizerRest = R"(];
uniform vec2 screenSize;
uniform vec4 color;
uniform float maxVisualizationValue;

layout (location = 0) out vec4 outColor;

void main()
{
    vec2 p = gl_FragCoord.xy / screenSize;
    vec4 background = color * p.y * 2.0;
    float v = 0.5 + waveform[int(p.x * numVisualizationValues)] * 0.5;
    float dy = v - p.y;
    float coloured = clamp(1.0 - abs(dy * 7.0), 0.0, 1.0);
    float white = clamp(1.0 - abs(dy * 40.0), 0.0, 1.0);
    outColor = (3.0 * maxVisualizationValue * (color * coloured + vec4(white)) + background) * 0.05;
    outColor.a = 1.0;
}
)";
}  // namespace

// Joins the header, the count in decimal and the remaining text, giving waveform[512]. The count
// only sizes the array; how many elements are spread across the screen comes from the
// numVisualizationValues uniform, which must not exceed it or the shader would index past the end.
std::string VisualizerFragmentShader() {
    return std::string("#version 330 core\n\nuniform float numVisualizationValues;\nuniform float waveform[") +
           std::to_string(kVisualizationValueCount) + kVisualizerRest;
}
