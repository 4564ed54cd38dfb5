#version 330 core
// Lit models, the water surface and the skybox: the model vertex layout, with
// the speed stretch pushing each point along speedStretch by its depth in the
// player's frame.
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
uniform vec2 uvScale = vec2(1.0, 1.0);

out vec4 ourColor;
out vec2 TexCoord;
out vec3 Normal;
out vec3 FragPos;

void main()
{
    vec4 world = model * vec4(position, 1.0);
    float depth = (playerMatrixInverse * world).z;
    gl_Position = projection * view * (world + vec4(speedStretch, 0.0) * depth);
    FragPos = world.xyz;
    Normal = mat3(transpose(inverse(model))) * normal;
    ourColor = color;
    TexCoord = texCoord * uvScale;
}
