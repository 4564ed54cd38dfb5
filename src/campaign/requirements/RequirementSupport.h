#pragma once
// What the objective kinds share: the mission's rating and note count, the
// halved counts of the first audible-cues mode, saturating conversions, the
// song position of the calling thread and the texts' number formats.
#include <cstdint>
#include <string>

class Car;
class FontInfo;
class MissionNode;
class RenderText;

// "missionDifficultyRating" for the formulas: an absent (the lowest float) or
// non-finite rating counts as 0.
float MissionRating(const MissionNode& mission);
// The rating held to 0..1.
float ClampedRating(const MissionNode& mission);
// A float or double as an int, truncated; NaN is 0 and values beyond the int
// range take its ends.
int32_t SaturatingInt(double value);
// The notes of the mission's song at the song difficulty of a tier; an
// optional objective of no tier (4) takes the standard tier's.
int NoteCountFor(const MissionNode& mission, int tier);
// A count after the first audible-cues mode's halving.
int32_t CountTarget(int32_t count);
// Whether an evaluation on this thread may act (narrate, raise events, write
// the per-race fields): the render thread's only computes.
bool EvaluationActs();
// The calling thread's song position in samples: the main loop's song time on
// the game threads, the published playback position on the render thread.
int64_t CurrentSongPosition();
// A float as the stream writes it by default (six significant digits).
std::string DefaultFloatText(float value);
// m'ss of a time in seconds (minutes, "'", two-digit seconds).
std::string MinutesSecondsText(float seconds);
// Speaks a medal or pace change (force off, interrupt on, polite on) and logs it.
void NarrateObjective(const char* text);
// Plays one of the race's objective sounds from the rig.
void PlayObjectiveSound(Car& rig, const char* name);
// The count labels' font: the Game's second Rajdhani-Bold, 0.016921837, mode 1.
void UseCountLabelFont(RenderText& label);
// A meter label's font ("Fonts/RobotoMono-Light.ttf", 0.012, mode 2) and text.
void UseMeterLabel(RenderText& label, const char* text);
// A "m/n" count label, rebuilt only when a number changed.
void SetCountLabel(RenderText& label, int32_t& shown, int32_t value, int32_t of);
