#include "render/NewParticle.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <set>

#include "core/Game.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "graphics/GlCheck.h"
#include "graphics/Shader.h"
#include "platform/Random.h"
#include "render/ParticleKinds.h"
#include "render/ParticleModel.h"

namespace {

// A uniform number in [0, 1] from the spawning thread's own generator.
float Random01() { return static_cast<float>(platform::Rand()) / static_cast<float>(platform::kRandMax); }

float RandomRange(float low, float high) { return low + Random01() * (high - low); }

math::Vec3 RandomInBox(const math::Vec3& low, const math::Vec3& high) {
    math::Vec3 v;
    for (int i = 0; i < 3; ++i) v[i] = RandomRange(low[i], high[i]);
    return v;
}

// Each name the table lacks, and each looping kind without a duration, is
// logged once.
std::mutex g_ReportedMutex;
std::set<std::string> g_ReportedNames;

void ReportOnce(const std::string& key, const std::string& line) {
    std::lock_guard<std::mutex> lock(g_ReportedMutex);
    if (g_ReportedNames.insert(key).second) Logger::Get() << line << "\n";
}

// Unchecked: the particle draw checks for errors once, after its last call.
void BindParticleTexture(GLenum unit, GLuint name, GLint flagLocation) {
    glActiveTexture(unit);
    glBindTexture(GL_TEXTURE_2D, name);
    if (name != 0) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    glUniform1i(flagLocation, name != 0 ? 1 : 0);
}

// The particle program's own value, looked up once per program rather than by
// name at every draw.
GLint ParticleShaderDataLocation(const Shader& shader) {
    thread_local const Shader* cachedShader = nullptr;
    thread_local GLuint cachedProgram = 0;
    thread_local GLint location = -1;
    if (cachedShader != &shader || cachedProgram != shader.m_ShaderProgram) {
        cachedShader = &shader;
        cachedProgram = shader.m_ShaderProgram;
        location = glGetUniformLocation(cachedProgram, "shaderData");
    }
    return location;
}

// One instance as the particle program reads it (attributes 4 to 11). The
// particle's pose is folded into the instance matrix here, once per instance:
// done per vertex it would cost llvmpipe four more attributes and a matrix
// product for each of the mesh's vertices.
struct ParticleInstanceData {
    math::Mat4 instance;  // pose x instance matrix
    math::Vec4 diffuseColor;
    math::Vec4 emissiveColor;
    math::Vec4 alpha;  // x: alpha, y: added alpha
    math::Vec4 uv;     // xy: offset, zw: scale
};
static_assert(sizeof(ParticleInstanceData) == ParticleModel::kInstanceStride);

// What one instanced call shares, and its instances' range in the pass's list;
// a draw that differs in any of it starts the next call.
struct ParticleBatch {
    ParticleModel* model = nullptr;
    Shader* shader = nullptr;
    GLuint program = 0;
    GLuint diffuse = 0, normal = 0, emissive = 0;
    bool depthMask = true, depthTest = true;
    math::Mat4 projection{1.0f}, view{1.0f};
    math::Vec2 shaderData{0.0f};
    size_t first = 0, count = 0;

    bool Joins(const ParticleModel* m, const Shader& s, GLuint d, GLuint n, GLuint e, bool mask, bool test,
               const math::Mat4& p, const math::Mat4& v) const {
        return model == m && shader == &s && program == s.m_ShaderProgram && diffuse == d && normal == n &&
               emissive == e && depthMask == mask && depthTest == test && shaderData == m->m_UVOffset &&
               projection == p && view == v;
    }
};

// The calls queued since the last flush, in order. They hold copies only, so
// a pass can draw them after it lets go of the particle lock.
struct ParticleQueue {
    bool open = false;
    std::vector<ParticleBatch> batches;
    std::vector<ParticleInstanceData> instances;

    bool Uses(const ParticleModel* model) const {
        return std::any_of(batches.begin(), batches.end(), [model](const ParticleBatch& b) { return b.model == model; });
    }
};

thread_local ParticleQueue t_ParticleQueue;

void DrawParticleBatch(const ParticleBatch& batch, const ParticleInstanceData* instances) {
    ParticleModel* model = batch.model;
    Shader& shader = *batch.shader;
    if (!batch.depthMask) GL_CHECK(glDepthMask(GL_FALSE));
    if (batch.depthTest) GL_CHECK(glEnable(GL_DEPTH_TEST));
    else GL_CHECK(glDisable(GL_DEPTH_TEST));
    // An error is looked for once per call (one left by an earlier call cleared
    // first). The program and vertex array are unbound after each call: left
    // bound, the next call's uniform and buffer changes cost llvmpipe more than
    // the binds save.
    static std::atomic<int> s_DrawErrorReports{0};
    glGetError();
    glUseProgram(batch.program);
    glUniformMatrix4fv(shader.m_ProjectionMatrixLocation, 1, GL_FALSE, &batch.projection[0][0]);
    glUniformMatrix4fv(shader.m_ViewMatrixLocation, 1, GL_FALSE, &batch.view[0][0]);
    BindParticleTexture(GL_TEXTURE0, batch.diffuse, shader.m_HaveDiffuseTextureLocation);
    BindParticleTexture(GL_TEXTURE2, batch.normal, shader.m_HaveNormalTextureLocation);
    BindParticleTexture(GL_TEXTURE3, batch.emissive, shader.m_HaveEmissiveTextureLocation);
    glUniform2fv(ParticleShaderDataLocation(shader), 1, &batch.shaderData.x);
    glBindVertexArray(static_cast<GLuint>(model->m_VAO));
    glBindBuffer(GL_ARRAY_BUFFER, model->m_ShaderDataVBO);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.count * sizeof(ParticleInstanceData)), instances,
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDrawArraysInstanced(static_cast<GLenum>(model->m_DrawType), 0, static_cast<GLsizei>(model->m_Data.size()),
                          static_cast<GLsizei>(batch.count));
    glBindVertexArray(0);
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        ReportGlError(s_DrawErrorReports, error, __FILE__, __LINE__, "FlushParticleBatch (instanced particle draw)");
    if (!batch.depthTest) GL_CHECK(glEnable(GL_DEPTH_TEST));
    if (!batch.depthMask) GL_CHECK(glDepthMask(GL_TRUE));
}

}  // namespace

// ---- NewParticleModel ----

NewParticleModel::NewParticleModel(const ParticleModelInfo* info, NewParticle* owner) : m_Info(info), m_Owner(owner) {
    const size_t count = static_cast<size_t>(std::max(info->m_Count, 0));
    m_Instances.resize(count);
    m_InstanceMatrices.assign(count, math::Mat4(1.0f));
    if (info->m_States.empty()) return;
    const ParticleState& first = info->m_States.front();
    for (ParticleInstance& instance : m_Instances) {
        instance.m_Velocity = RandomInBox(first.m_VelocityLow, first.m_VelocityHigh);
        if (first.m_HasPositionRange) instance.m_Position = RandomInBox(first.m_PositionLow, first.m_PositionHigh);
        instance.m_Acceleration = first.m_Acceleration;
        instance.m_HasRotationSpeed = first.m_HasRotationSpeed;
        instance.m_RotationSpeed = first.m_RotationSpeed;
    }
}

void NewParticleModel::Update(float t, float dt) {
    const std::vector<ParticleState>& states = m_Info->m_States;
    const int n = static_cast<int>(states.size());
    const bool loops = m_Owner && m_Owner->m_Loop;
    const ParticleInfo* kind = m_Owner ? m_Owner->m_Info : nullptr;
    if (loops && kind) {
        // fmod by 0 is not a number: a loop without a length does not wrap.
        if (kind->m_Duration > 0.0f)
            t = std::fmod(t, kind->m_Duration);
        else
            ReportOnce("duration:" + kind->m_Name,
                       "particle " + kind->m_Name + " loops with duration " + std::to_string(kind->m_Duration) +
                           ": not wrapped");
    }
    const int old = m_StateIndex;
    if (m_StateIndex == -1) m_StateIndex = 0;
    int& i = m_StateIndex;
    if (n > 0) {
        if (!loops && i >= n - 2) {
            // Holds on the last segment (or the only state).
        } else if (t > states[static_cast<size_t>(i)].m_Time + states[static_cast<size_t>(i)].m_SegmentLength) {
            ++i;
            if (loops && i >= n) i = 0;
        } else if (loops && t < states[static_cast<size_t>(i)].m_Time) {
            i = 0;
        }
    }
    if (i + 1 < n) {
        const ParticleState& a = states[static_cast<size_t>(i)];
        const ParticleState& b = states[static_cast<size_t>(i + 1)];
        const float length = b.m_Time - a.m_Time;
        // Two states at one time: the later one holds at once.
        const float f = length == 0.0f ? 1.0f : std::clamp((t - a.m_Time) / length, 0.0f, 1.0f);
        m_Alpha = a.m_Alpha + (b.m_Alpha - a.m_Alpha) * f;
        m_AlphaAdd = a.m_AlphaAdd + (b.m_AlphaAdd - a.m_AlphaAdd) * f;
        m_UniformScale = a.m_UniformScale + (b.m_UniformScale - a.m_UniformScale) * f;
    }
    if (i != old && i < n) {
        const ParticleState& s = states[static_cast<size_t>(i)];
        m_UvOffset = s.m_UvOffset;
        m_UvScale = s.m_UvScale;
        if (s.m_HasUvRandomOffset) {
            m_UvOffset.x += RandomRange(s.m_UvRandomOffset[0], s.m_UvRandomOffset[1]);
            m_UvOffset.y += RandomRange(s.m_UvRandomOffset[2], s.m_UvRandomOffset[3]);
        }
    }
    const bool faceForward = m_Info->m_FaceForward;
    for (size_t k = 0; k < m_Instances.size(); ++k) {
        ParticleInstance& instance = m_Instances[k];
        instance.m_Velocity *= 1.0f + instance.m_Acceleration * dt;
        const math::Vec3 d = instance.m_Velocity * dt;
        instance.m_Position += d;
        math::Mat4 matrix = glm::translate(math::Mat4(1.0f), instance.m_Position);
        if (m_UniformScale != 1.0f) matrix = glm::scale(matrix, math::Vec3(m_UniformScale));
        // An instance that did not move has no direction to face: it keeps the
        // turn it had.
        if (faceForward) {
            if (glm::dot(d, d) > 1e-12f) {
                math::Vec3 up(0.0f, 1.0f, 0.0f);
                if (std::fabs(glm::dot(glm::normalize(d), up)) > 0.9999f) up = math::Vec3(0.0f, 0.0f, 1.0f);
                matrix = matrix * glm::inverse(glm::lookAt(d, math::Vec3(0.0f), up));
            } else {
                matrix[0] = m_InstanceMatrices[k][0];
                matrix[1] = m_InstanceMatrices[k][1];
                matrix[2] = m_InstanceMatrices[k][2];
            }
        }
        if (instance.m_HasRotationSpeed && instance.m_RotationSpeed.y != 0.0f)
            matrix = glm::rotate(matrix, t * 6.2831855f * instance.m_RotationSpeed.y, math::Vec3(0.0f, 1.0f, 0.0f));
        m_InstanceMatrices[k] = matrix;
    }
}

bool NewParticleModel::Draw(float t, NewParticle& particle, float flash) {
    Game* game = Game::Get();
    ParticleModel* model = m_Info->m_Model.get();
    if (!game || !model || !game->m_ParticleShader) return false;
    Shader& shader = *game->m_ParticleShader;
    ParticleQueue& queue = t_ParticleQueue;
    // An animated mesh uploads this particle's frame into the shared vertex
    // buffer: what is queued of it draws first, with its own frame.
    if (!model->m_FrameKeys.empty() && queue.Uses(model)) FlushParticleBatch();
    model->SetAnimationTime(t, true);
    if (model->m_Data.empty() || m_Instances.empty()) return false;
    if (model->m_VAO == -1) {
        Logger::Get() << "NewParticleModel::Draw() calling InitGl() on " << model->m_SourcePath << "\n";
        model->InitGl();
        if (model->m_VAO == -1) return false;
    }
    const GLuint diffuse = model->GetDiffuseTextureHandle();
    const GLuint normal = model->GetNormalTextureHandle();
    const GLuint emissive = model->GetEmissiveTextureHandle();
    const ViewTransform& view = game->m_ViewTransform;
    const ParticleInfo& kind = *particle.m_Info;
    if (queue.batches.empty() || !queue.batches.back().Joins(model, shader, diffuse, normal, emissive, kind.m_DepthMask,
                                                             kind.m_DepthTest, view.m_ProjectionMatrix,
                                                             view.m_ViewMatrix)) {
        ParticleBatch& batch = queue.batches.emplace_back();
        batch.model = model;
        batch.shader = &shader;
        batch.program = shader.m_ShaderProgram;
        batch.diffuse = diffuse;
        batch.normal = normal;
        batch.emissive = emissive;
        batch.depthMask = kind.m_DepthMask;
        batch.depthTest = kind.m_DepthTest;
        batch.projection = view.m_ProjectionMatrix;
        batch.view = view.m_ViewMatrix;
        batch.shaderData = model->m_UVOffset;
        batch.first = queue.instances.size();
    }
    ParticleInstanceData data;
    const math::Mat4& pose = view.m_ModelMatrix;
    data.diffuseColor = m_Info->m_DefaultDiffuseColor;
    const float* emissiveColor = particle.m_OverrideDefaultEmissiveColor ? particle.m_DefaultEmissiveColor
                                                                         : &m_Info->m_DefaultEmissiveColor.x;
    data.emissiveColor = math::Vec4(emissiveColor[0], emissiveColor[1], emissiveColor[2], emissiveColor[3]);
    data.alpha = math::Vec4(particle.m_Alpha * m_Alpha * flash, m_AlphaAdd, 0.0f, 0.0f);
    data.uv = math::Vec4(m_UvOffset.x, m_UvOffset.y, m_UvScale.x, m_UvScale.y);
    for (const math::Mat4& matrix : m_InstanceMatrices) {
        data.instance = pose * matrix;
        queue.instances.push_back(data);
    }
    queue.batches.back().count += m_InstanceMatrices.size();
    return true;
}

void BeginParticleBatch() { t_ParticleQueue.open = true; }

void EndParticleBatch() {
    FlushParticleBatch();
    t_ParticleQueue.open = false;
}

void FlushParticleBatch() {
    ParticleQueue& queue = t_ParticleQueue;
    if (glUseProgram != nullptr)
        for (const ParticleBatch& batch : queue.batches)
            if (batch.count > 0) DrawParticleBatch(batch, queue.instances.data() + batch.first);
    queue.batches.clear();
    queue.instances.clear();
}

// ---- NewParticle ----

NewParticle::NewParticle(const std::string& kind, bool loop, std::shared_ptr<Transform> follow,
                         const Transform& start, const Transform& motion)
    : m_Kind(kind), m_Loop(loop), m_StartTransform(start), m_MotionTransform(motion) {
    m_Follow = std::move(follow);
    m_Lifetime = 9999999.0f;
    m_SpawnMs = m_StartMs;
    CreateModels();
}

NewParticle::NewParticle(const std::string& kind, bool loop, const Transform& pose, const Transform& motion)
    : NewParticle(kind, loop, std::make_shared<Transform>(pose), Transform{}, motion) {}

void NewParticle::CreateModels() {
    m_Info = FindParticleInfo(m_Kind);
    if (!m_Info) {
        ReportOnce("name:" + m_Kind, "no particle kind named " + m_Kind);
        return;
    }
    m_InWorld = m_Info->m_InWorld;
    for (const auto& entry : m_Info->m_Models) m_Models.push_back(std::make_unique<NewParticleModel>(entry.get(), this));
}

void NewParticle::Draw(int64_t nowMs, float step) {
    Game* game = Game::Get();
    // The developer's test crash, asked for on the main thread, happens here on
    // the render thread so that its crash report is exercised.
    if (game && game->m_RequestedCrashMarker.load(std::memory_order_relaxed) == 57005) game->ExecuteRequestedCrash();
    if (!m_Info) {
        // Nothing to draw: gone at the end of this pass.
        m_Done.store(true);
        return;
    }
    float age = static_cast<float>(nowMs - m_SpawnMs) / 1000.0f;
    if (m_Info->m_FollowBeats) age = SecondsToBeats(age);
    const float flash = game && RelaxedLoad(game->m_LessFlashing) && m_Info->m_ReduceFlashing ? 0.5f : 1.0f;
    if (!m_Loop && age > m_Info->m_Duration) m_Done.store(true);

    Transform followed;
    if (const std::shared_ptr<Transform> pose = m_Follow) followed = *pose;
    math::Vec3 position = followed.position + math::Rotate(followed.rotation, m_StartTransform.position);
    const math::Quat rotation = followed.rotation * m_StartTransform.rotation;
    const math::Vec3 scale = followed.scale * m_StartTransform.scale;
    position += math::Rotate(rotation, m_MotionTransform.position) * age;
    if (game) {
        position = game->m_ViewTransform.ApplySpeedStretch(position);
        game->m_ViewTransform.SetModelMatrix(position, rotation, scale);
    }
    bool queued = false;
    for (auto& model : m_Models) {
        model->Update(age, step);
        if (game && model->Draw(age, *this, flash)) queued = true;
    }
    if (game && !queued && glUseProgram != nullptr) {
        // Drawing nothing still leaves the depth state a draw would leave.
        if (!m_Info->m_DepthMask) GL_CHECK(glDepthMask(GL_FALSE));
        if (m_Info->m_DepthTest) GL_CHECK(glEnable(GL_DEPTH_TEST));
        else GL_CHECK(glDisable(GL_DEPTH_TEST));
        if (!m_Info->m_DepthTest) GL_CHECK(glEnable(GL_DEPTH_TEST));
        if (!m_Info->m_DepthMask) GL_CHECK(glDepthMask(GL_TRUE));
    }
    if (!t_ParticleQueue.open) FlushParticleBatch();
}

void NewParticle::SetColor(float r, float g, float b, float a) {
    m_OverrideDefaultEmissiveColor = true;
    m_DefaultEmissiveColor[0] = r;
    m_DefaultEmissiveColor[1] = g;
    m_DefaultEmissiveColor[2] = b;
    m_DefaultEmissiveColor[3] = a;
}
