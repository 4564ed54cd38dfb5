/*
 * Draws one rig as a slowly turning 3D preview inside a screen rectangle. It borrows the game's
 * shared ViewTransform: the matrices and eye position are copied first, replaced by a fixed camera
 * for the draw, then put back so later drawing sees the earlier view. The parts themselves go
 * through DrawRigParts with the model matrix set here.
 */
#include "story/DrawItemModel.h"

#include <GL/glew.h>

#include <cmath>

#include "core/Game.h"
#include "graphics/GlCheck.h"
#include "graphics/Shader.h"
#include "graphics/ViewTransform.h"
#include "platform/MathKit.h"
#include "render/RigAppearance.h"
#include "story/DrawRigParts.h"
#include "story/LoadoutDraw.h"

void DrawItemModel(const ScreenRect& viewport, const RigAppearance* model, const RigCustomization* colours) {
    Game* game = Game::Get();
    // Without GL (a test's game) there is nothing to draw into.
    if (!game || !model || !model->m_Parts || glUseProgram == nullptr) return;
    ViewTransform& view = game->m_ViewTransform;
    const math::Mat4 projection = view.m_ProjectionMatrix;
    const math::Mat4 viewMatrix = view.m_ViewMatrix;
    const math::Vec3 eyeBefore = view.m_EyePosition;

    GL_CHECK(glEnable(GL_DEPTH_TEST));
    // Drops the depth left by earlier drawing, which could otherwise hide the model.
    GL_CHECK(glClear(GL_DEPTH_BUFFER_BIT));
    SetViewportPerspective(*game, viewport.x, viewport.y, viewport.w, viewport.h, 50.0f);
    const math::Vec3 eye(12.0f, 5.0f, 0.0f);
    const math::Vec3 target(0.0f);
    // The camera's +z points away from what it looks at.
    const math::Quat look = math::LookRotation(eye - target, math::Vec3(0.0f, 1.0f, 0.0f));
    {
        std::lock_guard<std::mutex> viewLock(game->m_ViewMutex);
        // A view matrix is the inverse of the camera's own placement in the world.
        view.m_ViewMatrix = glm::inverse(math::ModelMatrix(eye, look, math::Vec3(1.0f)));
    }
    view.m_EyePosition = eye;
    for (Shader* shader : {game->m_StandardShader.get(), game->m_WaterShader.get(), game->m_ParticleShader.get()})
        if (shader) shader->SetPlayerUniforms(eye, target, math::Vec3(0.0f), math::IdentityQuat());

    constexpr float kTwoPi = 6.28318531f;
    const float seconds = static_cast<float>(LoadoutNowMs()) / 1000.0f;
    // At 25 s this is 1.25 turns, which fmod brings back to a quarter turn, about 1.57 radians.
    const float turn = std::fmod(seconds * kTwoPi / 20.0f, kTwoPi);
    const math::Quat spin = glm::angleAxis(turn, math::Vec3(0.0f, 1.0f, 0.0f));
    view.m_Rotation = spin;
    view.m_ModelMatrix = math::ModelMatrix(math::Vec3(0.0f), spin, math::Vec3(5.0f));
    DrawRigParts(*model, RigTint{}, 1.0f, 1.0f, 1.0f, colours);

    view.ResetModelMatrix();
    SetFullWindowViewport(*game);
    {
        std::lock_guard<std::mutex> viewLock(game->m_ViewMutex);
        // Put back after SetFullWindowViewport, so the saved projection is the one left in force.
        view.m_ProjectionMatrix = projection;
    }
    {
        std::lock_guard<std::mutex> viewLock(game->m_ViewMutex);
        view.m_ViewMatrix = viewMatrix;
    }
    view.m_EyePosition = eyeBefore;
}
