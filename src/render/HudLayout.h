#pragma once
// The race HUD's texts and layout values as plain functions of their inputs,
// so that the pass and the tests compute them the same way.
#include <cstdint>
#include <string>

#include <vector>

#include <glm/glm.hpp>

#include "graphics/ScreenRect.h"

// The race time as minutes, "'", two-digit seconds, a double quote and
// three-digit milliseconds (65.25 s reads 1'05"250); negative or not finite
// times read 0'00"000.
std::string FormatRaceClock(double seconds);
// An accuracy of 0..1 as a percentage with two decimals and "%" ("97.25%").
std::string FormatAccuracy(float accuracy);
// The speed readout int(100 / factor): 0 for a factor that is 0 or not finite,
// else clamped to the int range.
int SpeedPercent(float speedFactor);
// The speed value text: the percentage followed by "% ".
std::string FormatSpeedValue(float speedFactor);
// The left-edge offset e: the window's left edge in units of the 16:10 area,
// relative to it (negative when the window is wider than 16:10).
float HudLeftEdge(float windowWidth, float layoutWidth);
// The HUD's alpha: 1 up to camera height 10, 0 from 50.
float HudAlpha(float cameraHeight);
// A fraction num / den that is 0 when den is 0 or the result is not finite.
float SafeFraction(float numerator, float denominator);
// The rank shows with one player, no editor and a rank other than -1.
bool ShowsLeaderboardRank(int players, bool editing, int rank);
// The timeline's layout rectangle (mode 1 for one player, mode 2 for two) and
// its mode.
ScreenRect TimelineLayout(int players, bool speedRace, float e, int& mode);
// A time medal's left x on the timeline (pixels): it moves by f^0.975 and on
// past the timeline's end.
float TimelineMedalX(const ScreenRect& timeline, float fraction);

// The boost prompt's label.
enum class BoostPromptLabel { Boost, Hyper, Fire };
struct BoostPromptState {
    bool backtraceWeapon = false;
    bool hyperTutorial = false;
    bool missionTutorial = false;
    bool boostPromptFlag = true;
    bool hyperDrift = false;
    bool boostReady = false;
    int rigLevel = 0;
    float songTime = 0.0f;
    float boostPower = 0.0f;
    float capacity = 0.0f;
};
// Whether the prompt shows: with the weapon at full power, else a beginner
// (or tutorial) rig above 70 % with a boost ready once the song runs; never in
// hyper drift.
bool BoostPromptReady(const BoostPromptState& state);
BoostPromptLabel ChooseBoostPromptLabel(const BoostPromptState& state);

// "BOOST ACTIVATED" shows strictly within 44100 samples after the activation,
// while the game is not paused.
bool ShowsBoostActivated(int64_t trackTime, int64_t activatedTime, bool paused);
// The tutorial restart's black: while the restart runs it darkens over one
// second of track time (`sinceStart` samples) with the text at full alpha;
// after it ended (`sinceEndMs`, -1 none) it stays black 1 s and fades in over
// the next. Returns the black's alpha 0..255 (0: nothing drawn) and the
// text's alpha 0..1.
float TutorialResetAlpha(bool active, int64_t sinceStart, int32_t sinceEndMs, float& textAlpha);

// A rival's HUD marker: none for a wrecked rig, a non-racer more than 3 s
// ahead of the song time, or a rig more than 5 s behind the player.
bool RivalMarkerShown(bool wrecked, bool racer, int64_t aheadOfSong, int64_t behindPlayer);
// The marker's x (0..1) beside a rig on screen at x with aspect a = W / H: to
// the left more than 0.025 / a left of the centre, to the right more than that
// right of it; between, the side the flag keeps (set: left). Updates the flag.
float MarkerSideX(float x, float aspect, bool& left);
// A pixel point clamped into the window with margin u, moved along the line to
// the window's centre so its direction from the centre stays.
void ClampMarkerToWindow(float& x, float& y, float width, float height, float u);

// One part of the health bar: fractions from..to in a colour.
struct BarSegment {
    float from = 0.0f;
    float to = 0.0f;
    glm::vec4 colour{1.0f};
};
// The health bar's fill for displayed health d and health h (fractions of the
// total): the fill to the lower of them, then a red lost part (d above h) or a
// white gained part (h above d).
std::vector<BarSegment> HealthBarSegments(float displayed, float health, const glm::vec4& fill);
// The boost bar's background: white at a boost's start, the health bar's
// background colour 44100 samples later.
glm::vec4 BoostBackgroundColour(int64_t sinceBoost, const glm::vec4& healthBackground);

// The action whose binding a prompt shows: the dedicated hyper (10) shows the
// boost's (9).
int PromptBindingAction(int action);
// The key text's scale in a prompt of height h: names under 3 characters by
// height (h / 2k), longer ones by width (h / l); 0 before the text is laid out.
float KeyTextScale(size_t characters, float rectHeight, float pixelHeight, float pixelWidth);
