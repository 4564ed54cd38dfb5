#pragma once
#include <string>

// GLSL 330 core texts of the programs the game carries inside itself. Everything
// drawn into the 3-D targets writes colour to output 0 and bloom to output 1;
// brightness is (2 x red + 3 x green + blue) / 6.
extern const char* const kModelVertexShader;
extern const char* const kFullBrightFragmentShader;
extern const char* const kHoldFragmentShader;
extern const char* const kStripVertexShader;
extern const char* const kStripFragmentShader;
extern const char* const kQuadVertexShader;
extern const char* const kCopyFragmentShader;
extern const char* const kBlurFragmentShader;
extern const char* const kCompositeFragmentShader;
extern const char* const kMotionBlurFragmentShader;
extern const char* const kFlatColorVertexShader;
extern const char* const kFlatColorFragmentShader;

// The number of levels the visualiser's waveform array holds.
constexpr int kVisualizationValueCount = 512;
// The visualiser's fragment text, its array sized when it is put together.
std::string VisualizerFragmentShader();
