#version 330 core
// The lane lines: the strip layout, stretched like every model.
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
out vec3 FragPos;

void main()
{
    vec4 world = model * vec4(position, 1.0);
    float depth = (playerMatrixInverse * world).z;
    gl_Position = projection * view * (world + vec4(speedStretch, 0.0) * depth);
    FragPos = world.xyz;
    TexCoord = texCoord;
    Frame = frame;
    Alpha = alpha;
}
