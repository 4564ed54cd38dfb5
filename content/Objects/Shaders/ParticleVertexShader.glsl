#version 330 core
// Instanced particles: the model layout at 0 to 3, one model matrix per instance
// at 4 to 7. A state's texture offset and scale move the picture.
layout (location = 0) in vec3 position;
layout (location = 1) in vec4 color;
layout (location = 2) in vec2 texCoord;
layout (location = 3) in vec3 normal;
layout (location = 4) in vec4 instanceColumn0;
layout (location = 5) in vec4 instanceColumn1;
layout (location = 6) in vec4 instanceColumn2;
layout (location = 7) in vec4 instanceColumn3;

uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;
uniform vec3 playerPosition;
uniform vec3 speedStretch;
uniform mat4 playerMatrixInverse;
uniform vec2 shaderData;
uniform vec2 uvOffset = vec2(0.0, 0.0);
uniform vec2 uvScale = vec2(1.0, 1.0);

out vec4 ourColor;
out vec2 TexCoord;
out vec3 Normal;
out vec3 FragPos;

void main()
{
    mat4 instance = mat4(instanceColumn0, instanceColumn1, instanceColumn2, instanceColumn3);
    vec4 world = model * instance * vec4(position, 1.0);
    float depth = (playerMatrixInverse * world).z;
    gl_Position = projection * view * (world + vec4(speedStretch, 0.0) * depth);
    FragPos = world.xyz;
    Normal = mat3(model * instance) * normal;
    ourColor = color;
    TexCoord = texCoord * uvScale + uvOffset + shaderData;
}
