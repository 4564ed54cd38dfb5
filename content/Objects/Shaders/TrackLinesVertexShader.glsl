#version 330 core
// The lane lines: the strip layout, stretched like every model. The inner
// lines are a tenth of a unit wide, under a pixel half a second ahead, so each
// edge is pushed out by three quarters of a pixel across the line: far lines
// stay unbroken, near ones barely change.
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
// The viewport in pixels; zero leaves the strip as built.
uniform vec2 viewportSize = vec2(0.0);

out vec2 TexCoord;
out float Frame;
out float Alpha;
out vec3 FragPos;

const float kEdgePushPixels = 0.75;

void main()
{
    vec4 world = model * vec4(position, 1.0);
    float depth = (playerMatrixInverse * world).z;
    gl_Position = projection * view * (world + vec4(speedStretch, 0.0) * depth);
    if (viewportSize.x > 0.0 && viewportSize.y > 0.0 && gl_Position.w > 0.0) {
        // The edge with u = 1 lies on the rig's +x side, the other on its -x
        // side; the rig's x axis is the first row of the inverse's rotation.
        vec3 across = vec3(playerMatrixInverse[0][0], playerMatrixInverse[1][0], playerMatrixInverse[2][0]);
        vec4 step = projection * view * vec4(across, 0.0);
        // The screen direction of that axis at this point, in pixels.
        vec2 onScreen = (step.xy * gl_Position.w - gl_Position.xy * step.w) * viewportSize;
        if (dot(onScreen, onScreen) > 1e-12) {
            float side = texCoord.x > 0.5 ? 1.0 : -1.0;
            vec2 push = normalize(onScreen) * (side * kEdgePushPixels * 2.0) / viewportSize;
            gl_Position.xy += push * gl_Position.w;
        }
    }
    FragPos = world.xyz;
    TexCoord = texCoord;
    Frame = frame;
    Alpha = alpha;
}
