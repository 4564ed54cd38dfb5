#version 330 core
// Particles glow: their emissive colour goes to the bloom as well. Colours and
// alpha come per instance from the vertex shader.
in vec4 ourColor;
in vec2 TexCoord;
in vec3 Normal;
in vec3 FragPos;
flat in vec4 defaultDiffuseColor;
flat in vec4 defaultEmissiveColor;
flat in vec2 alphaAndAdd;

layout (location = 0) out vec4 color;
layout (location = 1) out vec4 BrightColor;

uniform sampler2D diffuseTexture;
uniform sampler2D emissiveTexture;
uniform bool haveDiffuseTexture;
uniform bool haveEmissiveTexture;

void main()
{
    vec4 c = defaultDiffuseColor * ourColor;
    if (haveDiffuseTexture)
        c *= texture(diffuseTexture, TexCoord);
    vec4 e = defaultEmissiveColor;
    if (haveEmissiveTexture)
        e *= texture(emissiveTexture, TexCoord);
    c.rgb += e.rgb;
    c.a = clamp(c.a * alphaAndAdd.x + alphaAndAdd.y, 0.0, 1.0);
    color = c;
    BrightColor = vec4(e.rgb, c.a);
}
