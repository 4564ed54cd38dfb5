#version 330 core
// Particles glow: their emissive colour goes to the bloom as well.
in vec4 ourColor;
in vec2 TexCoord;
in vec3 Normal;
in vec3 FragPos;

layout (location = 0) out vec4 color;
layout (location = 1) out vec4 BrightColor;

uniform sampler2D diffuseTexture;
uniform sampler2D emissiveTexture;
uniform bool haveDiffuseTexture;
uniform bool haveEmissiveTexture;
uniform float alpha = 1.0;
uniform float alphaAdd = 0.0;
uniform vec4 defaultDiffuseColor = vec4(1.0);
uniform vec4 defaultEmissiveColor = vec4(0.0);

void main()
{
    vec4 c = defaultDiffuseColor * ourColor;
    if (haveDiffuseTexture)
        c *= texture(diffuseTexture, TexCoord);
    vec4 e = defaultEmissiveColor;
    if (haveEmissiveTexture)
        e *= texture(emissiveTexture, TexCoord);
    c.rgb += e.rgb;
    c.a = clamp(c.a * alpha + alphaAdd, 0.0, 1.0);
    color = c;
    BrightColor = vec4(e.rgb, c.a);
}
