/*
 * Limits how many notes or lanes the rig may miss, with the medal dropping as misses add up. The
 * limit comes from the JSON or from the rival's expected misses on the same song. Misses feeds
 * both Evaluate, which also narrates medal changes, and DrawProgress, which shows a label and a
 * meter.
 */
#include "campaign/requirements/MissFewerThanRequirement.h"

#include <nlohmann/json.hpp>

#include "campaign/MissionNode.h"
#include "campaign/requirements/RequirementSupport.h"
#include "core/Game.h"
#include "core/JsonHelpers.h"
#include "core/RelaxedAccess.h"
#include "library/LibraryCanvas.h"
#include "race/Car.h"
#include "race/Judgement.h"
#include "ui/Narrator.h"

// Needs m_Count and m_NoteType in their final state, so both init paths call it last. Fewer than 1
// means none, hence the separate wording for a count of 1.
void MissFewerThanRequirement::SetDescription() {
    const char* suffix = m_NoteType == 1 ? " lanes." : " notes.";
    m_Description = m_Count == 1 ? std::string("Don't miss any") : "Miss fewer than " + std::to_string(m_Count);
    m_Description += suffix;
    UseCountLabelFont(m_Label);
}

void MissFewerThanRequirement::InitDefaults(MissionNode& mission) {
    // An optional objective leaves the mission's flag as it is.
    if (!m_Optional) mission.m_HasAccuracyRequirement = true;
    m_Count = SaturatingInt(static_cast<float>(NoteCountFor(mission, m_Tier)) *
                            RivalMissChance(mission.GetRivalAccuracy(m_Tier)));
    SetDescription();
}

void MissFewerThanRequirement::Init(MissionNode& mission, const nlohmann::json& object) {
    if (!m_Optional) mission.m_HasAccuracyRequirement = true;
    m_Count = JsonGetIntOr(object, "count", -1);
    if (const std::optional<std::string> type = JsonGetOptionalString(object, "noteType")) {
        // An unknown type name keeps the current m_NoteType.
        const auto found = g_NoteTypeNames.find(*type);
        if (found != g_NoteTypeNames.end()) m_NoteType = found->second;
    }
    if (m_Count == -1) {
        // Scales only a derived count, never one given in the JSON. With 1000 notes, a rival miss
        // chance of 0.05 and an adjustment of 2, the count is about 100.
        const float adjustment = JsonGetFloatOr(object, "countAdjustment", 1.0f);
        m_Count = SaturatingInt(static_cast<float>(NoteCountFor(mission, m_Tier)) *
                                RivalMissChance(mission.GetRivalAccuracy(m_Tier)) * adjustment);
    }
    SetDescription();
}

int32_t MissFewerThanRequirement::Misses(const Car& rig) const {
    const JudgementCounts& counts = rig.m_Judgements;
    if (m_NoteType == 1) return counts.m_LaneMisses;
    // Added as doubles, so two large counters cannot overflow before the result is clamped.
    return SaturatingInt(static_cast<double>(counts.m_Miss) + static_cast<double>(counts.m_Bad));
}

int MissFewerThanRequirement::Evaluate(Car& rig) {
    const int32_t m = Misses(rig);
    const float count = static_cast<float>(m_Count);
    const float misses = static_cast<float>(m);
    // With a count of 30, up to 9 misses give 2, 10 to 19 give 1 and 20 to 29 give 0.
    const int medal = count * 0.333f > misses ? 2 : count * 0.666f > misses ? 1 : 0;
    // Leaves before the narration, so a failed objective announces no medal.
    if (m >= m_Count) return -2;
    // Only the main loop speaks a new medal (a gold is not spoken).
    if (!m_Optional && !RelaxedLoad(rig.m_Finished) && medal != m_LastAnnouncedMedal && EvaluationActs()) {
        if (medal == 0) NarrateObjective("bronze medal");
        else if (medal == 1) NarrateObjective("silver medal");
        // Remembered so that the same medal is not spoken again at the next evaluation.
        m_LastAnnouncedMedal = medal;
    }
    return medal;
}

float MissFewerThanRequirement::DrawProgress(float x, float y, Car& rig) {
    const int32_t m = Misses(rig);
    if (m != m_ShownMisses) {
        m_ShownMisses = m;
        m_Label.SetString(std::to_string(m) + "/" + std::to_string(m_Count));
    }
    Canvas().Text(m_Label, x, y, 1.0f);
    if (Game* game = Game::Get()) {
        // This meter drains as misses grow: 5 misses of 20 store 0.75.
        RequirementMeter& meter = game->m_RequirementMeters[0];
        // No count leaves nothing to fill.
        const float value = m_Count > 0 ? (static_cast<float>(m_Count) - static_cast<float>(m)) / static_cast<float>(m_Count)
                                        : 0.0f;
        RelaxedStore(meter.m_Value, value);
        Canvas().Step("accuracy meter", [&] { meter.Draw(*game, 1.0f); });
    }
    return m_Label.GetNormalizedHeight();
}
