/*
 * Builds GL programs from source texts or files, keeps what is needed to build them again, and
 * sets their uniforms. Init and InitFromFiles store the sources and hand over to CompileAndLink,
 * which leaves the id in m_ShaderProgram and caches the uniform locations. An id of 0 means there
 * is no program. ReleaseGpu drops the program but keeps texts and paths, from which Recreate
 * builds it anew. Building, binding and setting uniforms call GL directly and so need a thread
 * with a current context; the destructor passes its deletion to the renderer instead.
 */
#include "graphics/Shader.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <fstream>
#include <sstream>
#include <vector>

#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "graphics/GlCheck.h"
#include "platform/MathKit.h"
#include "platform/Paths.h"
#include "render/RenderEvent.h"

Shader::Shader() { Register(); }

// The program id travels inside the pointer value itself, so the event holds no reference to this
// object, which is gone once the destructor ends.
Shader::~Shader() {
    Unregister();
    if (m_ShaderProgram != 0) {
        if (Game* game = Game::Get())
            game->DoRendererEvent(RenderEvent_DeleteProgram,
                                  reinterpret_cast<void*>(static_cast<uintptr_t>(m_ShaderProgram)), false);
    }
}

// Unbinding comes first because GL only marks a program for deletion while it is in use. The id
// must go back to 0, since Recreate and Init both take any other value as already built.
// glDeleteProgram ignores 0, so a second release does no harm.
void Shader::ReleaseGpu() {
    glUseProgram(0);
    glDeleteProgram(m_ShaderProgram);
    m_ShaderProgram = 0;
}

void Shader::Recreate() {
    // A shader never built has nothing to rebuild; compiling its empty texts
    // would report an error from inside the registry pass.
    if (m_FragmentShaderPath.empty() && m_VertexShaderSource.empty() && m_FragmentShaderSource.empty()) return;
    // A program built since the release (a new render thread builds them all at
    // its start) is kept: building again would leak it.
    if (m_ShaderProgram != 0) return;
    // A stored fragment path marks a shader that came from files; these are read from disk again,
    // so a changed file takes effect here.
    if (!m_FragmentShaderPath.empty()) {
        // The copies keep the arguments apart from the members that the call assigns.
        std::string name = m_Name, vertexPath = m_VertexShaderPath, fragmentPath = m_FragmentShaderPath;
        InitFromFiles(name, vertexPath, fragmentPath);
    } else {
        std::string vertex = m_VertexShaderSource, fragment = m_FragmentShaderSource;
        // Init is virtual: a derived class such as SFMLModelShader looks up its own uniform
        // locations again here, as the old ones belonged to the deleted program.
        Init(m_Name, vertex.c_str(), fragment.c_str());
    }
}

// With a program already built only the name changes; the new texts are ignored until ReleaseGpu
// has set the id to 0. A null source is stored as an empty string.
void Shader::Init(const std::string& name, const char* vertexSource, const char* fragmentSource) {
    m_Name = name;
    if (m_ShaderProgram != 0) return;
    Logger::Get() << "shader::init: " << name << "\n";
    m_VertexShaderSource = vertexSource ? vertexSource : "";
    m_FragmentShaderSource = fragmentSource ? fragmentSource : "";
    CompileAndLink();
}

namespace {
// Returns false and leaves `out` untouched if the file cannot be opened. Binary mode hands the
// bytes over without line-end conversion.
bool ReadWholeFile(const std::string& gamePath, std::string& out) {
    std::ifstream file(platform::NativePath(gamePath), std::ios::binary);
    if (!file) return false;
    std::ostringstream text;
    text << file.rdbuf();
    out = text.str();
    return true;
}
}  // namespace

// The paths are stored before anything is read, so after a failed open Recreate can still try the
// files again. The stored sources are replaced only once both files have been read, so a vertex
// text is never paired with a fragment text from another load.
void Shader::InitFromFiles(const std::string& name, const std::string& vertexPath,
                           const std::string& fragmentPath) {
    m_Name = name;
    m_VertexShaderPath = vertexPath;
    m_FragmentShaderPath = fragmentPath;
    Game* game = Game::Get();
    std::string folder = game ? game->m_AssetFolder : std::string();
    std::string vertex, fragment;
    if (!ReadWholeFile(folder + vertexPath, vertex) || !ReadWholeFile(folder + fragmentPath, fragment)) {
        Logger::Get() << "ERROR: Shader::InitFromFiles() failed to open\n";
        return;
    }
    m_VertexShaderSource = vertex;
    m_FragmentShaderSource = fragment;
    CompileAndLink();
}

namespace {
// GL counts the terminating null in the length, and 0 means there is no log. The buffer has one
// zeroed byte more, so the text is terminated in any case: the log "abc" reports 4 and gets 5
// bytes.
std::string ShaderInfoLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return std::string();
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    glGetShaderInfoLog(shader, length, nullptr, buffer.data());
    return std::string(buffer.data());
}

// The same steps as ShaderInfoLog, but link messages belong to the program and need the
// glGetProgram calls.
std::string ProgramInfoLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return std::string();
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    glGetProgramInfoLog(program, length, nullptr, buffer.data());
    return std::string(buffer.data());
}

// The player sees the first line; the log and the debug channel get the details.
void ReportShaderError(const char* screenHeading, const char* logHeading, const std::string& name,
                       const std::string& infoLog) {
    // Inside a registry pass (a video-settings change recreating every shader)
    // the message's text cannot be built until the pass ends.
    GraphicsBase::RunOutsideRegistryPass([heading = std::string(screenHeading), name, infoLog] {
        // The lambda owns copies of its three strings, because it may run after this function has
        // returned and the caller's strings are gone.
        GetScreenChannel() << heading << name << infoLog;
    });
    Logger::Get() << logHeading << infoLog << "\n";
    GetDebugChannel() << logHeading << infoLog << "\n";
}
}  // namespace

// Compiles both stages, links them, then caches locations and assigns texture units. A compile
// error returns before m_ShaderProgram is touched; a link error resets it to 0. Each failing path
// deletes the GL objects made so far.
void Shader::CompileAndLink() {
    GLuint vertexShader = glCreateShader(GL_VERTEX_SHADER);
    const char* v = m_VertexShaderSource.c_str();
    GL_CHECK(glShaderSource( vertexShader, 1, &v, NULL ));
    GL_CHECK(glCompileShader( vertexShader ));
    GLint success = 0;
    GL_CHECK(glGetShaderiv(vertexShader, GL_COMPILE_STATUS, &success));
    if (!success) {
        // The log has to be read before the shader is deleted, as it goes with the object.
        ReportShaderError("vertex shader error: ", "vertex shader::init ERROR:\n", m_Name, ShaderInfoLog(vertexShader));
        glDeleteShader(vertexShader);
        return;
    }

    GLuint fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);
    const char* f = m_FragmentShaderSource.c_str();
    GL_CHECK(glShaderSource( fragmentShader, 1, &f, NULL));
    GL_CHECK(glCompileShader( fragmentShader ));
    success = 0;
    glGetShaderiv(fragmentShader, GL_COMPILE_STATUS, &success);
    if (!success) {
        std::string infoLog = ShaderInfoLog(fragmentShader);
        glDeleteShader(vertexShader);
        glDeleteShader(fragmentShader);
        ReportShaderError("fragment shader error: ", "fragment shader::init ERROR:\n", m_Name, infoLog);
        return;
    }

    m_ShaderProgram = glCreateProgram();
    Logger::Get() << "\tvertex shader: " << static_cast<unsigned int>(vertexShader)
                  << " fragment shader: " << static_cast<unsigned int>(fragmentShader)
                  << " shader program: " << static_cast<unsigned int>(m_ShaderProgram) << "\n";
    GL_CHECK(glAttachShader(m_ShaderProgram, vertexShader));
    GL_CHECK(glAttachShader(m_ShaderProgram, fragmentShader));
    GL_CHECK(glLinkProgram(m_ShaderProgram));
    // The shaders are still attached, so GL only marks them here and frees them together with the
    // program.
    GL_CHECK(glDeleteShader(vertexShader));
    GL_CHECK(glDeleteShader(fragmentShader));

    // A program that failed to link is unusable: report it like a compile error
    // and leave the shader without a program rather than bind a broken one.
    GLint linked = 0;
    glGetProgramiv(m_ShaderProgram, GL_LINK_STATUS, &linked);
    if (!linked) {
        ReportShaderError("shader link error: ", "shader link ERROR:\n", m_Name, ProgramInfoLog(m_ShaderProgram));
        glDeleteProgram(m_ShaderProgram);
        m_ShaderProgram = 0;
        return;
    }

    GLuint p = m_ShaderProgram;
    // One list serves different programs: a name that a program does not use gives -1, and setting
    // a uniform at -1 does nothing.
    m_ProjectionMatrixLocation = glGetUniformLocation(p, "projection");
    m_ViewMatrixLocation = glGetUniformLocation(p, "view");
    m_ModelMatrixLocation = glGetUniformLocation(p, "model");
    m_ViewPosLocation = glGetUniformLocation(p, "viewPos");
    m_HaveDiffuseTextureLocation = glGetUniformLocation(p, "haveDiffuseTexture");
    m_HaveSpecularTextureLocation = glGetUniformLocation(p, "haveSpecularTexture");
    m_HaveReflectiveTextureLocation = glGetUniformLocation(p, "haveReflectiveTexture");
    m_HaveNormalTextureLocation = glGetUniformLocation(p, "haveNormalTexture");
    m_HaveEmissiveTextureLocation = glGetUniformLocation(p, "haveEmissiveTexture");
    m_ReplaceColorEnabledLocation = glGetUniformLocation(p, "replaceColorEnabled");
    m_ReplaceColorLocation = glGetUniformLocation(p, "replaceColor");
    m_DefaultSpecularStrengthLocation = glGetUniformLocation(p, "defaultSpecularStrength");
    m_DefaultReflectiveStrengthLocation = glGetUniformLocation(p, "defaultReflectiveStrength");
    m_UVOffsetLocation = glGetUniformLocation(p, "uvOffset");
    m_UVScaleLocation = glGetUniformLocation(p, "uvScale");
    m_DiffuseTextureLocation = glGetUniformLocation(p, "diffuseTexture");
    m_SpecularTextureLocation = glGetUniformLocation(p, "specularTexture");
    m_NormalTextureLocation = glGetUniformLocation(p, "normalTexture");
    m_EmissiveTextureLocation = glGetUniformLocation(p, "emissiveTexture");
    m_ReflectiveTextureLocation = glGetUniformLocation(p, "reflectiveTexture");
    // Needed only for the unit assignment below, so it is not kept in a member.
    GLint cubemapLocation = glGetUniformLocation(p, "cubemapTexture");
    m_PlayerPositionLocation = glGetUniformLocation(p, "playerPosition");
    m_SpeedStretchLocation = glGetUniformLocation(p, "speedStretch");
    m_PlayerMatrixInverseLocation = glGetUniformLocation(p, "playerMatrixInverse");
    m_AlphaLocation = glGetUniformLocation(p, "alpha");
    m_EdgyDarknessLocation = glGetUniformLocation(p, "edgyDarkness");
    m_GammaLocation = glGetUniformLocation(p, "gamma");
    m_SaturationLocation = glGetUniformLocation(p, "saturation");
    m_ContrastLocation = glGetUniformLocation(p, "contrast");

    // glUniform writes to the program in use, so the new one must be bound while its samplers are
    // set.
    GL_CHECK(glUseProgram( m_ShaderProgram ));
    // A sampler uniform holds a texture unit number, and the program keeps it until it is linked
    // again, so once per build is enough. Drawing code must bind to the same units:
    // SFMLModel::Draw, for one, puts its texture on GL_TEXTURE0, the diffuse unit. The cube map
    // has unit 4 to itself because samplers of different types must not share a unit in a draw.
    GL_CHECK(glUniform1i( m_DiffuseTextureLocation, 0 ));
    GL_CHECK(glUniform1i( m_SpecularTextureLocation, 1 ));
    GL_CHECK(glUniform1i( m_NormalTextureLocation, 2 ));
    GL_CHECK(glUniform1i( m_EmissiveTextureLocation, 3 ));
    GL_CHECK(glUniform1i( cubemapLocation, 4 ));
    GL_CHECK(glUniform1i( m_ReflectiveTextureLocation, 5 ));
    GL_CHECK(glUseProgram( 0 ));
    Logger::Get() << "\tshader::init done\n";
}

bool Shader::Bind() {
    static std::atomic<int> s_Reports{0};
    // Takes away an error flag left by an earlier call, so that the check below reports on
    // glUseProgram.
    glGetError();
    glUseProgram( m_ShaderProgram );
    GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        ReportGlError(s_Reports, error, __FILE__, __LINE__, "glUseProgram( m_ShaderProgram );");
    // True says only that GL raised no error. Binding id 0 raises none either, so the result does
    // not tell whether the shader has a program.
    return error == GL_NO_ERROR;
}

void Shader::Unbind() { GL_CHECK(glUseProgram( 0 )); }

// The location comes from m_ShaderProgram but the value goes to the program in use, so Bind must
// come first; this holds for the other setters by name too. The name is looked up at each call,
// unlike the cached locations.
void Shader::SetFloat(const char* name, float value) {
    GLint location = glGetUniformLocation(m_ShaderProgram, name);
    GL_CHECK(glUniform1f( location, value ));
}

// `count` is the number of floats, and `values` must hold at least that many. The bare array name
// gives the location of element 0.
void Shader::SetFloatArray(const char* name, int count, const float* values) {
    GLint location = glGetUniformLocation(m_ShaderProgram, name);
    GL_CHECK(glUniform1fv( location, count, values ));
}

void Shader::SetInt(const char* name, int value) {
    GLint location = glGetUniformLocation(m_ShaderProgram, name);
    GL_CHECK(glUniform1i( location, value ));
}

void Shader::SetVec2(const char* name, glm::vec2 value) {
    GLint location = glGetUniformLocation(m_ShaderProgram, name);
    // The 1 counts vectors, not floats; GL reads the components that follow x in memory.
    GL_CHECK(glUniform2fv( location, 1, &value.x ));
}

void Shader::SetVec3(const char* name, const glm::vec3& value) {
    GLint location = glGetUniformLocation(m_ShaderProgram, name);
    GL_CHECK(glUniform3fv( location, 1, &value.x ));
}

void Shader::SetVec4(const char* name, const glm::vec4& value) {
    GLint location = glGetUniformLocation(m_ShaderProgram, name);
    GL_CHECK(glUniform4fv( location, 1, &value.x ));
}

// Binds the program itself and leaves none bound, so a caller must call Bind again before drawing
// or using the setters above.
void Shader::SetPlayerUniforms(const glm::vec3& viewPosition, const glm::vec3& playerPosition,
                               const glm::vec3& speedStretch, const glm::quat& playerRotation) {
    glUseProgram(m_ShaderProgram);
    glUniform3fv(m_ViewPosLocation, 1, &viewPosition.x);
    glUniform3fv(m_PlayerPositionLocation, 1, &playerPosition.x);
    glUniform3fv(m_SpeedStretchLocation, 1, &speedStretch.x);
    math::AxisAngleValue axisAngle = math::QuatToAxisAngle(playerRotation);
    // The matrix turns a point first and moves it afterwards, taking player space to world space.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), playerPosition);
    m = glm::rotate(m, axisAngle.angle, axisAngle.axis);
    // The inverse takes world points into player space: with an unrotated player at (5, 0, 0), the
    // world point (7, 0, 0) becomes (2, 0, 0).
    glm::mat4 inverse = glm::inverse(m);
    // GL_FALSE means no transposing, as glm already stores matrices by column like GL.
    glUniformMatrix4fv(m_PlayerMatrixInverseLocation, 1, GL_FALSE, glm::value_ptr(inverse));
    glUseProgram(0);
}
