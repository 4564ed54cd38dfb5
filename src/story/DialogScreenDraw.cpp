// The story screen's scene (render thread): the three monitors drawn into the
// terminal framebuffers, then the 3-D room or the flat view, the dialog box,
// the vignette and the two buttons.
#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

#include "core/Game.h"
#include "graphics/Draw2D.h"
#include "graphics/GlCheck.h"
#include "graphics/ViewTransform.h"
#include "render/ScreenStuff.h"
#include "story/DialogScreen.h"
#include "story/TerminalText.h"

namespace {

constexpr float kScenePi = 3.14159265f;
const ScreenRect kSideScreenPicture{0.85f, 0.25f, 0.667f, 0.667f};

// Clears whichever framebuffer is bound, so the target has to be bound first. Depth is cleared
// too, because the turning item is depth tested.
void ClearTarget() {
    GL_CHECK(glClearColor(0.0f, 0.0f, 0.0f, 0.0f));
    GL_CHECK(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
}

void Fill(Game& game, uint8_t grey, const ScreenRect& rect) {
    game.SetPackedColor(grey, grey, grey, 255);
    DrawFilledScreenRect(game, rect, 2);
}

// The scanlines, the rule under the title and the square frame of a monitor.
void DrawMonitorFrame(Game& game, const ScreenRect& scanlines) {
    game.m_ScreenStuff.m_ScanlinesBitmap.Draw(scanlines, 0.25f, 0, 3);
    Fill(game, 255, {0.081f, 0.207f, 1.438f, 0.004f});
    Fill(game, 255, {1.431f, 0.081f, 0.089f, 0.089f});
    // A black square inside the white one leaves a border 0.0035 wide on each side: (0.089 -
    // 0.082) / 2.
    Fill(game, 0, {1.4345f, 0.0845f, 0.082f, 0.082f});
    game.SetPackedColor(255, 255, 255, 255);
}

void DrawGrainVignetteTwice(Game& game) {
    if (!game.m_GrainVignetteBitmap) return;
    for (int i = 0; i < 2; ++i) game.m_GrainVignetteBitmap->Draw(kSideScreenPicture, 1.0f, 0, 2);
}

float SceneSeconds(Game& game) { return static_cast<float>(game.GetClockMilliseconds()) / 1000.0f; }

}  // namespace

void DialogScreen::Draw() {
    Game& game = *Game::Get();
    if (!m_HasLines || (m_IsProlog && !game.m_PlayProlog) || (!m_IsProlog && !game.m_PlayEpilog)) return;
    // One copy serves the whole frame, so a line that changes the scene midway cannot mix two
    // states in one picture.
    const Scene scene = CopyScene();
    if (!scene.showTerminal) m_RoomBackground.Draw({-0.1f, 0.0f, 1.8f, 1.0f}, 1.0f, 0, 2);
    if (scene.showBlackScreen) {
        game.SetPackedColor(0, 0, 0, 255);
        DrawFilledScreenRect(game, {0.0f, 0.0f, 1.0f, 1.0f}, 3);
        game.SetPackedColor(255, 255, 255, 255);
    }
    GL_CHECK(glEnable(GL_DEPTH_TEST));
    GL_CHECK(glDisable(GL_CULL_FACE));
    // The monitors come first because the view drawn after them shows their textures. This can
    // leave a terminal framebuffer bound, hence the bind that follows.
    DrawTerminalScreens(scene);
    game.m_ScreenStuff.BindFramebuffer();
    // Each frame covers a fifth of the remaining distance: toward a target of 0.4 the view goes to
    // 0.08, then 0.144. This evens out the steps in which Update moves the target.
    m_LookCurrent += (scene.lookTarget - m_LookCurrent) * 0.2f;
    if (scene.showTerminal)
        DrawRoom(scene, m_LookCurrent);
    else
        DrawFlatView();

    GL_CHECK(glDisable(GL_DEPTH_TEST));
    m_DialogBox.m_Text.m_OriginX = 0.175f;
    m_DialogBox.m_Text.m_OriginY = 0.74f;
    m_DialogBox.m_Text.m_WrapWidth = 1.25f;
    m_DialogBox.m_Text.m_BoxHeight = 0.26f;
    // The rectangle is what places the box, as DialogDisplay::Draw derives the text's position
    // from it. Here 0.74 + 0.26 = 1 rests the box on the window's bottom edge, away from the
    // default place its SetUp gives it.
    m_DialogBox.SetRect({0.175f, 0.74f, 1.25f, 0.26f}, kKeepScaleMode);
    m_DialogBox.Draw();
    if (game.m_VignetteBitmap) game.m_VignetteBitmap->Draw({0.0f, 0.0f, 1.0f, 1.0f}, 0.4f, 0, 3);
    m_ButtonLayout.Draw();
}

void DialogScreen::DrawTerminalScreens(const Scene& scene) {
    Game& game = *Game::Get();
    ScreenStuff& stuff = game.m_ScreenStuff;

    // The main monitor: the terminal messages, drawn again while one types
    // and for a few frames after the list or the targets changed.
    size_t messages = 0;
    {
        std::lock_guard<std::mutex> lock(game.m_TerminalTextMutex);
        messages = game.m_TerminalTexts.size();
    }
    if (messages != m_DrawnTerminalCount || stuff.m_TargetsMade != m_DrawnTerminalTargets) {
        m_DrawnTerminalCount = messages;
        m_DrawnTerminalTargets = stuff.m_TargetsMade;
        m_TerminalFramesLeft = 5;
    }
    // The messages are advanced inside this block, so it has to keep running while one is still
    // typing, even when the frame counter has reached 0.
    if (m_TerminalFramesLeft > 0 || !TerminalText::IsFrontFinished()) {
        if (m_TerminalFramesLeft > 0) --m_TerminalFramesLeft;
        stuff.BindTerminalFramebuffer(0);
        ClearTarget();
        game.UpdateTerminalTexts();
        stuff.m_ScanlinesBitmap.Draw({0.0f, 0.0f, 1.0f, 1.0f}, 0.25f, 0, 3);
    }

    // The chat and info monitors keep their pictures until what they show changes.
    if (scene.monitorChanges != m_DrawnMonitorChanges || stuff.m_TargetsMade != m_DrawnTargets) {
        m_DrawnMonitorChanges = scene.monitorChanges;
        m_DrawnTargets = stuff.m_TargetsMade;
        m_MonitorFramesLeft = 5;
    }
    // A turning item needs a new picture each frame, so the early return applies only without
    // models. Both ways out leave the depth test on for the room or flat view.
    if (m_MonitorFramesLeft == 0 && scene.itemModels.empty()) {
        GL_CHECK(glEnable(GL_DEPTH_TEST));
        return;
    }
    if (m_MonitorFramesLeft > 0) --m_MonitorFramesLeft;

    // The video chat.
    stuff.BindTerminalFramebuffer(1);
    ClearTarget();
    m_ChatTitle.Draw(0.083f, 0.083f, 1.0f);
    m_ChatName.Draw(0.083f, 0.25f, 1.0f);
    if (scene.chatPortrait) {
        scene.chatPortrait->Draw(kSideScreenPicture, 0.8f, 1, 2);
        DrawGrainVignetteTwice(game);
    }
    DrawMonitorFrame(game, {0.0f, 0.0f, 2.0f, 2.0f});

    // The info screen: a turning item, or a picture, and a progress bar.
    stuff.BindTerminalFramebuffer(2);
    ClearTarget();
    if (!scene.itemModels.empty()) {
        GL_CHECK(glEnable(GL_DEPTH_TEST));
        // The item is drawn with its own camera inside the monitor, so the game's matrices are
        // saved here and put back afterwards.
        const glm::mat4 projection = game.m_ViewTransform.m_ProjectionMatrix;
        const glm::mat4 view = game.m_ViewTransform.m_ViewMatrix;
        SetViewportPerspective(game, kSideScreenPicture.x, kSideScreenPicture.y, kSideScreenPicture.w,
                               kSideScreenPicture.h, 50.0f);
        const float d = scene.itemDistance;
        // The camera looks down at the origin from the side; at the default distance of 10 it
        // stands at (10, 4, 0).
        game.SetViewFromTarget(glm::vec3(d, 0.4f * d, 0.0f), glm::vec3(0.0f));
        // One full turn takes 20 seconds, so after 5 seconds the item has turned by a quarter.
        const float turn = SceneSeconds(game) * 2.0f * kScenePi / 20.0f;
        game.m_ViewTransform.SetModelMatrix(math::Vec3(0.0f), glm::angleAxis(turn, glm::vec3(0.0f, 1.0f, 0.0f)),
                                            math::Vec3(5.0f));
        const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        for (Model* model : scene.itemModels)
            if (model) model->Draw(0, scene.sanityPickup ? green : nullptr);
        game.m_ViewTransform.ResetModelMatrix();
        game.SetSingleViewport();
        {
            // The saved matrices go back last, after the viewport reset, so they hold whatever the
            // calls before them set. They are written under m_ViewMutex because the view is
            // shared.
            std::lock_guard<std::mutex> viewLock(game.m_ViewMutex);
            game.m_ViewTransform.m_ProjectionMatrix = projection;
        }
        {
            std::lock_guard<std::mutex> viewLock(game.m_ViewMutex);
            game.m_ViewTransform.m_ViewMatrix = view;
        }
        DrawGrainVignetteTwice(game);
    } else if (scene.itemImage) {
        scene.itemImage->Draw(kSideScreenPicture, 1.0f, 1, 2);
    }
    // The bar, the texts and the frame are flat and must not be hidden by the depth the item left
    // behind.
    GL_CHECK(glDisable(GL_DEPTH_TEST));
    if (scene.progress != -1) {
        Fill(game, 255, {0.35f, 0.45f, 0.9f, 0.1f});
        Fill(game, 0, {0.36f, 0.46f, 0.88f, 0.08f});
        game.SetPackedColor(0, 136, 255, 255);
        // The progress is a percentage of 0.86: at 50 the blue part is 0.43 wide, and at 100 it
        // leaves an even 0.01 black margin inside the white border.
        DrawFilledScreenRect(game, {0.37f, 0.47f, 0.86f * static_cast<float>(scene.progress) / 100.0f, 0.06f}, 2);
        game.SetPackedColor(255, 255, 255, 255);
    }
    m_ItemDescription.Draw(0.083f, 0.25f, 1.0f);
    m_InfoTitle.Draw(0.083f, 0.083f, 1.0f);
    DrawMonitorFrame(game, {0.0f, 0.0f, 2.0f, 2.0f});
    GL_CHECK(glEnable(GL_DEPTH_TEST));
}

void DialogScreen::DrawRoom(const Scene& scene, const glm::vec3& look) {
    Game& game = *Game::Get();
    glm::vec3 shake(0.0f);
    // Unsigned: no shake before the first one.
    const uint32_t elapsed = static_cast<uint32_t>(game.GetClockMilliseconds() - scene.shakeStart);
    if (scene.shakeStart != -1 && elapsed < 500u) {
        // k falls from 1 to 0 over half a second, fading the shake while it swings. At 250 ms k is
        // 0.5 and the offset is about (-0.014, -0.008).
        const float k = 1.0f - static_cast<float>(elapsed) / 500.0f;
        shake = glm::vec3(std::sin(20.0f * k) * k * 0.05f, std::sin(8.0f * k) * k * 0.02f, 0.0f);
    }
    // The room of the credits (49 degrees, from (0, 0.63967, 1.8) at (0, 0.3136,
    // 0)) with the look and the shake added, the monitors glowing, then the
    // grain and the vignette. A look that has settled back draws from the
    // room's kept picture.
    glm::vec3 offset = look + shake;
    // The smoothing only comes ever closer to zero, so an offset shorter than 0.00001 is snapped
    // to it; otherwise the view would take long to count as settled.
    if (glm::dot(offset, offset) < 1e-10f) offset = glm::vec3(0.0f);
    game.DrawTerminalRoom(false, offset, true);
}

void DialogScreen::DrawFlatView() {
    Game& game = *Game::Get();
    ScreenStuff& stuff = game.m_ScreenStuff;
    const int W = game.m_windowWidth.load(std::memory_order_relaxed);
    const int H = game.m_windowHeight.load(std::memory_order_relaxed);
    // The orthographic view is one unit high and as wide as the window's aspect ratio. At 1920 by
    // 1080, a is about 0.988 and the width 1.8 * a = 1.778. A window of zero height falls back to
    // 1 rather than dividing by it.
    const float a = H > 0 ? (static_cast<float>(W) / static_cast<float>(H)) / 1.8f : 1.0f;
    {
        std::lock_guard<std::mutex> viewLock(game.m_ViewMutex);
        game.m_ViewTransform.m_ProjectionMatrix = glm::ortho(-0.9f * a, 0.9f * a, -0.5f, 0.5f, 0.05f, 4000.0f);
    }
    GL_CHECK(glViewport(0, 0, W, H));
    game.SetViewFromTarget(glm::vec3(0.0f, 0.0f, 30.0f), glm::vec3(0.0f));
    game.m_ViewTransform.ResetModelMatrix();
    for (int i = 0; i < 3; ++i) {
        // The index pairs each mesh loaded in SetUp with its framebuffer: 0 is the main monitor, 1
        // the chat and 2 the info screen. Changing either order would swap the pictures.
        const int texture = static_cast<int>(stuff.m_TerminalTexture[i]);
        m_FlatScreens[i].Draw(texture, nullptr, 0, 0, 1.0f, texture);
    }
    game.SetSingleViewport();
}
