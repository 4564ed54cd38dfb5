/*
 * Builds the race's sound effects from a constant table and finds them again by name. The
 * constructor turns each row into one heap-allocated SoundEffect, which the map owns under the
 * row's name. Lookups lend out plain pointers into that map, so a caller must not delete one or
 * use it after this object is gone. The file path comes from the effect's own name, not from the
 * map key.
 */
#include "audio/RaceSoundEffects.h"

#include "audio/SoundEffect.h"

namespace {

// The table fills these fields by position, so their order must match its columns. Swapping the
// two floats or the two bools would still compile and silently change every row. Loop and kept are
// independent: "CoinLoop" loops without being kept, while "barrierHit" is kept without looping.
struct EffectRow {
    const char* name;
    float volume;
    float rateVariation;
    int copies;
    bool loop;
    bool kept;
};

// File, volume, rate variation, copies per play, loop, kept (never taken over).
constexpr EffectRow kRows[] = {
    {"speed_boost_01", 0.5f, 0.1f, 1, false, false},
    {"steering_end", 0.5f, 0.1f, 1, false, false},
    {"hyperActivate", 0.6f, 0.1f, 2, false, false},
    {"hyperBegin", 0.6f, 0.1f, 1, false, false},
    {"hyperend", 0.4f, 0.1f, 1, false, false},
    {"speed_boost_unlock_01", 0.7f, 0.0f, 1, false, true},
    {"bonus_objective_progress", 0.7f, 0.0f, 1, false, false},
    {"player_miss_01", 0.4f, 0.1f, 1, false, false},
    {"player_miss_03", 0.25f, 0.1f, 2, false, false},
    {"healing_02", 0.7f, 0.0f, 1, false, true},
    {"rival_engine_loop_03", 4.0f, 0.0f, 1, true, true},
    {"botengine", 6.0f, 0.0f, 1, true, true},
    {"car_engine_loop_01", 1.25f, 0.0f, 1, true, true},
    {"driftSound", 1.5f, 0.0f, 1, true, true},
    {"barrierHit", 0.8f, 0.1f, 1, false, true},
    {"rigDeath", 0.4f, 0.0f, 1, false, true},
    {"hyperzoom", 0.2f, 0.01f, 2, false, true},
    {"staticGain1", 0.4f, 0.01f, 2, false, false},
    {"staticGain2", 0.4f, 0.01f, 2, false, false},
    {"staticDischarge", 1.0f, 0.01f, 2, false, false},
    {"StaticLoop", 0.8f, 0.0f, 1, true, true},
    {"fireStart", 1.0f, 0.01f, 2, false, false},
    {"fireLoop", 0.8f, 0.0f, 1, true, true},
    {"boostPowerCancel", 0.2f, 0.05f, 2, false, false},
    {"boostPowerUp", 0.2f, 0.01f, 2, false, false},
    {"boostPowerFull", 0.3f, 0.01f, 2, false, false},
    {"sanityCollect", 0.1f, 0.05f, 2, false, false},
    {"boostAttack", 0.6f, 0.05f, 2, false, false},
    {"turboSpeedBoost", 0.1f, 0.05f, 2, false, false},
    {"evade", 1.0f, 0.05f, 2, false, false},
    {"pulseRouterImpact", 0.4f, 0.05f, 2, false, false},
    {"ForceFieldFX003", 1.0f, 0.0f, 1, true, true},
    {"WhiteBarrier", 1.0f, 0.0f, 1, true, true},
    {"WhistlingWindLoop", 0.4f, 0.0f, 1, true, true},
    {"StartDrafting", 0.6f, 0.05f, 2, false, false},
    {"healthbar", 1.0f, 0.0f, 1, true, true},
    {"powerbar", 1.0f, 0.0f, 1, true, true},
    {"ForceFieldLoop001", 1.25f, 0.0f, 1, true, true},
    {"TurnCue", 0.3f, 0.0f, 1, false, false},
    {"StraightCue", 0.3f, 0.0f, 1, false, false},
    {"proximitybeep", 0.13f, 0.0f, 1, true, true},
    {"leechsound", 0.4f, 0.05f, 2, false, false},
    {"CoinSpawn", 0.4f, 0.05f, 2, false, false},
    {"CoinLoop", 2.0f, 0.0f, 1, true, false},
    {"CoinCollect", 0.4f, 0.05f, 2, false, false},
    {"CoinFail", 0.4f, 0.05f, 2, false, false},
    {"CourseStart", 0.3f, 0.05f, 2, false, false},
    {"Splash_submerge", 0.75f, 0.01f, 1, false, false},
    {"Water_submerge", 0.75f, 0.01f, 1, false, false},
    {"Water_emerge", 0.75f, 0.02f, 2, false, false},
    // The GREAT and GOOD judgement sounds, when the audio cues screen turns them on.
    {"Judgement_Great_Early", 0.5f, 0.05f, 2, false, false},
    {"Judgement_Good_Early", 0.5f, 0.05f, 2, false, false},
    {"Judgement_Great_Late", 0.5f, 0.05f, 2, false, false},
    {"Judgement_Good_Late", 0.5f, 0.05f, 2, false, false},
    // The story's typing, radio and room sounds.
    {"ComputerText1", 0.4f, 0.05f, 1, false, false},
    {"ComputerText2", 0.4f, 0.05f, 1, false, false},
    {"DigitalText1", 0.2f, 0.0f, 1, false, false},
    {"DigitalText2", 0.2f, 0.0f, 1, false, false},
    {"CBRadioBlip1", 0.05f, 0.1f, 2, false, false},
    {"CBRadioBlip2", 0.05f, 0.1f, 2, false, false},
    {"CBRadioBlip3", 0.05f, 0.1f, 2, false, false},
    {"CBRadioBlip4", 0.05f, 0.1f, 2, false, false},
    {"RadioStaticNoise1", 0.3f, 0.0f, 1, true, true},
    {"RadioStaticNoise2", 0.3f, 0.0f, 1, true, true},
    {"LabAmbienceLoop", 0.6f, 0.0f, 1, true, true},
};

}  // namespace

RaceSoundEffects::RaceSoundEffects() {
    for (const EffectRow& row : kRows) {
        auto effect = std::make_unique<SoundEffect>();
        effect->m_Name = row.name;
        effect->m_Volume = row.volume;
        effect->m_RateVariation = row.rateVariation;
        effect->m_CopiesPerPlay = row.copies;
        effect->m_Loop = row.loop;
        // The flag is stored inverted: a row with kept true, such as "healing_02", gives an effect
        // that is not stealable.
        effect->m_Stealable = !row.kept;
        // The map keeps the first entry for a name: a later row repeating it would be dropped here
        // without an error, along with its settings.
        m_Effects.emplace(row.name, std::move(effect));
    }
}

// Defined here because the header only forward-declares SoundEffect, and the map's unique_ptrs
// need the complete type to delete their effects.
RaceSoundEffects::~RaceSoundEffects() = default;

// The map's transparent comparator lets a string_view be looked up without building a std::string.
// The match is exact and case-sensitive: "hyperend" is found, "hyperEnd" gives null.
SoundEffect* RaceSoundEffects::Find(std::string_view name) const {
    auto it = m_Effects.find(name);
    return it == m_Effects.end() ? nullptr : it->second.get();
}

// For "TurnCue" this gives "Sounds\TurnCue.wav", with a single backslash, as the doubled one is
// only the escape in the literal.
std::string RaceSoundEffects::FilePath(const SoundEffect& effect) { return "Sounds\\" + effect.m_Name + ".wav"; }
