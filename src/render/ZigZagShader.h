#pragma once

// Program texts of the "zig zag shader": ribbons along the track whose vertices
// carry their song time, shown only inside the visible window of song time.
extern const char* const kZigZagVertexShader;
extern const char* const kZigZagFragmentShader;
