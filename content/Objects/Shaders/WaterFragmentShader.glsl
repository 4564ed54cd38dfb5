#version 330 core
// The water surface: moving ripples from the draw time, the sky reflected more
// towards the horizon.
in vec4 ourColor;
in vec2 TexCoord;
in vec3 Normal;
in vec3 FragPos;

layout (location = 0) out vec4 color;
layout (location = 1) out vec4 BrightColor;

uniform vec3 LightColor = vec3(1.0, 1.0, 1.0);
// Points towards the light, as the environments give it.
uniform vec3 LightDirection = vec3(0.0, 1.0, 0.0);
uniform vec3 viewPos;
uniform samplerCube cubemapTexture;
uniform float uTime;
uniform vec3 viewDirection = vec3(0.0, 0.0, -1.0);
uniform float horizonStretch = 1.0;
uniform float alpha = 1.0;

void main()
{
    vec2 p = FragPos.xz * 0.05;
    vec3 n = normalize(vec3(sin(p.x * 3.0 + uTime * 1.3) * 0.08, 1.0, cos(p.y * 2.0 - uTime * 1.7) * 0.08));
    vec3 toEye = normalize(viewPos - FragPos);
    float fresnel = pow(1.0 - max(dot(n, toEye), 0.0), 3.0 / max(horizonStretch, 0.01));
    vec3 sky = texture(cubemapTexture, reflect(-toEye, n)).rgb;
    vec3 deep = ourColor.rgb * LightColor * (0.4 + 0.6 * max(dot(n, normalize(LightDirection)), 0.0));
    vec3 c = mix(deep, sky, clamp(fresnel, 0.0, 1.0));
    float sparkle = pow(max(dot(reflect(-normalize(LightDirection), n), toEye), 0.0), 64.0);
    color = vec4(c + sparkle * LightColor, ourColor.a * alpha);
    BrightColor = vec4(sparkle * LightColor, 1.0) * step(0.5, sparkle);
}
