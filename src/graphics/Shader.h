#pragma once
#include <GL/glew.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <string>

#include "graphics/GraphicsBase.h"

// One GLSL program from a vertex and a fragment stage, given as built-in texts or
// as two files below the asset folder. Released and rebuilt with every other GPU
// object when the GL context goes away. All GL work runs on the render thread; the
// destructor may run anywhere (it hands a live program to the render thread).
class Shader : public GraphicsBase {
public:
    Shader();
    ~Shader() override;

    void ReleaseGpu() override;
    // Recreate: builds the program again from the files or the stored texts.
    void CreateGpu() override { Recreate(); }
    void Recreate();

    // Stores the name; compiles only when there is no program yet.
    virtual void Init(const std::string& name, const char* vertexSource, const char* fragmentSource);
    // Reads both files (asset folder + path) and compiles; a file that does not
    // open keeps the previous sources and program.
    virtual void InitFromFiles(const std::string& name, const std::string& vertexPath,
                               const std::string& fragmentPath);
    void CompileAndLink();

    // Makes the program current; true when that raised no GL error.
    bool Bind();
    static void Unbind();

    // Uniforms by name; the program must be current.
    void SetFloat(const char* name, float value);
    void SetFloatArray(const char* name, int count, const float* values);
    void SetInt(const char* name, int value);
    void SetVec2(const char* name, glm::vec2 value);
    void SetVec3(const char* name, const glm::vec3& value);
    void SetVec4(const char* name, const glm::vec4& value);

    void SetPlayerUniforms(const glm::vec3& viewPosition, const glm::vec3& playerPosition,
                           const glm::vec3& speedStretch, const glm::quat& playerRotation);

    std::string m_VertexShaderPath;
    std::string m_FragmentShaderPath;
    std::string m_VertexShaderSource;
    std::string m_FragmentShaderSource;
    std::string m_Name;
    GLuint m_ShaderProgram = 0;

    GLint m_ProjectionMatrixLocation = -1;
    GLint m_ViewMatrixLocation = -1;
    GLint m_ModelMatrixLocation = -1;
    GLint m_ViewPosLocation = -1;
    GLint m_HaveDiffuseTextureLocation = -1;
    GLint m_HaveSpecularTextureLocation = -1;
    GLint m_HaveReflectiveTextureLocation = -1;
    GLint m_HaveNormalTextureLocation = -1;
    GLint m_HaveEmissiveTextureLocation = -1;
    GLint m_ReplaceColorEnabledLocation = -1;
    GLint m_ReplaceColorLocation = -1;
    GLint m_DefaultSpecularStrengthLocation = -1;
    GLint m_DefaultReflectiveStrengthLocation = -1;
    GLint m_UVOffsetLocation = -1;
    GLint m_UVScaleLocation = -1;
    GLint m_DiffuseTextureLocation = -1;
    GLint m_SpecularTextureLocation = -1;
    GLint m_NormalTextureLocation = -1;
    GLint m_EmissiveTextureLocation = -1;
    GLint m_ReflectiveTextureLocation = -1;
    GLint m_PlayerPositionLocation = -1;
    GLint m_SpeedStretchLocation = -1;
    GLint m_PlayerMatrixInverseLocation = -1;
    GLint m_AlphaLocation = -1;
    GLint m_EdgyDarknessLocation = -1;
    GLint m_GammaLocation = -1;
    GLint m_SaturationLocation = -1;
    GLint m_ContrastLocation = -1;

protected:
    struct NoRegister {};
    // For subclasses, which register at the end of their own constructor.
    explicit Shader(NoRegister) {}
};
