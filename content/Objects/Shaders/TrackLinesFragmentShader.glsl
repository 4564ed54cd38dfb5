#version 330 core
// The lane lines: shown within the strip's time window, at full strength from
// the rig out to revealStart, fading to nothing at revealStop, and cut off
// under the water.
in vec2 TexCoord;
in float Frame;
in float Alpha;
in vec3 FragPos;

layout (location = 0) out vec4 FragColor;
layout (location = 1) out vec4 BrightColor;

uniform sampler2D diffuseTexture;
uniform float hyperEndFrame;
uniform float songtimeFrames;
uniform float suddenFrames;
uniform float allalpha = 1.0;
uniform bool doReveal = false;
uniform float revealStart = 0.0;
uniform float revealStop = 0.0;
uniform bool useColor = false;
uniform vec4 color;
uniform bool useReplaceColor = false;
uniform vec4 replaceColor;
uniform bool hasWaterLevel = false;
uniform float waterLevel = 0.0;

void main()
{
    BrightColor = vec4(0.0, 0.0, 0.0, 1.0);
    if (!(hyperEndFrame <= Frame && Frame < songtimeFrames + suddenFrames && Frame > songtimeFrames - 44100.0)
        || (hasWaterLevel && FragPos.y < waterLevel)) {
        FragColor = vec4(0.0);
        return;
    }
    float reveal = 1.0;
    if (doReveal) {
        // A window without length cuts off sharply at its stop.
        float span = revealStop - revealStart;
        reveal = span > 0.0 ? 1.0 - clamp((Frame - revealStart) / span, 0.0, 1.0) : (Frame > revealStop ? 0.0 : 1.0);
    }
    FragColor = useColor ? color : texture(diffuseTexture, TexCoord);
    if (useReplaceColor) {
        float b = (FragColor.r + FragColor.r + FragColor.b + FragColor.g + FragColor.g + FragColor.g) / 6.0;
        FragColor.rgb = mix(FragColor.rgb, replaceColor.rgb, b);
    }
    FragColor.a *= Alpha * allalpha * reveal;
    BrightColor = vec4(FragColor.rgb * FragColor.a * 0.5, 1.0);
}
