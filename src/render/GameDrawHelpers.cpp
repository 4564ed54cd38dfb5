// The Game's drawing helpers that the race HUD and the screens share. Render thread.
#include <GL/glew.h>
#include <SFML/Graphics/CircleShape.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

#include "campaign/Campaign.h"
#include "core/Game.h"
#include "song/Position.h"
#include "song/Track.h"
#include "race/RaceEffects.h"
#include "race/Car.h"
#include "graphics/Model.h"
#include "core/Transform.h"
#include "campaign/MissionNode.h"
#include "core/RelaxedAccess.h"
#include "graphics/Bitmap.h"
#include "graphics/Draw2D.h"
#include "graphics/GlCheck.h"
#include "render/FloatRect.h"
#include "render/HudLayout.h"
#include "render/ValueMapping.h"
#include "song/Song.h"
#include "song/SongNote.h"

namespace {

constexpr float kHelperPi = 3.14159265f;

// Seconds of the game clock.
float ClockSeconds(const Game& game) { return static_cast<float>(game.GetClockMilliseconds()) / 1000.0f; }

}  // namespace

void Game::DrawFightBoss(int64_t t) { (void)t; }

// Draws a bar across the middle of the track at song position t, which is in samples. The frame
// comes from the track at that beat, shifted sideways by the track middle for the rig's level. A
// mission with m_ReaperCommand set gets sparks there instead, whatever the lane count, because
// that branch comes before the lane test.
void Game::DrawTargetBar(const Car& rig, int64_t t, int lanes) {
    const Song* song = t_CurrentSong;
    if (!song || !m_Track) return;
    const double beats = SamplesToBeats(t);
    const Position at(static_cast<float>(beats));
    const float middle = m_Track->TrackMiddleAt(RelaxedLoad(rig.m_RigLevel), at);
    const Transform frame = m_Track->FrameAtSongPosition(*song, beats, math::Vec2(-middle, 0.0f));
    const MissionNode* mission = t_CurrentMission;
    // The static time is shared by all rigs and views, so together they make one spark per 16 ms.
    // Starting at -1000 lets a call at clock 0 through.
    if (mission && mission->m_ReaperCommand) {
        // Sparks instead of a bar, at most one each 16 ms.
        static int32_t lastSpark = -1000;
        const int32_t now = GetClockMilliseconds();
        if (now - lastSpark < 16) return;
        lastSpark = now;
        race::SpawnParticleAt("ImpactSpark", frame, nullptr);
        return;
    }
    if (lanes >= 3) return;
    // Faint at the rig, firmer the further ahead it stands.
    const float away = static_cast<float>(std::llabs(t - rig.ToCarTime(GetSongTimeSamples())));
    // Alpha runs from 0.1 at the rig to 0.5 at 26460 samples or more, ahead or behind; 13230
    // samples away gives 0.5 x 0.4 + 0.1 = 0.3.
    const float alpha = std::clamp(away / 26460.0f, 0.0f, 1.0f) * 0.4f + 0.1f;
    const int texture = BitmapTexture(m_TargetBarBitmap.get());
    // The frame's own x axis in world space, so the two beams stay level with the bar on banked or
    // turning track.
    const math::Vec3 side = math::Rotate(frame.rotation, math::Vec3(1.0f, 0.0f, 0.0f));
    if (m_TargetBarBeamModel)
        for (float offset : {-6.666f, 6.666f}) {
            m_ViewTransform.SetModelMatrix(frame.position + side * offset, frame.rotation, math::Vec3(2.0f));
            m_TargetBarBeamModel->Draw(texture, nullptr, 0, 0, alpha);
        }
    m_ViewTransform.SetModelMatrix(frame.position, frame.rotation, math::Vec3(1.0f, 1.0f, 5.0f));
    m_TargetBarModel.Draw(texture, nullptr, 0, 0, alpha);
    // Without this, later draws would inherit the bar's place and its stretch of 5.
    m_ViewTransform.ResetModelMatrix();
}

// Builds the prompt in layers: background, optional glow, then the controller glyph or the key's
// name. An action without a usable binding keeps the background and glow but gets no symbol.
// `pressed` only affects the strength of the glow.
void Game::DrawInputPrompt(int action, const ScreenRect& rect, float alpha, float pressed, bool ring) {
    if (m_ButtonBackgroundBitmap) m_ButtonBackgroundBitmap->Draw(rect, alpha, 0, 0);
    // The binding is looked up for the mapped action, while the glow below takes its colour from
    // the original one.
    const int shown = PromptBindingAction(action);
    if (ring && IsValidButton(action) && m_ButtonBackgroundGlowBitmap) {
        const glm::vec4 tint = ColorToVec4(NoteColorForType(action));
        // Half the growth goes to each side, so the glow stays centred. The height grows by the
        // same amount, a tenth of the width.
        const float grow = rect.w * 0.1f;
        m_ButtonBackgroundGlowBitmap->Draw({rect.x - grow / 2.0f, rect.y - grow / 2.0f, rect.w + grow, rect.h + grow},
                                           pressed * 0.75f * alpha, 0, 0, &tint);
    }
    if (m_LastInputDevice.load(std::memory_order_relaxed) == 1) {
        const int id = GetControllerBinding(shown);
        if (id < 0 || id > 21) return;
        if (Bitmap* glyph = GamepadGlyph(id)) glyph->Draw(rect, alpha, 0, 0);
        return;
    }
    const KeyBinding binding = GetKeyBinding(shown);
    if (binding.key < 0) return;
    // Made on first use and kept: one text per key code.
    static std::map<int, std::unique_ptr<RenderText>> keyTexts;
    // A rebound action simply finds another entry, since the cache is keyed by key code and not by
    // action. The name is therefore set only once per entry.
    std::unique_ptr<RenderText>& text = keyTexts[binding.key];
    if (!text) {
        text = std::make_unique<RenderText>(&m_FontRobotoMonoLight, 0.04f, 0);
        std::string name = binding.ToString(false);
        // The cast matters because toupper is undefined for negative char values.
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        text->SetString(name);
    }
    if (text->GetPixelHeight() <= 0) text->Draw(rect.x, rect.y, 0.0f);  // lays it out
    // The size is read only after the layout draw above, which uses alpha 0 and so shows nothing.
    const float k = static_cast<float>(text->GetPixelHeight());
    const float l = static_cast<float>(text->GetPixelWidth());
    const float scale = KeyTextScale(text->GetString().size(), rect.h, k, l);
    if (scale <= 0.0f) return;
    // Dividing the width by 1.9 instead of 2 sets the name slightly left of centre: a 19 pixel
    // text at scale 1 starts 10 pixels left of the middle, not 9.5.
    text->Draw(rect.x + rect.w / 2.0f - l / 1.9f * scale, rect.y + rect.h / 2.0f - k / 2.0f * scale, alpha, scale, 1);
}

// Marks another rig with a circle holding its place digit, or `mark` if it is no racer. The rig's
// position is projected to the window, moved aside and clamped to stay visible; a line then ties
// the circle to the rig when it is on screen. Each rig is sampled at its own car time, not at t
// directly.
void Game::DrawRivalMarker(Car& rig, int64_t t, sf::CircleShape& circle, Car& player, RenderText* digits,
                           RenderText& mark) {
    const int64_t rigTime = rig.ToCarTime(t);
    const int64_t playerTime = player.ToCarTime(t);
    if (!RivalMarkerShown(RelaxedLoad(rig.m_Wrecked), rig.m_Racer, rigTime - t, playerTime - rigTime)) return;
    const float W = static_cast<float>(m_windowWidth.load(std::memory_order_relaxed));
    const float H = static_cast<float>(m_windowHeight.load(std::memory_order_relaxed));
    if (W <= 0.0f || H <= 0.0f) return;
    math::Vec3 position;
    math::Quat rotation;
    rig.GetTransform(position, rotation, t, rigTime, nullptr, nullptr);
    // Aims half a unit above the rig along its own up direction, so the offset tilts with it.
    position += math::Rotate(rotation, math::Vec3(0.0f, 0.5f, 0.0f));
    math::Vec3 screen(0.0f);
    const bool onScreen = m_ViewTransform.WorldToScreen(position, screen, false);
    float markerX = screen.x;
    if (onScreen) markerX = MarkerSideX(screen.x, W / H, rig.m_MarkerLeft);
    float x = markerX * W, y = screen.y * H;
    // The marker's half size, 2% of the window height: 21.6 pixels at 1080. The clamp, the circle
    // and the text offsets all build on it.
    const float u = 0.02f * H;
    ClampMarkerToWindow(x, y, W, H, u);
    float alpha = 0.8f;
    if (onScreen) {
        SetPackedColor(255, 255, 255, 85);
        DrawLineOnWindow(*this, x, y, screen.x * W, screen.y * H, 1.0f, false, nullptr);
        SetPackedColor(255, 255, 255, 255);
    } else {
        math::Vec3 playerPosition;
        math::Quat playerRotation;
        player.GetTransform(playerPosition, playerRotation, t, playerTime, nullptr, nullptr);
        // Off screen the marker fades with distance from the player: 0.75 at 50 units, 0 from 200
        // units on.
        alpha = std::max(0.0f, 1.0f - glm::length(position - playerPosition) / 200.0f);
    }
    // With SFML's default origin the position is the shape's top left corner, so the circle
    // centres on x, y only if its radius is u.
    circle.setPosition(x - u, y - u);
    DrawShape(circle, alpha, false, nullptr);
    if (!rig.m_Racer) {
        mark.Draw(x - 0.66f * u, y - 0.66f * u, alpha);
    } else {
        // `digits` must hold ten texts, indexed by place. A place outside 0 to 9 leaves the circle
        // empty.
        const int place = rig.GetRacePosition(t);
        if (place >= 0 && place < 10 && digits) digits[place].Draw(x - 0.66f * u, y - 0.66f * u, alpha);
    }
    if (m_CurrentCampaign) m_CurrentCampaign->DrawRivalMarker(rig, x, y, alpha);
}

// Draws one player's health and boost columns in a shared window, the second player's in the right
// half. Texts are placed in pixels from the layout area's left edge, while the bars take shares of
// the layout. Race mode 1 has no boost column or speed texts.
void Game::DrawTwoPlayerPanel(Car& rig, RenderText& velocity, RenderText& speed, RenderText& health,
                              RenderText& boost) {
    SetSingleViewport();
    const float W = static_cast<float>(m_windowWidth.load(std::memory_order_relaxed));
    const float H = static_cast<float>(m_windowHeight.load(std::memory_order_relaxed));
    const float U = static_cast<float>(m_LayoutWidth.load(std::memory_order_relaxed));
    const float e = HudLeftEdge(W, U);
    const float left = static_cast<float>(LayoutAreaLeft(static_cast<int>(W), static_cast<int>(U)));
    const bool second = rig.m_PlayerIndex == 1;
    // d and b are the panel's left and right edges: e to 0.5 for the first player, 0.5 to 1 - e
    // for the second.
    float d = second ? 0.5f : e;
    float b = second ? 1.0f - e : 0.5f;
    const bool showsBoost = m_RaceMode != 1;
    if (showsBoost) {
        velocity.Draw(left + U * (d + 0.0708f), 0.088f * H, 1.0f);
        speed.Draw(left + U * (d + 0.0708f), 0.106f * H, 1.0f);
    }
    d += 0.025f;
    health.Draw(left + U * d, 0.293f * H, 1.0f);
    // The bar is 0.0366 wide, so this leaves 0.0254 to the panel's right edge, close to the 0.025
    // margin on the left.
    b -= 0.062f;
    if (showsBoost) boost.Draw(left + U * b, 0.293f * H, 1.0f);
    // Health and shield share one scale so that both fit in a single bar. With maximum health 100
    // and shield 50, a health of 75 fills half the height and a shield of 30 adds a fifth on top.
    const float total = rig.GetMaxHealth() + rig.m_MaxShield;
    const float top = 0.088f, height = 0.199f, width = 0.0366f;
    SetPackedColor(0, 0, 0, 64);
    DrawFilledScreenRect(*this, {d, top, width, height}, 1);
    const float healthHeight = std::clamp(SafeFraction(RelaxedLoad(rig.m_Health), total), 0.0f, 1.0f) * height;
    SetPackedColor(226, 158, 62, 255);
    // y grows downwards, so a bar that fills from the bottom starts at the bottom edge minus its
    // height.
    DrawFilledScreenRect(*this, {d, top + height - healthHeight, width, healthHeight}, 1);
    if (rig.m_MaxShield != 0.0f) {
        const float shield = std::clamp(SafeFraction(RelaxedLoad(rig.m_Shield), total), 0.0f, 1.0f) * height;
        SetPackedColor(255, 255, 255, 255);
        DrawFilledScreenRect(*this, {d, top + height - healthHeight - shield, width, shield}, 1);
    }
    if (showsBoost) {
        const float capacity = rig.GetBoostCapacity();
        SetPackedColor(0, 0, 0, 64);
        DrawFilledScreenRect(*this, {b, top, width, height}, 1);
        const float boostPower = RelaxedLoad(rig.m_BoostPower);
        const float power = std::clamp(SafeFraction(boostPower, capacity), 0.0f, 1.0f) * height;
        SetPackedColor(150, 180, 225, 255);
        DrawFilledScreenRect(*this, {b, top + height - power, width, power}, 1);
        // Capped to the free capacity so the pending part cannot rise above the bar: with capacity
        // 100 and power 80, a pending 30 shows as 20. Power above capacity makes this negative,
        // and the clamp below turns it into 0.
        const float pending = std::min(rig.GetDisplaySpeed(rig.m_PendingPower), capacity - boostPower);
        const float pendingHeight = std::clamp(SafeFraction(pending, capacity), 0.0f, 1.0f) * height;
        SetPackedColor(102, 102, 102, 255);
        DrawFilledScreenRect(*this, {b, top + height - power - pendingHeight, width, pendingHeight}, 1);
    }
    SetPackedColor(255, 255, 255, 255);
}

void Game::DrawSpeedometerNeedle(const ScreenRect& square, float speedPercent, float alpha) {
    const float cx = square.x + square.w / 2.0f, cy = square.y + square.h / 2.0f;
    const float length = 0.45f * square.w;
    // 100 percent or less points left, 200 straight up, and 300 or more right.
    const float angle = std::clamp((speedPercent - 100.0f) / 200.0f, 0.0f, 1.0f) * kHelperPi;
    // From pointing left, turning up through the top towards the right.
    const float x = cx - length * std::cos(angle);
    const float y = cy - length * std::sin(angle);
    SetPackedColor(255, 255, 255, static_cast<uint8_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
    DrawLineOnWindow(*this, cx, cy, x, y, 1.0f, false, nullptr);
    SetPackedColor(255, 255, 255, 255);
}

// Renders a 3D model into a rectangle of the 2D overlay. It borrows the shared view transform, so
// the projection and view are saved first and put back at the end. Depth testing is left off
// afterwards, whatever it was before.
void Game::DrawSpinningModel(const ScreenRect& rect, int mode, float alpha, Model* model, Bitmap* texture, float size,
                             bool drawModel) {
    if (!model || !drawModel) return;
    const math::Mat4 projection = m_ViewTransform.m_ProjectionMatrix;
    const math::Mat4 view = m_ViewTransform.m_ViewMatrix;
    GL_CHECK(glEnable(GL_DEPTH_TEST));
    SetOverlayViewportScaled(*this, rect.x, rect.y, rect.w, rect.h, -size / 2.0f, -size / 2.0f, size, size, mode);
    SetViewFromTarget(glm::vec3(20.0f, 0.0f, 0.0f), glm::vec3(0.0f));
    // One full turn every ten seconds of the game clock.
    const float turn = ClockSeconds(*this) * 2.0f * kHelperPi / 10.0f;
    m_ViewTransform.SetModelMatrix(math::Vec3(0.0f), glm::angleAxis(turn, glm::vec3(0.0f, 1.0f, 0.0f)),
                                   math::Vec3(1.0f));
    model->Draw(texture ? BitmapTexture(texture) : 0, nullptr, 0, 0, alpha);
    m_ViewTransform.ResetModelMatrix();
    SetSingleViewport();
    // Restored after SetSingleViewport, so anything that call does to the matrices is overwritten.
    m_ViewTransform.m_ProjectionMatrix = projection;
    m_ViewTransform.m_ViewMatrix = view;
    GL_CHECK(glDisable(GL_DEPTH_TEST));
}

// Follows the same save, draw and restore steps as DrawSpinningModel, but with a fixed view one
// unit wide. The index check comes before any state changes, so a medal outside 0 to 2 returns
// without side effects.
void Game::DrawSpinningMedal(const ScreenRect& rect, int mode, int medal, float alpha) {
    if (medal < 0 || medal > 2 || !m_MedalModels[medal]) return;
    const math::Mat4 projection = m_ViewTransform.m_ProjectionMatrix;
    const math::Mat4 view = m_ViewTransform.m_ViewMatrix;
    GL_CHECK(glEnable(GL_DEPTH_TEST));
    SetOverlayViewportScaled(*this, rect.x, rect.y, rect.w, rect.h, -0.5f, -0.5f, 1.0f, 1.0f, mode);
    SetViewFromTarget(glm::vec3(30.0f, 0.0f, 0.0f), glm::vec3(0.0f));
    const float turn = ClockSeconds(*this) * 2.0f * kHelperPi / 10.0f;
    m_ViewTransform.SetModelMatrix(math::Vec3(0.0f), glm::angleAxis(turn, glm::vec3(0.0f, 1.0f, 0.0f)),
                                   math::Vec3(1.0f));
    m_MedalModels[medal]->Draw(0, nullptr, 0, 0, alpha);
    m_ViewTransform.ResetModelMatrix();
    SetSingleViewport();
    m_ViewTransform.m_ProjectionMatrix = projection;
    m_ViewTransform.m_ViewMatrix = view;
    GL_CHECK(glDisable(GL_DEPTH_TEST));
}

void Game::DrawCreditsCounter(float alpha) {
    const int32_t* credits = CurrentCampaignCredits();
    // The text is rebuilt only when the amount changes. With no credits to read, the last text
    // stays and is still drawn.
    if (credits && *credits != m_CreditsShown) {
        m_CreditsShown = *credits;
        m_CreditsCounterText.SetString(std::to_string(*credits) + " CREDITS");
    }
    const float W = static_cast<float>(m_windowWidth.load(std::memory_order_relaxed));
    const float H = static_cast<float>(m_windowHeight.load(std::memory_order_relaxed));
    const float U = static_cast<float>(m_LayoutWidth.load(std::memory_order_relaxed));
    const float e = HudLeftEdge(W, U);
    // The underline starts at 0.85 - e and is 0.15 long, so it ends at 1 - e, the right HUD edge.
    const float x0 = static_cast<float>(LayoutAreaLeft(static_cast<int>(W), static_cast<int>(U))) + (0.85f - e) * U;
    SetPackedColor(255, 255, 255, static_cast<uint8_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
    DrawLineOnWindow(*this, x0, 0.065f * H, x0 + 0.15f * U, 0.065f * H, 1.0f, false, nullptr);
    SetPackedColor(255, 255, 255, 255);
    // Subtracting the text's own width aligns it to the right, 0.02 inside that edge, however many
    // digits it has.
    m_CreditsCounterText.Draw(1.0f - e - m_CreditsCounterText.GetWidthInMode(1) - 0.02f, 0.045f, alpha);
}

// Lays a pulsing overlay on the diagram for each input whose bit is set: a mask of 5 lights the
// controls bound to inputs 0 and 2. Inputs 10 and 13 are skipped even if set.
void Game::DrawControllerDiagram(uint32_t mask, const ScreenRect& rect, float alpha) {
    if (m_ControllerDiagramBackground) m_ControllerDiagramBackground->Draw(rect, alpha, 2, 0);
    const float t = t_CurrentSong ? SamplesToBeats(GetSongTimeSamples()) : ClockSeconds(*this);
    // Swings between 2 and 0 over four beats, or four seconds without a song: 2 at t = 0, 1 at t =
    // 1 and 0 at t = 2. The overlay's alpha can therefore reach twice the given one.
    const float pulse = std::sin(t * 2.0f * kHelperPi * 0.25f + kHelperPi / 2.0f) + 1.0f;
    for (int input = 0; input < 14; ++input) {
        if (!(mask & (1u << input)) || input == 10 || input == 13) continue;
        const int id = GetControllerBinding(input);
        if (id < 0 || id > 21 || !m_ControllerDiagramOverlays[id]) continue;
        m_ControllerDiagramOverlays[id]->Draw(rect, pulse * alpha, 2, 0);
    }
}

// rect is a copy, moved down by what each active campaign returns, so their blocks stack while
// inactive ones take no room.
void Game::DrawSpecialEvents(ScreenRect rect, float alpha) {
    for (auto& campaign : m_Campaigns) {
        if (!campaign || !campaign->m_Active) continue;
        rect.y += campaign->DrawSpecialEvents(rect.x, rect.y, rect.w, rect.h, alpha);
    }
}
