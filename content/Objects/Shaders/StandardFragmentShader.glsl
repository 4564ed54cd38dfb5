#version 330 core
// Lit models: one directional light, specular and reflective strength, an
// emissive layer that also feeds the bloom, and distance fog in four bands.
in vec4 ourColor;
in vec2 TexCoord;
in vec3 Normal;
in vec3 FragPos;

layout (location = 0) out vec4 color;
layout (location = 1) out vec4 BrightColor;

uniform vec3 LightColor = vec3(1.0, 1.0, 1.0);
// Points towards the light, as the environments give it.
uniform vec3 LightDirection = vec3(0.0, 1.0, 0.0);
uniform vec3 FogColors[4];
uniform vec3 viewPos;

uniform sampler2D diffuseTexture;
uniform sampler2D specularTexture;
uniform sampler2D normalTexture;
uniform sampler2D emissiveTexture;
uniform sampler2D reflectiveTexture;
uniform samplerCube cubemapTexture;
uniform bool haveDiffuseTexture;
uniform bool haveSpecularTexture;
uniform bool haveNormalTexture;
uniform bool haveEmissiveTexture;
uniform bool haveReflectiveTexture;

uniform bool replaceColorEnabled;
uniform vec4 replaceColor;
uniform float defaultSpecularStrength = 0.5;
uniform float defaultReflectiveStrength = 0.0;
uniform vec2 uvOffset;
uniform float alpha = 1.0;
uniform float edgyDarkness = 1.0;
uniform float gamma = 1.0;
uniform float saturation = 1.0;
uniform float contrast = 1.0;

float Brightness(vec3 c) { return (c.r + c.r + c.b + c.g + c.g + c.g) / 6.0; }

void main()
{
    vec2 uv = TexCoord + uvOffset;
    vec4 base = ourColor;
    if (haveDiffuseTexture)
        base *= texture(diffuseTexture, uv);
    if (replaceColorEnabled)
        base.rgb = mix(base.rgb, replaceColor.rgb, replaceColor.a);

    vec3 n = normalize(Normal);
    vec3 toLight = normalize(LightDirection);
    vec3 toEye = normalize(viewPos - FragPos);
    float diffuse = max(dot(n, toLight), 0.0);
    float specularStrength = haveSpecularTexture ? texture(specularTexture, uv).r : defaultSpecularStrength;
    float specular = pow(max(dot(toEye, reflect(-toLight, n)), 0.0), 32.0) * specularStrength;
    vec3 lit = base.rgb * (0.35 + 0.65 * diffuse) * LightColor + specular * LightColor;

    float reflective = haveReflectiveTexture ? texture(reflectiveTexture, uv).r : defaultReflectiveStrength;
    if (reflective > 0.0)
        lit = mix(lit, texture(cubemapTexture, reflect(-toEye, n)).rgb, clamp(reflective, 0.0, 1.0));

    vec3 emissive = haveEmissiveTexture ? texture(emissiveTexture, uv).rgb : vec3(0.0);
    lit += emissive;

    float distance = length(viewPos - FragPos);
    float band = clamp(distance / 1500.0, 0.0, 1.0) * 3.0;
    int i = int(min(band, 2.0));
    vec3 fog = mix(FogColors[i], FogColors[i + 1], band - float(i));
    lit = mix(lit, fog, clamp(distance / 2500.0, 0.0, 1.0) * 0.6);

    vec4 c = vec4(lit, base.a);
    c.rgb = (c.rgb - 1.0) * (edgyDarkness * 0.25 + 1.0) + 1.0;
    c.rgb *= gamma;
    float b = Brightness(c.rgb);
    c.rgb = mix(vec3(b), c.rgb, saturation);
    c = c + (vec4(0.5) - c) * (1.0 - contrast);
    c.a *= alpha;
    color = c;

    float glow = Brightness(emissive) + max(b * c.a - 0.9, 0.0) * 10.0;
    BrightColor = glow > 0.0 ? vec4(c.rgb * min(glow, 1.0), 1.0) : vec4(0.0);
}
