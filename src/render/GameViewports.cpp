// Viewports, the target bar and the preview camera of the render thread.
#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>

#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "graphics/GlCheck.h"
#include "graphics/Shader.h"
#include "platform/MathKit.h"
#include "graphics/Bitmap.h"
#include "graphics/ViewTransform.h"
#include "render/RenderThread.h"
#include "song/Track.h"

void Game::SetSingleViewport() {
    // The GL viewport covers the whole window, while the layout width is derived from the height
    // alone: 1920 x 1080 gives a viewport 1920 wide but a layout width of 1728.
    GL_CHECK(glViewport(0, 0, m_windowWidth.load(std::memory_order_relaxed), m_windowHeight.load(std::memory_order_relaxed)));
    m_HalfWidthViewport.store(false, std::memory_order_relaxed);
    m_LayoutWidth.store(static_cast<int>(static_cast<float>(g_WindowHeight.load(std::memory_order_relaxed)) * 1.6f),
                        std::memory_order_relaxed);
}

void Game::SetPlayerViewport(int player) {
    if (RelaxedLoad(m_NumPlayers) == 1) {
        SetSingleViewport();
        return;
    }
    const int width = m_windowWidth.load(std::memory_order_relaxed);
    const int height = m_windowHeight.load(std::memory_order_relaxed);
    m_HalfWidthViewport.store(true, std::memory_order_relaxed);
    // Any player other than 0 gets the right half. Both halves use the truncated width: at 1921
    // pixels they span 0..959 and 960..1919, leaving the last column outside both.
    GL_CHECK(glViewport(player != 0 ? width / 2 : 0, 0, width / 2, height));
    m_LayoutWidth.store(g_WindowWidth.load(std::memory_order_relaxed) / 2, std::memory_order_relaxed);
}

void Game::BuildTargetBar(float span, float cylinder) {
    // The comparison is exact, so the vertices are rebuilt and uploaded again only when either
    // input differs from the last build.
    if (m_TargetBarBuilt && span == m_TargetBarSpan && cylinder == m_TargetBarCylinder) return;
    m_TargetBarBuilt = true;
    m_TargetBarSpan = span;
    m_TargetBarCylinder = cylinder;
    std::vector<Model::Data>& vertices = m_TargetBarModel.m_Data;
    vertices.resize(18);
    // Nine cross-sections make 18 vertices, a near and a far one each. Section 4 lies at lateral 0
    // and the ends at -5.332 and 5.332, while u runs from 0 to -1.
    for (int i = 0; i < 9; ++i) {
        const math::Vec3 bent = BendOntoCylinderBySpan(span, math::Vec2((static_cast<float>(i) - 4.0f) * 1.333f, 0.0f), cylinder);
        const float u = -static_cast<float>(i) * 0.125f;
        Model::Data& near = vertices[static_cast<size_t>(2 * i)];
        Model::Data& far = vertices[static_cast<size_t>(2 * i + 1)];
        near.position = math::Vec3(bent.x, -bent.y, -1.0f);
        near.uv = math::Vec2(u, 1.0f);
        far.position = math::Vec3(bent.x, -bent.y, 1.0f);
        far.uv = math::Vec2(u, 0.0f);
        near.color = far.color = math::Vec4(1.0f, 1.0f, 1.0f, 1.0f);
        near.normal = far.normal = math::Vec3(0.0f, 0.0f, 0.0f);
    }
    m_TargetBarModel.UpdateBuffer();
}

void Game::SetViewFromTarget(const glm::vec3& eye, const glm::vec3& target) {
    m_ViewTransform.m_EyePosition = eye;
    {
        // The lock keeps a reader that holds m_ViewMutex from seeing a half-written matrix. lookAt
        // needs an eye apart from the target and a view direction that is not vertical, or its
        // axes degenerate.
        std::lock_guard<std::mutex> viewLock(m_ViewMutex);
        m_ViewTransform.m_ViewMatrix = glm::lookAt(eye, target, glm::vec3(0.0f, 1.0f, 0.0f));
    }
    const glm::vec3 noStretch(0.0f);
    const glm::quat identity = math::IdentityQuat();
    for (Shader* shader : {m_StandardShader.get(), m_WaterShader.get(), m_ParticleShader.get()})
        if (shader) shader->SetPlayerUniforms(eye, target, noStretch, identity);
}
