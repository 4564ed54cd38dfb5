// Hit flashes: a short coloured strip lying on the track just ahead of the rig
// in the hit note's column or line, fading out over 7350 samples of track time.
// The main thread queues the hits; only the render thread touches the slots.
#include "render/HitFlash.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "core/Game.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "graphics/GlCheck.h"
#include "graphics/Shader.h"
#include "render/ValueMapping.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

// Each row has two vertices, so a built strip holds 24. That size also tells a built slot from one
// that was never activated.
constexpr int kHitFlashRows = 12;

}  // namespace

float HitFlashAlpha(int64_t age, bool lessFlashing) {
    // Halfway through the fade, at age 3675, this gives 0.5, or 0.125 with reduced flashing. Past
    // 7350 it turns negative and is cut to 0.
    float a = 1.0f - static_cast<float>(age) / static_cast<float>(kHitFlashFadeSamples);
    if (lessFlashing) a *= 0.25f;
    return std::max(0.0f, a);
}

void ResetHitFlashSlots() {
    Game* game = Game::Get();
    if (!game) return;
    // Only the active flag is cleared. The vertices stay, so the next activation can reuse the
    // strip.
    for (auto& player : game->m_HitFlashSlots)
        for (HitFlashSlot& slot : player) slot.m_Active = false;
}

void Game::ActivateHitFlash(int player, const SongNote& note, int64_t now) {
    const int type = note.m_ButtonType;
    // Player and type index the slot array directly, so values outside 0..1 and 0..9 have to be
    // dropped before the access.
    if (player < 0 || player > 1 || type < 0 || type > 9) {
        Logger::Get() << "hit flash dropped: player " << player << " type " << type << "\n";
        return;
    }
    // There is one slot per player and type, so a second hit of the same type restarts the flash
    // still running there.
    HitFlashSlot& slot = m_HitFlashSlots[player][type];
    slot.m_Active = true;
    slot.m_Player = player;
    slot.m_Start = now;
    // Types 0 to 3 are columns 2.666 wide with centres at -4, -1.334, 1.332 and 3.998; type 4 is
    // as wide as all four. The others take the span between two block values, in either order: -2
    // and 4 give centre 1 and width 6.
    if (type == 4) {
        slot.m_Centre = 0.0f;
        slot.m_Width = 10.664f;
    } else if (type < 4) {
        slot.m_Centre = static_cast<float>(type) * 2.666f - 4.0f;
        slot.m_Width = 2.666f;
    } else {
        slot.m_Centre = (note.m_PlayerBlock[2] + note.m_PlayerBlock[3]) / 2.0f;
        slot.m_Width = std::fabs(note.m_PlayerBlock[2] - note.m_PlayerBlock[3]);
    }
    const sf::Color color = NoteColorForType(type);
    slot.m_Color[0] = color.r;
    slot.m_Color[1] = color.g;
    slot.m_Color[2] = color.b;
    slot.m_Color[3] = color.a;
    slot.m_Name = "hit flash";
    slot.m_DrawType = 5;
    slot.m_Shader = m_FullBrightShader.get();
    // Texture coordinates and vertex colours are written only once per slot. Later frames change
    // just the positions, in PlaceHitFlashes.
    if (slot.m_Data.size() != 2 * kHitFlashRows) {
        slot.m_Data.assign(2 * kHitFlashRows, Model::Data{});
        for (int i = 0; i < kHitFlashRows; ++i) {
            const float v = 1.0f - static_cast<float>(i) / static_cast<float>(kHitFlashRows - 1);
            slot.m_Data[static_cast<size_t>(2 * i)].uv = math::Vec2(0.0f, v);
            slot.m_Data[static_cast<size_t>(2 * i + 1)].uv = math::Vec2(1.0f, v);
            slot.m_Data[static_cast<size_t>(2 * i)].color = math::Vec4(1.0f);
            slot.m_Data[static_cast<size_t>(2 * i + 1)].color = math::Vec4(1.0f);
        }
    }
}

void Game::PlaceHitFlashes(int k, const RaceFrame& frame) {
    Song* song = t_CurrentSong;
    if (!song || !m_Track || k < 0 || k > 1) return;
    const Car& rig = m_PlayerCars[k];
    const Position at(static_cast<float>(frame.beat));
    const float middle = m_Track->TrackMiddleAt(RelaxedLoad(rig.m_RigLevel), at);
    const float bpm = song->GetBPMAt(static_cast<float>(frame.beat));
    for (int type = 0; type < 10; ++type) {
        HitFlashSlot& slot = m_HitFlashSlots[k][type];
        // A slot that was never activated has no vertices, so the size test also protects the
        // indexing below.
        if (!slot.m_Active || slot.m_Data.size() != 2 * kHitFlashRows) continue;
        // Line-note laterals are absolute; the columns move with the track's middle.
        const float x = type >= 5 && type <= 8 ? -slot.m_Centre : -middle - slot.m_Centre;
        for (int i = 0; i < kHitFlashRows; ++i) {
            // Rows lie 0.01 s apart, converted to beats with the tempo at the rig's beat. At 120
            // BPM the last row, 11, is 0.22 beats ahead. The strip starts from the current beat
            // each time, so it travels with the rig.
            const double beats = frame.beat + static_cast<double>(i) * 0.01 * bpm / 60.0;
            const Transform point = m_Track->FrameAtSongPosition(*song, beats, math::Vec2(x, 0.0f));
            const math::Vec3 p = m_ViewTransform.ApplySpeedStretch(point.position);
            const math::Vec3 side = math::Rotate(point.rotation, math::Vec3(-1.0f, 0.0f, 0.0f));
            slot.m_Data[static_cast<size_t>(2 * i + 1)].position = p + side * (slot.m_Width / 2.0f);
            slot.m_Data[static_cast<size_t>(2 * i)].position = p - side * (slot.m_Width / 2.0f);
        }
        // The function pointer is null when GL was not loaded; the positions are still computed,
        // only the upload is left out.
        if (glUseProgram != nullptr) slot.UpdateBuffer();
    }
}

void Game::DrawHitFlashes(int k, const RaceFrame& frame) {
    const int64_t now = frame.trackTime;
    const bool gl = glUseProgram != nullptr;
    if (gl) {
        GL_CHECK(glDisable(GL_DEPTH_TEST));
        GL_CHECK(glDisable(GL_CULL_FACE));
    }
    m_ViewTransform.ResetModelMatrix();
    // The queue is emptied before the early return below, so requests do not pile up while the
    // editor is paused. A flash starts at the track time of the frame that takes it, not at the
    // time of the hit.
    HitFlashRequest request;
    while (m_HitFlashRequests.try_dequeue(request)) ActivateHitFlash(request.player, request.note, now);
    if (k < 0 || k > 1 || (Editing() != 0 && IsPaused())) return;
    const bool hyper = RelaxedLoad(m_PlayerCars[k].m_HyperDrift);
    const int texture = gl ? BitmapTexture(m_FlashBitmap.get()) : 0;
    // With the depth test off, the drawing order decides what is on top: lower types are drawn
    // later and cover higher ones.
    for (int type = 9; type >= 0; --type) {
        HitFlashSlot& slot = m_HitFlashSlots[k][type];
        // A flash taken in this frame has age 0 and waits for a later track time. If track time
        // jumps back, the slot stays active but hidden until its start is passed again.
        if (!slot.m_Active || slot.m_Start >= now) continue;
        const int64_t age = now - slot.m_Start;
        const float alpha = HitFlashAlpha(age, RelaxedLoad(m_LessFlashing));
        const glm::vec4 color = hyper ? glm::vec4(kHyperFlashColor[0], kHyperFlashColor[1], kHyperFlashColor[2], 1.0f)
                                      : glm::vec4(slot.m_Color[0], slot.m_Color[1], slot.m_Color[2], slot.m_Color[3]) /
                                            255.0f;
        if (gl) slot.Draw(texture, &color[0], 0, 0, alpha, 0, 1.0f, 1.0f, 1.0f);
        // The slot is freed after drawing, in the first frame more than 7350 samples old, when its
        // alpha is already 0.
        if (age > kHitFlashFadeSamples) slot.m_Active = false;
    }
}
