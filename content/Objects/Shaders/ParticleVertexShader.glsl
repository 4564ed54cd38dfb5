#version 330 core
// Instanced particles: the model layout at 0 to 3, then per instance its own
// matrix with its particle's pose applied (4 to 7), the entry's diffuse and
// emissive colours (8, 9), alpha and added alpha (10) and the state's texture
// offset and scale (11). Many particles of one mesh thus draw in one call.
layout (location = 0) in vec3 position;
layout (location = 1) in vec4 color;
layout (location = 2) in vec2 texCoord;
layout (location = 3) in vec3 normal;
layout (location = 4) in vec4 instanceColumn0;
layout (location = 5) in vec4 instanceColumn1;
layout (location = 6) in vec4 instanceColumn2;
layout (location = 7) in vec4 instanceColumn3;
layout (location = 8) in vec4 instanceDiffuseColor;
layout (location = 9) in vec4 instanceEmissiveColor;
layout (location = 10) in vec4 instanceAlpha;
layout (location = 11) in vec4 instanceUv;

uniform mat4 view;
uniform mat4 projection;
uniform vec3 playerPosition;
uniform vec3 speedStretch;
uniform mat4 playerMatrixInverse;
uniform vec2 shaderData;

out vec4 ourColor;
out vec2 TexCoord;
out vec3 Normal;
out vec3 FragPos;
flat out vec4 defaultDiffuseColor;
flat out vec4 defaultEmissiveColor;
flat out vec2 alphaAndAdd;

void main()
{
    mat4 instance = mat4(instanceColumn0, instanceColumn1, instanceColumn2, instanceColumn3);
    vec4 world = instance * vec4(position, 1.0);
    float depth = (playerMatrixInverse * world).z;
    gl_Position = projection * view * (world + vec4(speedStretch, 0.0) * depth);
    FragPos = world.xyz;
    Normal = mat3(instance) * normal;
    ourColor = color;
    TexCoord = texCoord * instanceUv.zw + instanceUv.xy + shaderData;
    defaultDiffuseColor = instanceDiffuseColor;
    defaultEmissiveColor = instanceEmissiveColor;
    alphaAndAdd = instanceAlpha.xy;
}
