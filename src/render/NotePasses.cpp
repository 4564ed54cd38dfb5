// The note passes of one player's view: target-bar buttons, ribbons, lines,
// wide notes, shadows and heads in their fixed order, and the hold glows of
// held notes. Render thread. Every draw goes through a NoteDrawBackend.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/RelaxedAccess.h"
#include "editors/SongEditor.h"
#include "editors/WorldEditor.h"
#include "graphics/GlCheck.h"
#include "graphics/Shader.h"
#include "library/SongData.h"
#include "render/NewParticle.h"
#include "render/Particle.h"
#include "render/RaceFrame.h"
#include "render/ValueMapping.h"
#include "song/Song.h"
#include "song/Track.h"
#include "platform/MathKit.h"

namespace {

// Passed as the strip's hyperEndFrame for zig-zags and lane lines: a value so far below any sample
// time that no part of the strip lies before it. Hold ribbons pass the current track time there
// instead.
constexpr float kNothingConsumed = -1.0e30f;


glm::vec4 PaletteColor(const Game& game, int type) { return ColorToVec4(game.NoteColorForType(type)); }

// The held note in one of the rig's held-note slots (same instrument, voice and time).
bool IsHeldByRig(const Car& rig, const SongNote& note) {
    // Any one matching slot is enough. The ribbon pass uses the answer to swap a ribbon's fixed
    // alpha for the shimmer while the note is being held.
    for (const ColumnSlot& slot : rig.m_ColumnSlots)
        if (slot.Holds(note)) return true;
    return false;
}

// The game's backend: the Game's shaders, models and pictures through GL.
class GlNoteDrawBackend final : public NoteDrawBackend {
public:
    // These setters change global GL state that stays until the next call, so a pass that turns
    // something off has to turn it on again for the passes after it.
    void SetDepthTest(bool on) override {
        if (on) GL_CHECK(glEnable(GL_DEPTH_TEST));
        else GL_CHECK(glDisable(GL_DEPTH_TEST));
    }
    void SetCulling(bool on) override {
        if (on) GL_CHECK(glEnable(GL_CULL_FACE));
        else GL_CHECK(glDisable(GL_CULL_FACE));
    }
    // Counter-clockwise is the normal winding. Flipping it lets strips wound the other way survive
    // back-face culling without switching culling off.
    void SetFrontFaceFlipped(bool flipped) override { GL_CHECK(glFrontFace(flipped ? GL_CW : GL_CCW)); }
    // Stores the reveal window as uniforms on one of the two strip shaders. Uniforms persist in
    // the shader program, so a window set here applies to later strips drawn with that shader
    // until it is set again. With no shader, or when binding fails, nothing changes.
    void SetStripReveal(bool trackLines, bool doReveal, float revealStart, float revealStop) override {
        Game& game = *Game::Get();
        Shader* shader = trackLines ? game.m_TrackLinesShader.get() : game.m_ZigZagShader.get();
        if (!shader || !shader->Bind()) return;
        shader->SetInt("doReveal", doReveal ? 1 : 0);
        shader->SetFloat("revealStart", revealStart);
        shader->SetFloat("revealStop", revealStop);
        // The zig-zag shader takes the three reveal values only; water level and viewport size go
        // to the track-lines shader alone.
        if (!trackLines) return;
        if (game.m_WorldEditor) shader->SetFloat("waterLevel", game.m_WorldEditor->m_CurrentWaterLevel);
        // The lines keep a least width in pixels of the player's view.
        GLint viewport[4] = {0, 0, 0, 0};
        // GL returns x, y, width and height, so elements 2 and 3 are the size. Reading it here
        // picks up whatever viewport the current player's view has set.
        GL_CHECK(glGetIntegerv(GL_VIEWPORT, viewport));
        shader->SetVec2("viewportSize", glm::vec2(static_cast<float>(viewport[2]), static_cast<float>(viewport[3])));
    }
    void DrawStrip(ZigZagModel& model, NoteAsset texture, float hyperEndFrame, float songtimeFrames, float alpha,
                   const glm::vec4* color, float suddenFrames, const glm::vec4* replaceColor) override {
        // Both colours are optional. A null pointer is passed on as null, otherwise the address of
        // the first of the four floats goes down, so the vectors must outlive the call.
        model.Draw(TextureFor(texture, 0), hyperEndFrame, songtimeFrames, alpha, color ? &(*color)[0] : nullptr,
                   suddenFrames, replaceColor ? &(*replaceColor)[0] : nullptr);
    }
    void DrawModel(Model* model, NoteAsset asset, int textureIndex, const Transform* pose, const glm::vec4* color,
                   float alpha) override {
        Game& game = *Game::Get();
        // A model given by the caller wins and is drawn with texture 0; only without one does the
        // asset choose both mesh and picture. An asset that has no mesh draws nothing.
        Model* target = model ? model : ModelFor(asset);
        if (!target) return;
        // A pose is set just for this draw and reset afterwards, so a following strip or band
        // without a pose does not inherit it. With a null pose the current matrix is used as it
        // stands.
        if (pose) game.m_ViewTransform.SetModelMatrix(pose->position, pose->rotation, pose->scale);
        const int texture = model ? 0 : TextureFor(asset, textureIndex);
        target->Draw(texture, color ? &(*color)[0] : nullptr, 0, 0, alpha);
        if (pose) game.m_ViewTransform.ResetModelMatrix();
    }
    int64_t AddHoldGlow(const HoldGlowRequest& request, SongNote& note) override {
        Transform start;
        start.scale = request.scale;
        NewParticle* glow = nullptr;
        // Loading the shared pointer gives the glow its own share of the note's transform, which
        // stays alive even if the note's pointer is replaced. A note without a transform falls
        // back to the fixed pose in the request.
        std::shared_ptr<Transform> follow = request.followsNote ? note.m_Transform.load() : nullptr;
        if (follow) {
            glow = new NewParticle("HoldGlow", true, std::move(follow), start, Transform{});
        } else {
            Transform pose = request.pose;
            pose.scale = request.scale;
            glow = new NewParticle("HoldGlow", true, pose, Transform{});
        }
        glow->SetColor(request.color.r, request.color.g, request.color.b, request.color.a);
        glow->m_Alpha = request.alpha;
        // The mask has one bit per player view: 1 for player 0 and 2 for player 1, as set in the
        // hold-glow pass.
        glow->m_PassMask = static_cast<uint8_t>(request.passMask);
        // The returned id is what the note keeps, and it is later handed to KillParticle. Zero in
        // the note means that it has no glow.
        return AddParticle(glow)->m_Id;
    }
    void KillParticle(int64_t id) override { ::KillParticle(id); }

private:
    static int TextureFor(NoteAsset asset, int index) {
        Game& game = *Game::Get();
        // An index outside the picture range takes the nearest end, for example 9 becomes 6.
        // Assets without a picture ignore the index and yield texture 0.
        const int k = std::clamp(index, 0, 6);
        switch (asset) {
            case NoteAsset::BoostLane: return BitmapTexture(game.m_BoostLaneBitmap.get());
            case NoteAsset::WideHold: return BitmapTexture(game.m_WideHoldBitmap.get());
            case NoteAsset::TrackLines: return BitmapTexture(game.m_TrackLinesBitmap.get());
            case NoteAsset::ZigZagLeft: return BitmapTexture(game.m_ZigZagBitmaps[0].get());
            case NoteAsset::ZigZagRight: return BitmapTexture(game.m_ZigZagBitmaps[1].get());
            case NoteAsset::ZigZagShadow: return BitmapTexture(game.m_ZigZagShadowBitmap.get());
            case NoteAsset::TargetBarBG: return BitmapTexture(game.m_TargetBarButtonBG[k].get());
            case NoteAsset::TargetBarPressed: return BitmapTexture(game.m_TargetBarButtonPressed[k].get());
            default: return 0;
        }
    }
    static Model* ModelFor(NoteAsset asset) {
        Game& game = *Game::Get();
        switch (asset) {
            case NoteAsset::ButtonTop: return game.m_ButtonTopModel.get();
            case NoteAsset::ButtonTopWide: return game.m_ButtonTopWideModel.get();
            case NoteAsset::ButtonShadow: return game.m_ButtonShadowModel.get();
            case NoteAsset::HoldEndMarker: return game.m_HoldEndMarkerModel.get();
            // Background, pressed and plain bar share one mesh. Only the picture, colour and pose
            // differ between the layers.
            case NoteAsset::TargetBarBG:
            case NoteAsset::TargetBarPressed:
            case NoteAsset::TargetBar: return &game.m_TargetBarModel;
            default: return nullptr;
        }
    }
};

}  // namespace

// The backend is created on the first call and lives until the program ends, so the reference may
// be kept. It holds no data of its own and asks the Game for shaders and models at each draw.
NoteDrawBackend& GlNoteBackend() {
    static GlNoteDrawBackend backend;
    return backend;
}

// ---- Helpers ----

bool Game::InSongEditorEditMode() const {
    // The song editor's play-test mode comes with the song editor.
    return m_CurrentEditor && m_CurrentEditor == m_SongEditor.get();
}

// Runs cheap distance tests first, then boost and mission rules. alpha is written only on the
// mission path that ends the function; every other return leaves the caller's value, so the caller
// must fill it in beforehand.
bool Game::IsCommandVisible(int64_t t, const Car& rig, const SongCommand& command, float& alpha) const {
    if (command.m_Notes.empty()) return false;
    const int64_t ahead = command.GetTime() - t;
    // This limit works in both directions, 441000 samples before or after t. The scroll test that
    // follows matters for commands still ahead: with a scroll value of 2, one 110250 samples away
    // gives 2.5 and is hidden.
    if (std::llabs(ahead) > 441000) return false;
    if (static_cast<float>(ahead) / 44100.0f > NoteScrollSpeedFor(rig)) return false;
    // Returning here skips the boost and reveal rules, so a paused practice run shows every
    // command within the distance limits.
    if (m_Paused && RelaxedLoad(m_PracticeMode)) return true;
    // Notes a boost skipped over stay out of sight.
    if (!rig.CanPlayNotesAfterBoost(command.GetTime())) return false;
    MissionNode* mission = t_CurrentMission;
    if (!mission || !mission->m_RevealsHiddenNotes) return true;
    const Car* revealer = m_ComputerCars.empty() ? nullptr : m_ComputerCars.front();
    if (!revealer) return true;
    // The first computer car reveals the notes: a command stays hidden until that car's own time
    // reaches it.
    const int64_t r = revealer->ToCarTime(t);
    if (r < command.GetTime()) return false;
    // Fades the command out after the reveal. Say playback scaling leaves times unchanged,
    // m_RevealDuration is 2 and the command is at 441000. At r = 441000 the quotient is 4, clamped
    // to 1; at r = 518175 it is 11025 / 22050 = 0.5; from r = 529200 it is 0, though the command
    // still counts as visible.
    alpha = math::Clamp01(static_cast<float>(ScaleSamplesByPlaybackSpeed(command.GetTime()) -
                                       static_cast<int64_t>(static_cast<float>(r) - mission->m_RevealDuration * 44100.0f)) /
                    22050.0f);
    return true;
}

// Decides both when a glow starts and when it ends: the hold-glow pass adds one while this is
// true, and ClearOldOnHoldParticles removes it once this turns false.
bool SongNote::IsHoldGlowActive(int64_t t, int64_t commandTime, const Car& rig) const {
    const int64_t after = commandTime - t;
    // The command must be at t or ahead of it by less than 220500 samples, so the glow ends as
    // soon as t passes the command.
    if (!(after >= 0 && after < 220500)) return false;
    if (!rig.CanPlayNotes(commandTime, m_ButtonType)) return false;
    if (m_ButtonType == 9) return false;
    const bool column = m_ButtonType >= 0 && m_ButtonType <= 3;
    const bool line = m_ButtonType >= 5 && m_ButtonType <= 8;
    // Held columns and held lines glow, and so do unheld columns with m_Glow. Hyper drift lights
    // every type that got past the tests above, which is the only way type 4 can glow.
    return (m_HoldLength != 0 && column) || RelaxedLoad(rig.m_HyperDrift) || (m_Glow && column) || (m_HoldLength != 0 && line);
}

// Sets the starting state that DrawNotePasses reads. Without a tutorial timeline nothing in the
// passes changes these flags, so all of them stay on.
void InitFlagPairs(Game& game) {
    for (auto& flags : game.m_ButtonFlags)
        for (bool& flag : flags) flag = true;
}

// Draws one head at the note's position and rotation but with its own scale, whatever scale the
// pose carried. The pose is copied, so the note's shared transform is not touched.
void Game::DrawNoteHead(int type, const Transform& pose, const glm::vec4& color, int64_t t, int64_t commandTime,
                        float alpha, float speedCurve, int player, NoteDrawBackend& backend) {
    (void)player;
    (void)speedCurve;
    if (type < 0) return;
    // With less flashing the alpha depends on how far t is past commandTime: up to that time it is
    // a quarter, 5512.5 samples later 0.5 * 0.75 + 0.25 = 0.625, and from 11025 samples on it is
    // full.
    if (Editing() == 0 && RelaxedLoad(m_LessFlashing))
        alpha *= math::Clamp01(static_cast<float>(t - commandTime) / 11025.0f) * 0.75f + 0.25f;
    Transform placed = pose;
    placed.scale = math::Vec3(1.0f);
    // The last decimal digit decides, so types 4 and 14 both count as wide. Negative types have
    // already returned.
    const bool wide = type % 10 == 4;
    if (wide) placed.scale.z = 0.25f;
    const NoteAsset model = wide && GameVersionOf(t_CurrentSong) <= 1 ? NoteAsset::ButtonTopWide : NoteAsset::ButtonTop;
    backend.DrawModel(nullptr, model, 0, &placed, &color, alpha);
}

// Locks the list for the whole draw, so a rebuild waits until the last strip is done. Songs below
// version 2 leave before the lock and before any state changes.
void Game::DrawMagicLines(const Car& rig, int player, int64_t t, NoteDrawBackend& backend) {
    (void)rig;
    if (GameVersionOf(t_CurrentSong) < 2 || player < 0 || player > 1) return;
    std::lock_guard<std::mutex> lock(m_MagicLinesMutex);
    // The window moves with t, from 132300 samples (3 s at 44100 per second) to 308700 samples (7
    // s) ahead. The far end is also the limit used to skip pieces in the loop.
    backend.SetStripReveal(true, true, static_cast<float>(t + 132300), static_cast<float>(t + 308700));
    backend.SetCulling(true);
    const glm::vec4 orange = PaletteColor(*this, 5);
    const glm::vec4 blue = PaletteColor(*this, 7);
    const glm::vec4 tints[2] = {(blue + 1.0f) / 2.0f, (orange + 1.0f) / 2.0f};
    for (MagicLineEntry& entry : m_MagicLines[player]) {
        // Pieces stay for 44100 samples after their end, so a line does not vanish right at the
        // current time.
        if (!entry.model || entry.end < t - 44100 || entry.start > t + 308700) continue;
        // Culling is on, so upper pieces need the opposite winding. It is restored after each one
        // because the next entry may be a lower piece.
        if (entry.upper) backend.SetFrontFaceFlipped(true);
        const glm::vec4* tint = entry.line == 0 ? &tints[0] : entry.line == 4 ? &tints[1] : nullptr;
        backend.DrawStrip(*entry.model, NoteAsset::TrackLines, kNothingConsumed, static_cast<float>(t), 1.0f, tint,
                          441000.0f, nullptr);
        if (entry.upper) backend.SetFrontFaceFlipped(false);
    }
}

// Draws a player's zig-zag strips, either as shadows or in colour. The play passes call it twice,
// shadows early and colour late, so that lane lines, hold ribbons and wide bands lie between the
// two.
void Game::DrawZigZags(int player, int64_t t, const Car& rig, float alpha, bool shadow, NoteDrawBackend& backend) {
    if (player < 0 || player > 1) return;
    std::lock_guard<std::mutex> lock(m_ZigZagModelsMutex);
    MissionNode* mission = t_CurrentMission;
    // In a reveal mission the strips are shown only for the stretch that ends at the first
    // computer car's time. The else branch must switch the window off explicitly, since the shader
    // keeps the last values.
    if (mission && mission->m_RevealsHiddenNotes && Editing() == 0 && !m_ComputerCars.empty() && m_ComputerCars.front()) {
        const float stop = static_cast<float>(m_ComputerCars.front()->ToCarTime(t));
        backend.SetStripReveal(false, true, stop - mission->m_RevealDuration * 44100.0f, stop);
    } else {
        backend.SetStripReveal(false, false, 0.0f, 0.0f);
    }
    backend.SetCulling(false);
    const float sudden = NoteScrollSpeedFor(rig) * 44100.0f;
    // The song editor dims the zig-zag lines its edits leave alone.
    const int activeZigZags = m_SongEditor && m_CurrentEditor.load() == m_SongEditor.get() ? m_SongEditor->ActiveZigZags.load() : 3;
    for (ZigZagModelEntry& entry : m_ZigZagModels[player]) {
        if (!entry.model) continue;
        const float lineAlpha = (activeZigZags & (1 << (entry.line & 1))) ? alpha : 0.25f * alpha;
        const glm::vec4 color = PaletteColor(*this, entry.line == 0 ? 5 : 7);
        const NoteAsset texture = shadow ? NoteAsset::ZigZagShadow
                                         : entry.line == 0 ? NoteAsset::ZigZagLeft : NoteAsset::ZigZagRight;
        backend.DrawStrip(*entry.model, texture, kNothingConsumed, static_cast<float>(t), lineAlpha,
                          shadow ? nullptr : &color, sudden, nullptr);
    }
}

// ---- The passes ----

namespace {

// The five draw flags of a tutorial's rhythm-input mode 1..5.
void ApplyTutorialFlags(Game& game, Track::WhichButtonsToDraw& flags, float beat) {
    MissionNode* mission = t_CurrentMission;
    const auto& timeline = game.m_Track->m_ButtonsToDraw;
    // Outside a tutorial, or without nodes on the timeline, the caller's flags stay as they are,
    // and the table of modes is not applied either.
    if (!mission || !mission->IsTutorial() || timeline.m_Nodes.empty()) return;
    // A negative index means the beat lies before the first node, so the timeline's default
    // applies.
    const int i = timeline.IndexAtOrBefore(beat);
    flags = i >= 0 ? timeline.m_Nodes[static_cast<size_t>(i)].m_Value : timeline.m_DefaultNode.m_Value;
    static const bool kModes[5][5] = {{true, true, true, false, false},
                                      {false, true, true, false, false},
                                      {true, false, true, false, false},
                                      {false, false, true, false, false},
                                      {true, false, false, false, false}};
    // A mode from 1 to 5 replaces all five flags just read from the timeline; with any other value
    // the timeline's flags stand. Mode 2, for example, leaves flags 1 and 2 on.
    const int mode = game.m_NumberOfRhythmInputs;
    if (mode >= 1 && mode <= 5)
        for (int f = 0; f < 5; ++f) flags.m_Flags[f] = kModes[mode - 1][f];
}

// A type must pass both the view's flags and the active column mask. It is used as a shift count,
// so callers have to rule out negative types first.
bool Draws(const Game& game, const Track::WhichButtonsToDraw& flags, int type) {
    return PickForButtonType(flags, type) && (game.ActiveColumnMask() & (1u << type)) != 0;
}

}  // namespace

// Draws one player's view in layers. Target bar first, then either the song editor's reduced set
// or the nine play passes, and last the removal of ended glows, which runs in both cases. Two
// clocks are used: t places and selects notes, while T drives the hold and boost ribbons.
void Game::DrawNotePasses(int k, RaceFrame& frame, NoteDrawBackend& backend) {
    Song* song = t_CurrentSong;
    if (!song || k < 0 || k > 1) return;
    Car& rig = m_PlayerCars[k];
    RaceCameraState& camera = m_RaceCamera[k];
    const int64_t t = frame.drawTime;
    const int64_t T = frame.trackTime;
    const float beat = static_cast<float>(frame.beat);
    const int version = GameVersionOf(song);
    const int difficulty = RelaxedLoad(rig.m_RigLevel);
    MissionNode* mission = t_CurrentMission;

    backend.Label("draw hit flashes");
    DrawHitFlashes(k, frame);

    // Pulse and button flags.
    float pulse = 1.0f;
    (void)mission;
    // The flags are copied in, adjusted by the tutorial and written back, so what a tutorial sets
    // remains in m_ButtonFlags for the next frame.
    Track::WhichButtonsToDraw flags;
    std::copy(std::begin(m_ButtonFlags[k]), std::end(m_ButtonFlags[k]), std::begin(flags.m_Flags));
    ApplyTutorialFlags(*this, flags, beat);
    std::copy(std::begin(flags.m_Flags), std::end(flags.m_Flags), std::begin(m_ButtonFlags[k]));

    backend.Label("draw target bar");
    if (!RelaxedLoad(rig.m_Wrecked)) {
        BuildTargetBar(frame.leftWall - frame.rightWall, frame.cylinder);
        // The press ramps advance even when the bar is not drawn, so it has current values when it
        // comes back after a boost.
        for (int i = 0; i < 10; ++i)
            camera.pressed[i] = RampValue(frame.trackStep, 735, camera.pressed[i],
                                          RelaxedLoad(rig.m_ButtonHeld[i]) ? 1.0f : 0.0f, 0.5f, 0.5f);
        if (Editing() == 0 && !(rig.GetBoostFlag() && IsSteeringAllowed())) {
            const float fade = 1.0f - camera.barFade;
            const math::Vec3 up = math::Rotate(frame.laneFrame.rotation, math::Vec3(0.0f, 1.0f, 0.0f));
            const math::Vec3 right = math::Rotate(frame.laneFrame.rotation, math::Vec3(1.0f, 0.0f, 0.0f));
            for (int b = 0; b < 5; ++b) {
                if (!Draws(*this, flags, b)) continue;
                // The sink applies only while the button is held, at most 0.1 along the lane's own
                // up direction. The glow uses the ramp alone and can therefore fade out after
                // release.
                const float sink = RelaxedLoad(rig.m_ButtonHeld[b]) ? -0.1f * camera.pressed[b] : 0.0f;
                Transform pose = frame.laneFrame;
                pose.position += up * sink;
                pose.scale = math::Vec3(1.0f);
                const float glow = fade * camera.pressed[b];
                // The pressed picture goes under the background picture, and a nearly invisible
                // one is skipped to save a draw.
                if (glow > 0.01f) {
                    const glm::vec4 color = PaletteColor(*this, b);
                    backend.DrawModel(nullptr, NoteAsset::TargetBarPressed, b, &pose, &color, glow);
                }
                backend.DrawModel(nullptr, NoteAsset::TargetBarBG, b, &pose, nullptr, fade);
            }
            Transform pose = frame.laneFrame;
            pose.scale = math::Vec3(1.0f);
            const bool orange = Draws(*this, flags, 5) || Draws(*this, flags, 6);
            const bool blue = Draws(*this, flags, 7) || Draws(*this, flags, 8);
            // Mind the crossed indices: picture 5 belongs to blue (types 7 and 8) and picture 6 to
            // orange (types 5 and 6).
            if (blue) backend.DrawModel(nullptr, NoteAsset::TargetBarBG, 5, &pose, nullptr, fade);
            if (orange) backend.DrawModel(nullptr, NoteAsset::TargetBarBG, 6, &pose, nullptr, fade);
            for (int line = 0; line < 2; ++line) {
                if (line == 0 ? !orange : !blue) continue;
                const int first = line == 0 ? 5 : 7;
                // The cursor rests in the middle and moves along the lane's right axis: the first
                // type of the pair pushes it to plus, the second to minus. With type 6 held at a
                // ramp of 0.5 it sits at -0.383. If both are held, the second assignment wins.
                float d = 0.0f;
                if (RelaxedLoad(rig.m_ButtonHeld[first])) d = camera.pressed[first] * 0.766f;
                if (RelaxedLoad(rig.m_ButtonHeld[first + 1])) d = camera.pressed[first + 1] * -0.766f;
                Transform cursor = pose;
                cursor.position += right * d;
                const glm::vec4 color = PaletteColor(*this, first);
                backend.DrawModel(nullptr, NoteAsset::TargetBarPressed, line == 0 ? 6 : 5, &cursor, &color, fade);
            }
        }
    }

    backend.Label("draw buttons");
    // Without the depth test, what is drawn later covers what was drawn earlier. The order of the
    // passes below is therefore the layering, and moving one changes what is seen on top.
    backend.SetDepthTest(false);
    if (InSongEditorEditMode()) {
        DrawMagicLines(rig, k, t, backend);
        backend.SetDepthTest(false);
        {
            // The lock has its own block so that it is released before the wide-note and zig-zag
            // lists are locked.
            std::lock_guard<std::mutex> lock(m_HoldRibbonsMutex);
            backend.SetCulling(false);
            const glm::vec4 grey(0.93f, 0.93f, 0.93f, 1.0f);
            for (HoldRibbonEntry& entry : m_HoldRibbons[k])
                if (entry.model)
                    backend.DrawStrip(*entry.model, entry.type == 9 ? NoteAsset::BoostLane : NoteAsset::None, 0.0f,
                                      static_cast<float>(T), 0.5f, &grey, 441000.0f, nullptr);
            backend.SetCulling(true);
        }
        if (version >= 2) {
            std::lock_guard<std::mutex> lock(m_Button4ModelsMutex);
            backend.SetCulling(false);
            // Bands more than 220500 samples (5 s at 44100 per second) from t on either side are
            // skipped.
            for (Button4ModelEntry& entry : m_Button4Models[k])
                if (entry.model && std::llabs(entry.time - t) <= 220500)
                    backend.DrawModel(entry.model.get(), NoteAsset::None, 0, nullptr, nullptr, 1.0f);
            backend.SetCulling(true);
        }
        backend.Label("draw zig zags");
        DrawZigZags(k, t, rig, Editing() != 0 ? 0.5f : pulse, false, backend);
    }

    backend.Label("draw more buttons");
    // Clears a reveal window that an earlier DrawZigZags may have left on the shader, so the
    // strips drawn next are not cut by it.
    backend.SetStripReveal(false, false, 0.0f, 0.0f);
    // The shimmer swings between 0.8 and 1.0 eight times per 44100 samples; at t = 0 it is 0.9.
    // With less flashing it is a steady 1. Ribbons of held notes use it as their alpha.
    m_NoteShimmer = RelaxedLoad(m_LessFlashing)
                        ? 1.0f
                        : 0.8f + 0.2f * (std::sin(6.28318531f * 8.0f * static_cast<float>(t) / 44100.0f) + 1.0f) / 2.0f;

    const bool playPasses = !InSongEditorEditMode() && !RelaxedLoad(rig.m_Wrecked) && GameModeForPlayer(k) != 1;
    if (playPasses) {
        const auto& commands = song->m_PlayerCommands[k];
        const int count = static_cast<int>(commands.size());
        // The window runs from about 44100 samples behind t to 441000 ahead. last is exclusive,
        // hence the + 1. The clamps keep both ends inside the list, and with no commands every
        // loop below runs zero times.
        const int first = std::max(0, song->FindNearestCommand(t - 44100, k));
        const int last = std::min(count, song->FindNearestCommand(t + 441000, k) + 1);
        // The visibility and alpha of each command of the window, once.
        std::vector<float> alphas;
        std::vector<char> visible;
        if (last > first) {
            alphas.assign(static_cast<size_t>(last - first), pulse);
            visible.assign(static_cast<size_t>(last - first), 0);
            // A null command keeps visible at 0. The passes below dereference commands without a
            // check of their own, so each must ask isVisible first.
            for (int i = first; i < last; ++i)
                if (commands[static_cast<size_t>(i)])
                    visible[static_cast<size_t>(i - first)] =
                        IsCommandVisible(t, rig, *commands[static_cast<size_t>(i)], alphas[static_cast<size_t>(i - first)]);
        }
        const auto isVisible = [&](int i) { return last > first && visible[static_cast<size_t>(i - first)] != 0; };
        // Has no range check of its own; call it only for an index that isVisible has accepted.
        const auto alphaOf = [&](int i) { return alphas[static_cast<size_t>(i - first)]; };
        const bool practicePaused = m_Paused && RelaxedLoad(m_PracticeMode);

        // Both locks last until the play passes end, so neither list can be rebuilt between two
        // passes. DrawZigZags and DrawMagicLines take their own mutexes while these are held; code
        // that needs several of them must keep this order or risk a deadlock. std::mutex is not
        // recursive, so nothing called from here may lock these two again.
        std::lock_guard<std::mutex> ribbonsLock(m_HoldRibbonsMutex);
        std::lock_guard<std::mutex> wideLock(m_Button4ModelsMutex);
        backend.SetCulling(true);
        m_ViewTransform.ResetModelMatrix();

        // 1. Boost-lane ribbons.
        const glm::vec4 yellow(1.0f, 1.0f, 0.0f, 1.0f);
        for (HoldRibbonEntry& entry : m_HoldRibbons[k]) {
            if (entry.type != 9 || !entry.model) continue;
            // The boost lane the rig has just played is its own.
            if (rig.m_LastNote.m_ButtonType == 9 && entry.noteTime == rig.m_LastNote.m_NoteTime) continue;
            if (std::llabs(entry.noteTime - t) > 441000) continue;
            backend.DrawStrip(*entry.model, NoteAsset::BoostLane, 0.0f, static_cast<float>(T), 1.0f, nullptr, 441000.0f,
                              &yellow);
        }
        backend.SetCulling(false);

        // 2. Note shadows.
        if (version >= 2)
            for (int i = first; i < last; ++i) {
                if (!isVisible(i)) continue;
                for (SongNote& note : commands[static_cast<size_t>(i)]->m_Notes) {
                    if (note.m_ButtonType < 0 || note.m_ButtonType > 3 || !Draws(*this, flags, note.m_ButtonType)) continue;
                    // Hit notes disappear, except in a paused practice run, where they are shown
                    // again. The head pass follows the same rule, so shadow and head go together.
                    if (note.m_Hit && !practicePaused) continue;
                    // The local shared pointer keeps the pose alive for the draw even if another
                    // thread replaces the note's transform meanwhile.
                    const std::shared_ptr<Transform> pose = note.m_Transform.load();
                    if (!pose) continue;
                    backend.DrawModel(nullptr, NoteAsset::ButtonShadow, 0, pose.get(), nullptr, alphaOf(i));
                }
            }

        // 3. Zig-zag shadows, 4. the lane lines.
        backend.Label("draw zig zags");
        m_ViewTransform.ResetModelMatrix();
        DrawZigZags(k, t, rig, pulse, true, backend);
        m_ViewTransform.ResetModelMatrix();
        DrawMagicLines(rig, k, t, backend);
        m_ViewTransform.ResetModelMatrix();

        // 5. Hold ribbons.
        for (int i = first; i < last; ++i) {
            if (!isVisible(i)) continue;
            const float a = 0.8f * alphaOf(i);
            for (SongNote& note : commands[static_cast<size_t>(i)]->m_Notes) {
                // m_Hit is not tested here: a note that was hit is still being held and keeps its
                // ribbon. Only a miss removes it.
                if (!note.m_HoldModel || note.m_ButtonType == 9 || note.m_ButtonType < 0 || note.m_Missed) continue;
                if (!Draws(*this, flags, note.m_ButtonType)) continue;
                backend.SetCulling(false);
                const glm::vec4 color = PaletteColor(*this, note.m_ButtonType);
                const float ribbonAlpha = IsHeldByRig(rig, note) ? m_NoteShimmer : a;
                const float sudden = NoteScrollSpeedFor(rig) * 44100.0f;
                // The wide ribbon has a picture and gets its colour as the replacement colour; the
                // others have no picture and take it as a plain tint.
                if (note.m_ButtonType == 4)
                    backend.DrawStrip(*note.m_HoldModel, NoteAsset::WideHold, static_cast<float>(T),
                                      static_cast<float>(T), ribbonAlpha, nullptr, sudden, &color);
                else
                    backend.DrawStrip(*note.m_HoldModel, NoteAsset::None, static_cast<float>(T), static_cast<float>(T),
                                      ribbonAlpha, &color, sudden, nullptr);
                // The marker stands where the hold ends. A command at 441000 with a hold of 88200
                // gives 529200, and the marker is drawn until t reaches that.
                const int64_t end = commands[static_cast<size_t>(i)]->GetTime() + note.m_HoldLength;
                if (t < end) {
                    Transform marker;
                    m_Track->NoteTransform(difficulty, *song, note.m_ButtonType, note.m_Height,
                                          song->SamplesToPosition(end), marker.position, marker.rotation);
                    backend.DrawModel(nullptr, NoteAsset::HoldEndMarker, 0, &marker, &color, ribbonAlpha);
                }
                backend.SetCulling(true);
            }
        }

        // 6. Wide-note bands, far to near.
        if (version >= 2)
            for (int i = last - 1; i >= first; --i) {
                if (!isVisible(i)) continue;
                for (SongNote& note : commands[static_cast<size_t>(i)]->m_Notes) {
                    if (note.m_ButtonType != 4 || !note.m_WideNoteModel || !note.m_Transform || note.m_Missed) continue;
                    if (!Draws(*this, flags, 4)) continue;
                    backend.SetCulling(false);
                    const glm::vec4 color = PaletteColor(*this, 4);
                    backend.DrawModel(note.m_WideNoteModel, NoteAsset::None, 0, nullptr, &color, 1.0f);
                    backend.SetCulling(true);
                }
            }

        // 7. Zig-zags.
        backend.Label("draw zig zags");
        m_ViewTransform.ResetModelMatrix();
        DrawZigZags(k, t, rig, Editing() != 0 ? 0.5f : pulse, false, backend);

        // 8. Hold glows.
        for (int i = first; i < last; ++i) {
            if (!isVisible(i)) continue;
            SongCommand& command = *commands[static_cast<size_t>(i)];
            for (SongNote& note : command.m_Notes) {
                if (note.m_ButtonType == -1 || !note.m_Transform) continue;
                // A nonzero id means that the glow already exists. Without this test every frame
                // would add another particle to the same note.
                if (!note.IsHoldGlowActive(t, command.GetTime(), rig) || note.m_HoldGlowParticle != 0) continue;
                HoldGlowRequest request;
                request.type = note.m_ButtonType;
                request.alpha = note.m_HoldLength != 0 ? 1.0f : 0.5f;
                request.passMask = 1 << k;
                // Types 0 to 4 hang on the note's transform. The line types get a fixed pose
                // instead, worked out once from the track when the glow is added.
                if (note.m_ButtonType <= 4) {
                    request.followsNote = true;
                    request.scale = note.m_ButtonType == 4 ? math::Vec3(10.0f, 5.0f, 5.0f) : math::Vec3(5.0f);
                    request.color = PaletteColor(*this, note.m_ButtonType);
                } else {
                    const bool first5or7 = note.m_ButtonType == 5 || note.m_ButtonType == 7;
                    // A held line note takes one edge of its block, element 3 for types 5 and 7
                    // and element 2 for 6 and 8. An unheld one takes the middle of elements 0 and
                    // 1.
                    const float lateral = note.m_HoldLength != 0 ? (first5or7 ? note.m_PlayerBlock[3] : note.m_PlayerBlock[2])
                                                                 : (note.m_PlayerBlock[0] + note.m_PlayerBlock[1]) / 2.0f;
                    const int d = std::clamp(difficulty, 0, Track::kDifficultyCount - 1);
                    const auto& heights = note.m_ButtonType >= 7 ? m_Track->m_RightZZHeight[d] : m_Track->m_LeftZZHeight[d];
                    // The height value lifts the glow above the track: 0.4 gives 1 + 7.5 * 0.4 =
                    // 4. On a flat track only the base of 1 remains.
                    const float h = RelaxedLoad(m_FlatTrackEnabled) ? 0.0f : heights.m_Timeline.ValueAt(command.m_Position);
                    request.pose = m_Track->FrameAtSongPosition(*song, command.m_Position.value,
                                                               math::Vec2(-lateral, 1.0f + 7.5f * h));
                    request.scale = math::Vec3(5.0f);
                    request.color = PaletteColor(*this, note.m_ButtonType);
                }
                // The id must be stored before the note is copied into m_OnHoldNotes, because
                // ClearOldOnHoldParticles kills the particle by the id in that copy.
                note.m_HoldGlowParticle = backend.AddHoldGlow(request, note);
                m_OnHoldNotes.push_back(note);
            }
        }

        // 9. Note heads, far to near.
        for (int i = last - 1; i >= first; --i) {
            if (!isVisible(i)) continue;
            SongCommand& command = *commands[static_cast<size_t>(i)];
            for (SongNote& note : command.m_Notes) {
                const int type = note.m_ButtonType;
                // Wide notes have a head only in songs below version 2; from version 2 on the band
                // pass draws them.
                if (!(type >= 0 && type <= 3) && !(type == 4 && version < 2)) continue;
                if (!Draws(*this, flags, type)) continue;
                if (note.m_Hit && !practicePaused) continue;
                const std::shared_ptr<Transform> pose = note.m_Transform.load();
                if (!pose) continue;
                DrawNoteHead(type, *pose, PaletteColor(*this, type), t, ScaleSamplesByPlaybackSpeed(command.GetTime()),
                             alphaOf(i), 1.0f + rig.m_ViewValue / 100.0f, k, backend);
            }
        }
    }

    backend.Label("clear out old on-hold particles");
    ClearOldOnHoldParticles(k, frame, backend);
}

void Game::ClearOldOnHoldParticles(int k, RaceFrame& frame, NoteDrawBackend& backend) {
    Song* song = t_CurrentSong;
    const Car& rig = m_PlayerCars[k];
    // Walks from the back so that erasing an entry moves only entries already visited. The
    // decrement sits in the test because i is unsigned: a size of 3 visits 2, 1, 0, and an empty
    // list stops at once.
    for (size_t i = m_OnHoldNotes.size(); i-- > 0;) {
        SongNote& entry = m_OnHoldNotes[i];
        if (entry.IsHoldGlowActive(frame.drawTime, entry.m_NoteTime, rig)) continue;
        if (entry.m_HoldGlowParticle != 0) {
            backend.KillParticle(entry.m_HoldGlowParticle);
            if (song) {
                // The list holds copies, so the id must also be cleared in the song's own note, or
                // the hold-glow pass would take it as still glowing. The nearest command need not
                // be the exact one, hence the match on instrument, voice and time.
                const int index = song->FindNearestCommand(entry.m_NoteTime, k);
                if (index >= 0)
                    for (SongNote& note : song->m_PlayerCommands[k][static_cast<size_t>(index)]->m_Notes)
                        if (note.m_Instrument == entry.m_Instrument && note.m_Voice == entry.m_Voice &&
                            note.m_NoteTime == entry.m_NoteTime)
                            note.m_HoldGlowParticle = 0;
            }
        }
        m_OnHoldNotes.erase(m_OnHoldNotes.begin() + static_cast<std::ptrdiff_t>(i));
    }
}
