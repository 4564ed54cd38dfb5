/*
 * Runs one entry of the terminal list, which is either a typed line, a turning model or a picture.
 * Draw picks the branch: a line is handed to its teletype text at the entry's position, while a
 * model or picture is drawn at full size as GetFade reports a height that grows with the entry's
 * age. Both paths end by storing m_Done once the typing or the growth is complete. Ages come from
 * the Game's clock, sampled at construction and again at each query.
 */
#include "story/TerminalText.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/Game.h"
#include "graphics/Bitmap.h"
#include "graphics/GlCheck.h"
#include "graphics/ViewTransform.h"
#include "render/RigAppearance.h"
#include "story/DrawRigParts.h"

namespace {

// Without a Game the clock stands at 0.
int32_t TerminalNowMs() {
    Game* game = Game::Get();
    return game ? game->GetClockMilliseconds() : 0;
}

constexpr float kTerminalPi = 3.14159265f;

}  // namespace

TerminalText::TerminalText() : m_Created(TerminalNowMs()) {
    m_Teletype.AddSound("DigitalText1");
    m_Teletype.AddSound("DigitalText2");
}

// Delegating first records the creation time and adds both typing sounds before Start. SetSpeed
// follows Start, the order the teletype text asks for, and -1 picks its default speed.
TerminalText::TerminalText(const std::string& text, FontInfo* font, float size) : TerminalText() {
    m_String = text;
    m_Teletype.m_Font = font;
    m_Teletype.m_Size = size;
    m_Teletype.m_ScreenMode = 1;
    m_Teletype.Start(text);
    m_Teletype.SetSpeed(-1);
}

TerminalText::~TerminalText() = default;

// Integer division drops the part of a tenth: 250 ms gives 2 tenths and a height of 0.08. The max
// keeps a clock reading earlier than m_Created from making the height negative.
float TerminalText::GetFade() const {
    if (IsTextMessage()) return 0.04f;
    // Whole tenths of a second since it came: 0.4 after one second.
    const int32_t tenths = std::max(0, (TerminalNowMs() - m_Created) / 100);
    // Ten tenths make the whole 0.4 (ten times 0.04 falls short of it in floats).
    return tenths >= 10 ? 0.4f : static_cast<float>(tenths) * 0.04f;
}

void TerminalText::Draw() {
    if (IsTextMessage()) {
        // The list can move the entry between frames, so the position is copied before every
        // update.
        m_Teletype.m_OriginX = m_X;
        m_Teletype.m_OriginY = m_Y;
        // A line without text finishes at its first update, so a story that
        // waits for it goes on.
        m_Teletype.Update();
        if (m_Teletype.IsFinished()) m_Done.store(true, std::memory_order_relaxed);
        return;
    }
    // Sampled before drawing, so m_Done is only set after a pass that began at full height. The
    // store lies outside the GL check and is reached without GL too.
    const bool grown = GetFade() >= 0.4f;
    // Without GL (a test's game) there is nothing to draw into.
    if (glUseProgram != nullptr) {
        if (m_Model)
            DrawModel();
        else
            DrawImage();
    }
    if (grown) m_Done.store(true, std::memory_order_relaxed);
}

void TerminalText::DrawModel() {
    Game& game = *Game::Get();
    GL_CHECK(glEnable(GL_DEPTH_TEST));
    GL_CHECK(glEnable(GL_CULL_FACE));
    // The model needs its own camera. Both matrices are kept here and put back below, or whatever
    // is drawn next would inherit this view.
    const glm::mat4 projection = game.m_ViewTransform.m_ProjectionMatrix;
    const glm::mat4 view = game.m_ViewTransform.m_ViewMatrix;
    SetViewportPerspective(game, 0.0f, m_Y, 0.4f, 0.4f, 50.0f);
    game.SetViewFromTarget(glm::vec3(10.0f, 4.0f, 0.0f), glm::vec3(0.0f));
    const float seconds = static_cast<float>(TerminalNowMs()) / 1000.0f;
    // One full turn takes 20 seconds: at 5 seconds the angle is 5 * 2 * pi / 20, a quarter turn.
    game.m_ViewTransform.SetModelMatrix(math::Vec3(0.0f, -2.5f, 0.0f),
                                        glm::angleAxis(seconds * 2.0f * kTerminalPi / 20.0f, glm::vec3(0.0f, 1.0f, 0.0f)),
                                        math::Vec3(5.0f));
    DrawRigParts(*m_Model, RigTint{}, 1.0f, 1.0f, 1.0f, game.PlayerSlotEntry(0));
    game.m_ViewTransform.ResetModelMatrix();
    game.SetSingleViewport();
    {
        std::lock_guard<std::mutex> viewLock(game.m_ViewMutex);
        game.m_ViewTransform.m_ProjectionMatrix = projection;
    }
    {
        std::lock_guard<std::mutex> viewLock(game.m_ViewMutex);
        game.m_ViewTransform.m_ViewMatrix = view;
    }
    GL_CHECK(glDisable(GL_CULL_FACE));
}

// The rectangle is in pixels, taken from fractions of the window: in a 1000 by 500 window the
// picture is 400 by 200, and m_Y = 0.5 puts its top at 250.
void TerminalText::DrawImage() {
    if (!m_Image) return;
    Game& game = *Game::Get();
    const float W = static_cast<float>(game.m_windowWidth.load(std::memory_order_relaxed));
    const float H = static_cast<float>(game.m_windowHeight.load(std::memory_order_relaxed));
    m_Image->Draw(ScreenRect{0.0f, m_Y * H, 0.4f * W, 0.4f * H}, 1.0f, 0, 0);
}

// No Game counts as finished, just like an empty list. The lock is held across both the empty test
// and the read of the first entry.
bool TerminalText::IsFrontFinished() {
    Game* game = Game::Get();
    if (!game) return true;
    std::lock_guard<std::mutex> lock(game->m_TerminalTextMutex);
    return game->m_TerminalTexts.empty() || game->m_TerminalTexts.front()->IsFinished();
}
