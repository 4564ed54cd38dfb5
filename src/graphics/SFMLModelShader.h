#pragma once
#include "graphics/Shader.h"

// The 2-D pipeline's program, with the locations of its own uniforms cached at
// every Init.
class SFMLModelShader : public Shader {
public:
    SFMLModelShader();
    ~SFMLModelShader() override;

    void Init(const std::string& name, const char* vertexSource, const char* fragmentSource) override;

    GLint screenSizeLocation = -1;
    GLint transformLocation = -1;
    GLint useVertexColorLocation = -1;
    GLint textureSizeLocation = -1;
    GLint alphaLocation = -1;
    GLint doBloomLocation = -1;
    GLint horizontalScalingLocation = -1;
    GLint replaceColorEnabledLocation = -1;
    GLint replaceColorLocation = -1;
};

// Program texts of the built-in 2-D programs (GLSL 330 core).
extern const char* const kSFMLModelVertexShader;
extern const char* const kSFMLModelFragmentShader;
extern const char* const kSFMLFlatFragmentShader;
extern const char* const kSFMLOneColourVertexShader;
extern const char* const kSFMLOneColourFragmentShader;
extern const char* const kSFMLTintedFragmentShader;
extern const char* const kHealthBarVertexShader;
extern const char* const kHealthBarFragmentShader;
