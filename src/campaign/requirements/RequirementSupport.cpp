/*
 * Supplies the objectives with their shared arithmetic, texts, sounds and label handling. Derived
 * targets usually take a note count, scale it by a rating and pass through SaturatingInt;
 * CountTarget is applied later, when a target is read. Helpers that need Game cope with its
 * absence by returning a plain value or leaving the label's font alone.
 */
#include "campaign/requirements/RequirementSupport.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "ui/Narrator.h"
#include "graphics/RenderText.h"
#include "library/SongData.h"
#include "race/Car.h"
#include "race/RaceEffects.h"

float MissionRating(const MissionNode& mission) {
    const float r = mission.m_DifficultyRating;
    // The lowest float is itself finite, so isfinite alone would let it through.
    if (!std::isfinite(r) || r == std::numeric_limits<float>::lowest()) return 0.0f;
    return r;
}

float ClampedRating(const MissionNode& mission) { return std::min(1.0f, std::max(0.0f, MissionRating(mission) - 0.0f)); }

// Converting an out-of-range double to int is undefined in C++, so the ends are handled before the
// cast. NaN goes first because it compares false with both bounds.
int32_t SaturatingInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int NoteCountFor(const MissionNode& mission, int tier) {
    const SongData* song = mission.m_Song;
    // No song means no notes, so targets scaled from this count come out as 0.
    if (!song) return 0;
    const int t = tier >= 0 && tier <= 3 ? tier : 1;
    return song->GetNoteCount(mission.m_SongDifficulty[t]);
}

int32_t CountTarget(int32_t count) {
    const Game* game = Game::Get();
    // Integer division rounds toward zero: 7 becomes 3 and 1 becomes 0. Pass the stored count,
    // since an already halved one would be halved again.
    return game && game->m_GameMode == 1 ? count / 2 : count;
}

bool EvaluationActs() { return t_ThreadRole != 3; }

int64_t CurrentSongPosition() {
    const Game* game = Game::Get();
    if (!game) return 0;
    // Role 3 is the render thread, which gets its position through a call instead of reading
    // m_SongTime.
    return t_ThreadRole == 3 ? game->GetSongTimeSamples() : game->m_SongTime;
}

std::string DefaultFloatText(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// 125.7 seconds give 2 minutes and a rest of 5, written as 2'05. The rest is worked out in 64 bits
// so that 60 times the minutes cannot overflow.
std::string MinutesSecondsText(float seconds) {
    const int32_t minutes = SaturatingInt(seconds / 60.0f);
    const int64_t rest = static_cast<int64_t>(SaturatingInt(std::floor(seconds))) - 60 * static_cast<int64_t>(minutes);
    char digits[24];
    std::snprintf(digits, sizeof digits, "%02lld", static_cast<long long>(rest));
    return std::to_string(minutes) + "'" + digits;
}

void NarrateObjective(const char* text) {
    Logger::Get() << "objective narrates: " << text << "\n";
    Narrator::Get().Narrate(text, false, true, true);
}

void PlayObjectiveSound(Car& rig, const char* name) { race::PlaySound(name, rig.m_SoundSource, 1.0f, 1.0f, 0.0f); }

void UseCountLabelFont(RenderText& label) {
    if (Game* game = Game::Get()) label.SetFont(&game->m_FontRajdhaniBold2, 0.016921837f, 1);
}

void UseMeterLabel(RenderText& label, const char* text) {
    if (Game* game = Game::Get()) label.SetFont(&game->m_FontRobotoMonoLight, 0.012f, 2);
    label.SetString(text);
}

void SetCountLabel(RenderText& label, int32_t& shown, int32_t value, int32_t of) {
    // The empty test makes sure a first text is built even if shown already equals value. A change
    // in the second number alone does not trigger a rebuild.
    if (shown == value && !label.m_String.empty()) return;
    shown = value;
    label.SetString(std::to_string(value) + "/" + std::to_string(of));
}
