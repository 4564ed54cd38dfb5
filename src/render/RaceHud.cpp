// The race HUD: the 2-D elements over the composited race picture, once per
// player and frame. Render thread.
#include <GL/glew.h>
#include <SFML/Graphics/CircleShape.hpp>

#include <algorithm>
#include <cmath>
#include <string>

#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/RelaxedAccess.h"
#include "graphics/Bitmap.h"
#include "graphics/Draw2D.h"
#include "graphics/GlCheck.h"
#include "library/SongData.h"
#include "render/FloatRect.h"
#include "render/HudLayout.h"
#include "render/Particle.h"
#include "render/RaceFrame.h"
#include "render/RenderThreadResources.h"
#include "render/ValueMapping.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

// Draws the elements shared by the whole window first, namely timeline, mission requirements and
// track name, and then the readouts of each player in turn. For each player the view matrices are
// installed before the rival markers, and the car's transform is worked out before the labels that
// hang on the track edge. Text and prompt objects in the shared resources are reused, so each is
// given its string or place just before it is drawn. Packed colour and viewport are shared state
// too: code that switches to the whole window must return to the player's viewport, and the
// function ends with the single viewport set.
constexpr float kHudPi = 3.14159265f;

// Works on each component: t 0 gives a, 1 gives b, 0.25 a quarter of the way. t is not clamped
// here, so callers keep it between 0 and 1.
glm::vec4 Blend(const glm::vec4& a, const glm::vec4& b, float t) { return a + (b - a) * t; }

// The player's matrices of this frame into the Game's view transform.
void InstallPlayerView(Game& game, int player) {
    {
        // m_ViewMutex is a std::mutex and cannot be taken twice by one thread, so each lock is
        // confined to its own copy and is gone before the model matrix is reset.
        std::lock_guard<std::mutex> viewLock(game.m_ViewMutex);
        game.m_ViewTransform.m_ProjectionMatrix = game.m_PlayerViews[player].projection;
    }
    {
        std::lock_guard<std::mutex> viewLock(game.m_ViewMutex);
        game.m_ViewTransform.m_ViewMatrix = game.m_PlayerViews[player].view;
    }
    game.m_ViewTransform.ResetModelMatrix();
}

// A track-edge anchor in window pixels.
math::Vec2 EdgeAnchorPixels(Game& game, const math::Vec3 (&chain)[20], float distance, float height,
                            const math::Vec3& position, const math::Vec3& forward, const math::Vec3& right) {
    // The anchor comes back as a fraction of the window: x 0.25 on a window 1920 wide becomes 480
    // pixels.
    const math::Vec2 a = TrackEdgeAnchor(game, chain, distance, height, position, forward, right, nullptr);
    const float w = static_cast<float>(game.m_windowWidth.load(std::memory_order_relaxed));
    const float h = static_cast<float>(game.m_windowHeight.load(std::memory_order_relaxed));
    return math::Vec2(a.x * w, a.y * h);
}

}  // namespace

void Game::DrawRaceHud(RenderThreadResources& hud, const RaceFrame& frame) {
    Song* song = t_CurrentSong;
    // Everything below relies on both pointers, so without a song or track nothing is drawn and no
    // GL state is touched.
    if (!song || !m_Track) return;
    MissionNode* mission = t_CurrentMission;
    // Held to 0 to 2 because the count bounds the loops that index m_PlayerCars and m_PlayerViews.
    const int players = std::clamp(RelaxedLoad(m_NumPlayers), 0, 2);
    const bool editing = Editing() != 0;
    const bool speedRace = m_RaceMode == 2 && !editing;
    const float beats = static_cast<float>(frame.beat);
    // Both pulses run from 0 to 1 and start at 0.5. This one completes a cycle each beat, peaking
    // at beat 0.25; halfPulse takes two beats and peaks at beat 0.5.
    const float pulse = (std::sin(2.0f * kHudPi * beats) + 1.0f) / 2.0f;
    const float halfPulse = std::sin(kHudPi * beats) * 0.5f + 0.5f;
    const float hudAlpha = HudAlpha(frame.cameraHeight);
    // At least 1, since the timeline positions divide by it and a song end of 0 would otherwise
    // break them.
    const float songLength = static_cast<float>(std::max<int64_t>(m_SongEndSample, 1));
    const float stepSeconds = static_cast<float>(frame.trackStep) / 44100.0f;

    SetPackedColor(255, 255, 255, 255);
    SetSingleViewport();
    GL_CHECK(glDisable(GL_DEPTH_TEST));
    const float W = static_cast<float>(m_windowWidth.load(std::memory_order_relaxed));
    const float H = static_cast<float>(m_windowHeight.load(std::memory_order_relaxed));
    const float U = static_cast<float>(m_LayoutWidth.load(std::memory_order_relaxed));
    // The inset of the layout in the window, as a fraction of its width. Elements on the left add
    // it and those on the right subtract it, so both sides move inwards together.
    const float e = HudLeftEdge(W, U);

    int timelineMode = 1;
    // The layout and timelineMode belong together: the rectangle must be converted with the mode
    // chosen for it. The result is in pixels, which the marker and rank positions below count on.
    const ScreenRect timelineLayout = TimelineLayout(players, speedRace, e, timelineMode);
    const ScreenRect timeline = MakeScreenRectFromRect(timelineMode, timelineLayout);

    RaceStep("draw the timeline");
    if (!editing) {
        DrawLines(*this, nullptr, timeline.x, timeline.y + timeline.h, timeline.x + timeline.w,
                  timeline.y + timeline.h, 1.0f, false, nullptr);
        DrawLines(*this, nullptr, timeline.x + timeline.w, timeline.y, timeline.x + timeline.w,
                  timeline.y + timeline.h, 1.0f, false, nullptr);
        // One circle serves the barrier markers and the car dots. It spans half the timeline's
        // height, and as setPosition places its top left corner, the radius is subtracted to
        // centre it on a moment in the song.
        sf::CircleShape dot(0.25f * timeline.h, 30);
        const float radius = 0.25f * timeline.h;
        if (mission && mission->m_DamagingBarriersEnabled) {
            dot.setFillColor(sf::Color(0, 0, 0, 0));
            dot.setOutlineColor(sf::Color(150, 180, 225, 255));
            dot.setOutlineThickness(0.001f * H);
            // Held for the whole walk so that the node list cannot change under the loop.
            std::lock_guard<std::recursive_mutex> lock(m_Track->m_LaneObjectMutex);
            for (const auto& node : m_Track->m_LaneObjects.m_Nodes) {
                if (node.m_Value.m_Type != 5) continue;
                // Nodes are placed in beats but the timeline is linear in samples. A node at
                // sample 2205000 of a song of 4410000 samples lands in the middle.
                const float samples = static_cast<float>(BeatsToSamples(node.m_Position.value));
                dot.setPosition(timeline.x + timeline.w * samples / songLength - radius, timeline.y + 0.3f * timeline.h);
                DrawShape(dot, 1.0f, false, nullptr);
            }
        }
        // The barrier markers may have left their own outline colour on the shared circle, so it
        // is set again for the cars.
        dot.setOutlineColor(sf::Color(255, 255, 255, 255));
        dot.setOutlineThickness(0.001f * H);
        auto ring = [&](Car& rig, bool player) {
            // An inactive player gets no dot, and neither does a car that is not a racer or pace
            // car. Players are filled white, rivals are hollow.
            if (player && !rig.m_Active) return;
            if (!rig.m_Racer && !rig.m_IsPaceCar) return;
            const float progress = static_cast<float>(rig.ToCarTime(frame.drawTime)) / songLength;
            dot.setFillColor(player ? sf::Color(255, 255, 255, 255) : sf::Color(0, 0, 0, 0));
            dot.setPosition(timeline.x + timeline.w * progress - radius, timeline.y + 0.3f * timeline.h);
            DrawShape(dot, 1.0f, false, nullptr);
        };
        // Rivals go first so that a player's dot lies on top where they overlap.
        for (Car* rival : m_ComputerCars)
            if (rival) ring(*rival, false);
        for (int i = 0; i < players; ++i) ring(m_PlayerCars[i], true);

        RaceStep("draw mission requirements");
        if (mission) {
            // The requirements are drawn first because their returned height sets the length of
            // the rule beside them.
            const float height = DrawMissionRequirements(0.7525f - e - 0.044f, 0.018333333f);
            ScreenRect rule = MakeScreenRect(1, 0.7475f - e - 0.044f, 0.014166667f, 0.0f, height + 0.01f);
            // Overrides the converted width, making the rule one pixel wide at any window size.
            rule.w = 1.0f;
            SetPackedColor(255, 255, 255, 255);
            DrawFilledRect(*this, nullptr, rule);
        }

        RaceStep("draw track name");
        if (SongData* data = CurrentSongData()) {
            hud.m_TrackName.SetString(data->m_Name + " - " + data->m_Artist);
            // Set on every frame because the text object keeps the flag. With two players the name
            // is centred, which is why its x is 0 there.
            hud.m_TrackName.m_Centered = players == 2;
            if (players == 2) hud.m_TrackName.Draw(0.0f, 0.06f, 1.0f);
            else hud.m_TrackName.Draw(e + (speedRace ? 0.059375f : 0.016666668f), 0.06f, 1.0f);
        }
    }

    for (int i = 0; i < players; ++i) {
        Car& rig = m_PlayerCars[i];
        InstallPlayerView(*this, i);
        GL_CHECK(glDisable(GL_DEPTH_TEST));
        // One bit per player, 1 for the first and 2 for the second, passed to both particle
        // passes.
        const uint8_t mask = static_cast<uint8_t>(1u << i);

        RaceStep("draw rival hud markers");
        if (!(mission && mission->m_ButtonTutorial != 0)) {
            m_ViewTransform.ResetModelMatrix();
            for (Car* rival : m_ComputerCars) {
                if (!rival) continue;
                DrawRivalMarker(*rival, frame.drawTime, rival->m_IsPaceCar ? hud.m_PaceCarCircle : hud.m_RivalCircle,
                                rig, hud.m_RivalDigits, hud.m_RivalMark);
            }
        }

        if (!editing) {
            RaceStep("draw race clock");
            const float capacity = rig.GetBoostCapacity();
            // Accuracy takes the place of the clock in mode 1 and in missions that demand an
            // accuracy; both use the same text object.
            if (m_RaceMode == 1 || (mission && mission->m_HasAccuracyRequirement)) {
                hud.m_RaceClock.SetString(FormatAccuracy(rig.m_Judgements.GetAccuracy()));
            } else {
                // The main thread stores the finish time when the rig crosses the line.
                const int64_t finish = RelaxedLoad(rig.m_FinishRaceTime);
                // A negative finish time means the rig is still racing, so the running car time is
                // shown. After the finish the clock stands still: 2646000 samples stay at 60
                // seconds.
                const int64_t samples = finish >= 0 ? finish : rig.ToCarTime(frame.drawTime);
                hud.m_RaceClock.SetString(FormatRaceClock(static_cast<double>(samples) / 44100.0));
            }
            if (i == 0) {
                hud.m_RaceClock.Draw(e + (speedRace ? 0.06875f : 0.016666668f), 0.0175f, 1.0f);
            } else {
                // The second player's clock is placed from the right edge of the whole window, so
                // the viewport is widened for it and then put back.
                SetSingleViewport();
                hud.m_RaceClock.Draw((speedRace ? 0.869375f : 0.9375f) - e, 0.0175f, 1.0f);
                SetPlayerViewport(i);
            }
            SetPackedColor(255, 255, 255, 255);

            if (speedRace) {
                RaceStep("draw placement");
                const int n = rig.GetRacePosition(frame.drawTime);
                hud.m_PlacementNumber.SetString(std::to_string(n));
                hud.m_PlacementSuffix.SetString(OrdinalSuffix(n));
                if (i == 0) {
                    hud.m_PlacementSuffix.Draw(e + 0.03333f, 0.0175f, 1.0f);
                    hud.m_PlacementNumber.Draw(e + 0.00633f, 0.0175f, 1.0f);
                    // The slanted line separates placement from clock, running from the top right
                    // corner of its box to the bottom left.
                    if (players == 1) {
                        const ScreenRect slant = MakeScreenRect(1, e + 0.046875f, 0.0175f, 0.0140625f, 0.053333f);
                        DrawLines(*this, nullptr, slant.x + slant.w, slant.y, slant.x, slant.y + slant.h, 1.0f, false,
                                  nullptr);
                    }
                } else {
                    SetSingleViewport();
                    hud.m_PlacementSuffix.Draw(0.975f - e, 0.0175f, 1.0f);
                    hud.m_PlacementNumber.Draw(0.94875f - e, 0.0175f, 1.0f);
                    SetPlayerViewport(i);
                }
            }

            if (ShowsLeaderboardRank(players, editing, rig.m_LeaderboardRank)) {
                const float x0 = timeline.x + timeline.w + 0.018f * H;
                hud.m_RankNumber.SetString(std::to_string(rig.m_LeaderboardRank));
                hud.m_RankSuffix.SetString(OrdinalSuffix(rig.m_LeaderboardRank));
                hud.m_RankNumber.Draw(x0, 0.017f * H, 1.0f);
                // The suffix starts after the measured width of the number, so the number's string
                // must be set before this point.
                hud.m_RankSuffix.Draw(x0 + static_cast<float>(hud.m_RankNumber.GetPixelWidth()) + 0.015f * H,
                                      0.017f * H, 1.0f);
                hud.m_RankLabel.Draw(x0, 0.074f * H, 1.0f);
            }

            float limits[3];
            // The array starts uninitialised, so its values may be read only when GetTimeLimit
            // returns true.
            if (mission && mission->GetTimeLimit(limits)) {
                const float t = static_cast<float>(rig.ToCarTime(frame.drawTime)) / 44100.0f;
                for (int k = 0; k < 3; ++k) {
                    // The player's time as a share of each limit moves that medal along the
                    // timeline: 30 seconds against a limit of 60 give 0.5. Shares of zero or less
                    // are skipped.
                    const float f = SafeFraction(t, limits[k]);
                    if (f <= 0.0f) continue;
                    DrawSpinningMedal({TimelineMedalX(timeline, f), timeline.y, timeline.h, timeline.h}, 0, k, 1.0f);
                }
            }

            GL_CHECK(glDisable(GL_CULL_FACE));
            GL_CHECK(glDisable(GL_DEPTH_TEST));
            math::Vec3 position;
            math::Quat rotation;
            rig.GetTransform(position, rotation, frame.drawTime, frame.drawTime, nullptr, nullptr);
            // The car's own right and forward axes in world space, needed by the track-edge
            // anchors further down.
            const math::Vec3 right = math::Rotate(rotation, math::Vec3(1.0f, 0.0f, 0.0f));
            const math::Vec3 forward = math::Rotate(rotation, math::Vec3(0.0f, 0.0f, 1.0f));
            // One condition for the boost bar and the boost indicator, so that they follow the
            // same mode and mission rules.
            const bool boostShown = IsBoostAllowed() && m_RaceMode != 1 && (!mission || mission->m_BoostEnabled);

            glm::vec4 healthBackground(0.8f, 0.8f, 0.8f, 1.0f);
            if (players == 1) {
                RaceStep("draw health bar");
                // The bar covers health and shield together. With 100 maximum health and 50
                // maximum shield, 75 health reach 0.5 of it. d follows the displayed health and h
                // the real one.
                const float total = rig.GetMaxHealth() + rig.m_MaxShield;
                const float d = SafeFraction(RelaxedLoad(rig.m_HealthShown), total);
                const float health = RelaxedLoad(rig.m_Health);
                const float h = SafeFraction(health, total);
                // Later choices override earlier ones: light grey, then red for the hard bar, then
                // whatever an active campaign picks, and last the pulsing colour below 10 health.
                // The boost background receives the outcome as well.
                if (UsesHardHealthBar()) healthBackground = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
                for (auto& campaign : m_Campaigns)
                    if (campaign && campaign->m_Active) campaign->HealthBarColor(healthBackground);
                if (health < 10.0f)
                    healthBackground = glm::vec4(0.75686276f + 0.16862744f * 2.0f * pulse,
                                                 0.9254902f - 0.16862744f * 2.0f * pulse,
                                                 0.8862745f - 0.12941176f * 2.0f * pulse, 1.0f);
                auto& bars = hud.m_Bars;
                bars[RenderThreadResources::HealthBackground].Draw(0.0f, 1.0f, healthBackground, 0.86f);
                bars[RenderThreadResources::HealthBar].Draw(0.0f, 1.0f, glm::vec4(0, 0, 0, 1), 0.25f);
                // Full colour from half of maximum health upwards, then fading to red: at a
                // quarter of the maximum, f is 0.5 and the fill is an even mix.
                const float f = std::clamp(SafeFraction(health, 0.5f * rig.GetMaxHealth()), 0.0f, 1.0f);
                glm::vec4 fill = Blend(glm::vec4(1, 0, 0, 1), ColorToVec4(NoteColorForType(5)), f);
                // The flag is stored by the mission dialog step, and stays until a later entry
                // clears it.
                if (m_HighlightHealth.load(std::memory_order_relaxed)) fill = Blend(fill, glm::vec4(1.0f), halfPulse);
                HealthBarModel& bar = bars[RenderThreadResources::HealthBar];
                for (const BarSegment& part : HealthBarSegments(d, h, fill)) bar.Draw(part.from, part.to, part.colour, 0.86f);
                if (rig.m_MaxShield > 0.0f) {
                    // The shield begins where the longer of displayed and real health ends, so it
                    // does not cover the health segments while the two differ.
                    const float from = std::max(d, h);
                    const float grey = (pulse + 2.0f) * 0.5f;
                    bar.Draw(from, from + SafeFraction(RelaxedLoad(rig.m_Shield), rig.GetMaxHealth()),
                             glm::vec4(grey, grey, grey, 1), 0.86f);
                }

                if (boostShown) {
                    RaceStep("draw boost bar");
                    const int64_t since = frame.drawTime - RelaxedLoad(rig.m_BoostStart);
                    // Starts at 0 when the boost begins and reaches 1 a second later, so the bar
                    // flashes white and eases back to its colour; after 11025 samples it is a
                    // quarter of the way.
                    const float fade = std::clamp(static_cast<float>(since) / 44100.0f, 0.0f, 1.0f);
                    const glm::vec4 background = BoostBackgroundColour(since, healthBackground);
                    bars[RenderThreadResources::BoostBackground].Draw(0.0f, 1.0f, background, 0.86f);
                    HealthBarModel& boost = bars[RenderThreadResources::BoostBar];
                    boost.Draw(0.0f, 1.0f, glm::vec4(0, 0, 0, 1), 0.25f);
                    const float power = SafeFraction(RelaxedLoad(rig.m_BoostPower), capacity);
                    glm::vec4 colour = mission && mission->m_BacktraceWeapon ? glm::vec4(1.0f, 0.5f, 0.5f, 1.0f)
                                                                              : ColorToVec4(NoteColorForType(7));
                    colour = Blend(glm::vec4(1.0f), colour, fade);
                    if (rig.HyperLockoutPassed(frame.drawTime)) colour = Blend(colour, glm::vec4(1.0f), pulse);
                    // The yellow pulse spans the whole bar and must come before the fill, which
                    // then covers the charged part and leaves the pulse showing in the empty rest.
                    if (m_HighlightBoostCharges.load(std::memory_order_relaxed))
                        boost.Draw(0.0f, 1.0f, Blend(glm::vec4(0, 0, 0, 1), glm::vec4(1, 1, 0, 1), halfPulse), 0.86f);
                    boost.Draw(0.0f, power, colour, 0.86f);
                    // Pending power continues where the current power ends: 0.4 charged and 0.2
                    // pending give a grey piece from 0.4 to 0.6.
                    boost.Draw(power, power + SafeFraction(rig.GetDisplaySpeed(rig.m_PendingPower), capacity),
                               glm::vec4(0.4f, 0.4f, 0.4f, 1.0f), 0.86f);
                }
            }

            SetPlayerViewport(i);
            // Set outside the single-player block because the two-player panel draws the same
            // text.
            hud.m_SpeedValue.SetString(FormatSpeedValue(rig.GetSpeedFactor()));

            const float offset = m_TrackEdgeHudOffset;
            if (players == 1) {
                RaceStep("draw health label");
                // Both anchors share one distance from the track edge and differ in height, so the
                // line stands as a pole from 3.1 down to 0, with the label beside its top.
                const math::Vec2 a1 =
                    EdgeAnchorPixels(*this, frame.barChains[0], offset + 2.6f, 3.1f, position, forward, right);
                const math::Vec2 a2 =
                    EdgeAnchorPixels(*this, frame.barChains[0], offset + 2.6f, 0.0f, position, forward, right);
                SetPackedColor(255, 255, 255, 255);
                DrawLineOnWindow(*this, a1.x, a1.y, a2.x, a2.y, 1.0f, false, nullptr);
                hud.m_HealthLabel.Draw(a1.x + static_cast<float>(hud.m_HealthLabel.GetPixelHeight()), a1.y, hudAlpha);

                if (m_RaceMode != 1) {
                    RaceStep("draw speedometer");
                    const math::Vec2 b1 =
                        EdgeAnchorPixels(*this, frame.barChains[0], offset + 2.4f, 4.2f, position, forward, right);
                    const math::Vec2 b2 =
                        EdgeAnchorPixels(*this, frame.barChains[0], offset + 2.4f, 0.0f, position, forward, right);
                    // Unlike the health line, this one fades with hudAlpha. The clamp comes before
                    // the cast because a value outside the byte's range would be undefined.
                    SetPackedColor(255, 255, 255, static_cast<uint8_t>(std::clamp(hudAlpha, 0.0f, 1.0f) * 255.0f));
                    DrawLineOnWindow(*this, b1.x, b1.y, b2.x, b2.y, 1.0f, false, nullptr);
                    // The dial scales with the window, 29.16 pixels at a height of 1080, and the
                    // speed value to its right is offset by the same s so that they do not
                    // overlap.
                    const float s = 0.027f * H;
                    const float labelHeight = static_cast<float>(hud.m_VelocityLabel.GetPixelHeight());
                    const float x0 = b1.x + labelHeight;
                    hud.m_SpeedValue.Draw(x0 + s + 0.5f * labelHeight, b1.y + 1.5f * labelHeight, hudAlpha);
                    hud.m_VelocityLabel.Draw(x0, b1.y, hudAlpha);
                    const ScreenRect square{x0, b1.y + 1.5f * labelHeight, s, s};
                    if (m_SpeedometerBitmap) m_SpeedometerBitmap->Draw(square, hudAlpha, 1, 0);
                    DrawSpeedometerNeedle(square, static_cast<float>(SpeedPercent(rig.GetSpeedFactor())), hudAlpha);
                }
            }

            // The tutorial flag takes away the prompt and the edge label, but the boost bar above
            // is drawn regardless of it.
            if (boostShown && !m_BoostDisabledForTutorial.load(std::memory_order_relaxed)) {
                RaceStep("draw boost indicator");
                // Collects what the two prompt decisions need, so that readiness and label are
                // judged on the same values. songTime carries the draw time in samples, not
                // seconds.
                BoostPromptState state;
                state.backtraceWeapon = mission && mission->m_BacktraceWeapon;
                state.hyperTutorial = mission && mission->m_HyperTutorial;
                state.missionTutorial = mission && mission->m_Tutorial;
                state.boostPromptFlag = rig.m_BoostPromptFlag;
                state.hyperDrift = RelaxedLoad(rig.m_HyperDrift);
                state.boostReady = rig.IsBoostReady(frame.drawTime);
                state.rigLevel = RelaxedLoad(rig.m_RigLevel);
                state.songTime = static_cast<float>(frame.drawTime);
                state.boostPower = RelaxedLoad(rig.m_BoostPower);
                state.capacity = capacity;
                if (BoostPromptReady(state)) {
                    const float v = halfPulse * hudAlpha;
                    const BoostPromptLabel which = ChooseBoostPromptLabel(state);
                    RenderText& label = which == BoostPromptLabel::Fire    ? hud.m_FireLabel
                                        : which == BoostPromptLabel::Hyper ? hud.m_HyperLabel
                                                                           : hud.m_BoostLabel;
                    label.Draw(W / 2.0f - 2.0f * static_cast<float>(label.GetPixelWidth()), 0.189f * H, v, 2.0f);
                    ButtonPrompt& prompt =
                        m_TapToBoostEnabled && which == BoostPromptLabel::Hyper ? hud.m_HyperPrompt : hud.m_BoostPrompt;
                    // Passing the prompt's own m_Action back changes its place and keeps its
                    // action. m_BoostPrompt can be drawn twice in a frame, here and beside the
                    // edge label, so it must be placed before each draw.
                    prompt.SetAction({0.848f, 0.184f, 0.03f, 0.03f}, prompt.m_Action, 2);
                    prompt.Draw(v);
                }
                const math::Vec2 c1 =
                    EdgeAnchorPixels(*this, frame.barChains[1], offset + 2.6f, 3.1f, position, forward, right);
                const math::Vec2 c2 =
                    EdgeAnchorPixels(*this, frame.barChains[1], offset + 2.6f, 0.0f, position, forward, right);
                SetPackedColor(255, 255, 255, 255);
                DrawLineOnWindow(*this, c1.x, c1.y, c2.x, c2.y, 1.0f, false, nullptr);
                // With no boost power left the label and its prompt stay visible at half strength.
                const float labelAlpha = (RelaxedLoad(rig.m_BoostPower) > 0.0f ? 1.0f : 0.5f) * hudAlpha;
                const float pw = static_cast<float>(hud.m_BoostLabel.GetPixelWidth());
                const float ph = static_cast<float>(hud.m_BoostLabel.GetPixelHeight());
                // The label ends one text height to the left of the anchor, and the prompt goes to
                // the right of it.
                hud.m_BoostLabel.Draw(c1.x - pw - ph, c1.y, labelAlpha);
                FloatRect square{c1.x + 2.0f * ph, c1.y, ph, ph};
                square.Inflate(0.02f * H);
                hud.m_BoostPrompt.SetAction({square.left, square.top, square.width, square.height}, 9, 0);
                hud.m_BoostPrompt.Draw(labelAlpha);
            }

            if (players == 2)
                DrawTwoPlayerPanel(rig, hud.m_VelocityLabel, hud.m_SpeedValue, hud.m_HealthLabel, hud.m_BoostLabel);
            // Set again whatever the panel left behind, since the particles and training wheels
            // below belong to this player.
            SetPlayerViewport(i);
        }
        RaceStep("draw more particles");
        DrawParticles(false, stepSeconds, 0, mask);

        RaceStep("draw training wheels");
        const bool tutorialButtons = mission && mission->m_ButtonTutorial != 0;
        // Button prompts are for a lone player who is neither wrecked, paused, editing nor
        // boosting, and they give way to a speaking dialog. Beyond that, rig level 0, the training
        // wheels flag or a button tutorial must ask for them.
        if (!RelaxedLoad(rig.m_Wrecked) && !editing && !IsPaused() && !rig.GetBoostFlag() &&
            g_LiveSpeakingDialogs.load(std::memory_order_relaxed) == 0 && players == 1 &&
            (RelaxedLoad(rig.m_RigLevel) == 0 || m_TrainingWheels.load(std::memory_order_relaxed) || tutorialButtons)) {
            // m_PromptFade counts towards invisible: 0 shows the prompts fully, 1 hides them.
            const float k = 1.0f - rig.m_PromptFade;
            const Track::WhichButtonsToDraw shown =
                m_Track->m_ButtonsToDraw.HeldValue(static_cast<float>(frame.beat));
            const bool gamepad = m_LastInputDevice.load(std::memory_order_relaxed) == 1;
            // Runs downwards, so where buttons overlap the lower column is drawn later and lies on
            // top.
            for (int c = 9; c >= 0; --c) {
                if (!PickForButtonType(shown, c)) continue;
                const math::Vec3& point = frame.trainingWheelPoints[c];
                FloatRect r{point.x * W, point.y * H, 0.06f * W, 0.06f * H};
                // Makes a square standing on the point: at 960, 540 in a window 1080 high, the
                // side is 64.8, left 927.6 and top 475.2. The width is replaced after the shifts,
                // which use the height alone.
                r.left -= r.height / 2.0f;
                r.top -= r.height;
                r.width = r.height;
                if (gamepad) r.Inflate(0.2f * r.height);
                // -1 means no column is prompted and all show at full strength. Otherwise the
                // prompted one stays at 1 and the rest drop to 0.1.
                float m = rig.m_PromptedColumn == -1 ? 1.0f : 0.1f;
                if (c == rig.m_PromptedColumn) {
                    m = 1.0f;
                    const float t1 = static_cast<float>(frame.drawTime - rig.m_PromptStart);
                    // Falls from 1 to 0 in a third of a second. It scales a wobble that dies away,
                    // leaving the prompted button enlarged by the constant 0.3 of its height.
                    const float u = MapRangeClamped(t1, 0.0f, 14700.0f, 1.0f, 0.0f);
                    r.Inflate(0.2f * r.height * u * std::sin(15.0f * u) + 0.3f * r.height);
                    const float moved = static_cast<float>(frame.drawTime - rig.m_PromptMoved);
                    // Lifts the button smoothly over an eighth of a second, by 16.875 pixels at
                    // most in a window 1080 high.
                    r.top -= H / 64.0f * std::clamp(moved / 5512.5f, 0.0f, 1.0f);
                    if (rig.m_PromptedHold) {
                        const float lw = static_cast<float>(hud.m_HoldLabel.GetPixelWidth());
                        const float lh = static_cast<float>(hud.m_HoldLabel.GetPixelHeight());
                        // Uses the rectangle after growth and lift, so the label stays centred
                        // above the button as it moves.
                        hud.m_HoldLabel.Draw(r.left + r.width / 2.0f - lw / 2.0f, r.top - 1.1f * lh, 1.0f);
                    }
                }
                if (c == rig.m_HitColumn && m_ButtonBackgroundGlowBitmap) {
                    FloatRect glow = r;
                    // The glow works on a copy so that the button keeps its size, and it is drawn
                    // first to lie behind it. It fades out over half a second from the hit.
                    glow.Inflate(r.width / 2.0f);
                    const float fade = MapRangeClamped(static_cast<float>(frame.drawTime - rig.m_HitTime), 0.0f,
                                                       22050.0f, 1.0f, 0.0f);
                    const glm::vec4 tint = ColorToVec4(NoteColorForType(c));
                    m_ButtonBackgroundGlowBitmap->Draw({glow.left, glow.top, glow.width, glow.height}, fade * k, 0, 0,
                                                       &tint);
                }
                const float pressed = c < 10 ? m_RaceCamera[i].pressed[c] : 0.0f;
                DrawInputPrompt(c, {r.left, r.top, r.width, r.height}, m * k, pressed, true);
            }
        }

        RaceStep("draw mission meters");
        // Each player's meters start again from row 0; otherwise the second player's would carry
        // on from the first's.
        m_MeterRow = 0;
        if (mission && mission->m_StaticElectricity) {
            // The meters take a fraction, and 50 counts as full here: a charge of 25 gives 0.5.
            // For heat the full mark is 30.
            hud.m_Meters[0].m_Value = rig.m_StaticCharge / 50.0f;
            hud.m_Meters[0].Draw(*this, 1.0f);
        }
        if (mission && mission->m_HotArea) {
            hud.m_Meters[1].m_Value = rig.m_Heat / 30.0f;
            hud.m_Meters[1].Draw(*this, 1.0f);
        }
        if (mission && mission->m_SanityMeter) {
            hud.m_Meters[3].m_Value = SafeFraction(rig.m_Sanity, rig.m_MaxSanity);
            hud.m_Meters[3].Draw(*this, 1.0f);
        }
        // The damage meter needs no mission. It goes away one second after the recorded display
        // time.
        if (frame.drawTime - rig.m_DamageDisplayTime < 44100) {
            hud.m_Meters[4].m_Value = rig.m_DamageDisplay;
            hud.m_Meters[4].Draw(*this, 1.0f);
        }

        RaceStep("draw particles layer 1");
        GL_CHECK(glDisable(GL_DEPTH_TEST));
        // The second particle layer follows the prompts and meters so that it lies over them,
        // while layer 0 was drawn beneath.
        DrawParticles(false, stepSeconds, 1, mask);

        RaceStep("draw combo counter");
        // The counter shows for half a second after the combo last grew, so a combo that stops
        // growing drops out of sight. Its height on screen follows the camera pitch.
        if (frame.drawTime - rig.m_ComboGrewTime < 22050 && !rig.GetBoostFlag() && rig.m_Combo > 0 && !editing) {
            hud.m_Combo.m_Centered = true;
            hud.m_Combo.SetString(std::to_string(rig.m_Combo));
            hud.m_Combo.Draw(0.0f, MapSignedToBand(frame.cameraPitch), 1.0f);
        }
    }
    SetSingleViewport();
}
