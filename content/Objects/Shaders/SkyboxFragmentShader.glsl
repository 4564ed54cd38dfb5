#version 330 core
// The sky: its texture as it is, unlit; the brightest parts glow.
in vec4 ourColor;
in vec2 TexCoord;
in vec3 Normal;
in vec3 FragPos;

layout (location = 0) out vec4 color;
layout (location = 1) out vec4 BrightColor;

uniform sampler2D diffuseTexture;
uniform bool haveDiffuseTexture;
uniform bool replaceColorEnabled;
uniform vec4 replaceColor;
uniform vec2 uvOffset;
uniform float alpha = 1.0;

void main()
{
    vec4 c = ourColor;
    if (haveDiffuseTexture)
        c *= texture(diffuseTexture, TexCoord + uvOffset);
    if (replaceColorEnabled)
        c.rgb = mix(c.rgb, replaceColor.rgb, replaceColor.a);
    c.a *= alpha;
    color = c;
    float b = (c.r + c.r + c.b + c.g + c.g + c.g) / 6.0 * c.a;
    BrightColor = b > 0.95 ? vec4(c.rgb, 1.0) * (b - 0.95) * 20.0 : vec4(0.0);
}
