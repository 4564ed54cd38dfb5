#include "render/ZigZagShader.h"

// The world is stretched along the player's direction of travel by the depth of
// each vertex in the player's frame, as the other model programs do.
const char* const kZigZagVertexShader = R"(#version 330 core
layout (location = 0) in vec3 position;
layout (location = 1) in vec2 texCoord;
layout (location = 2) in float frame;
layout (location = 3) in float alpha;

uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;
uniform vec3 playerPosition;
uniform vec3 speedStretch;
uniform mat4 playerMatrixInverse = mat4(1.0);

out vec2 uv;
out float vertexFrame;
out float vertexAlpha;

void main()
{
    vec4 world = model * vec4(position, 1.0);
    float depth = (playerMatrixInverse * world).z;
    world.xyz += depth * speedStretch;
    gl_Position = projection * view * world;
    uv = texCoord;
    vertexFrame = frame;
    vertexAlpha = alpha;
}
)";

// A fragment shows from hyperEndFrame on, up to suddenFrames ahead of the song
// time and at most one second (44100 samples) behind it. Ribbons never bloom.
const char* const kZigZagFragmentShader = R"(#version 330 core
in vec2 uv;
in float vertexFrame;
in float vertexAlpha;

uniform sampler2D diffuseTexture;
uniform float hyperEndFrame;
uniform float songtimeFrames;
uniform float suddenFrames;
uniform float allalpha = 1.0;
uniform int doReveal;
uniform float revealStart;
uniform float revealStop;
uniform int useColor;
uniform vec4 color;
uniform int useReplaceColor;
uniform vec4 replaceColor;

layout (location = 0) out vec4 fragColor;
layout (location = 1) out vec4 brightColor;

void main()
{
    brightColor = vec4(0.0, 0.0, 0.0, 1.0);
    bool shown = hyperEndFrame <= vertexFrame && vertexFrame < songtimeFrames + suddenFrames &&
                 vertexFrame > songtimeFrames - 44100.0;
    if (!shown) {
        fragColor = vec4(0.0);
        return;
    }
    vec4 c = useColor != 0 ? color : texture(diffuseTexture, uv);
    if (useReplaceColor != 0) {
        float brightness = (c.r + c.r + c.b + c.g + c.g + c.g) / 6.0;
        c.rgb = mix(c.rgb, replaceColor.rgb, brightness);
    }
    float a = c.a * vertexAlpha * allalpha;
    if (doReveal != 0)
        a *= vertexFrame > revealStop ? 0.0 : clamp((vertexFrame - revealStart) / 22050.0, 0.0, 1.0);
    fragColor = vec4(c.rgb, a);
}
)";
