/*
 * Asks for a run of hit notes, with a length given by the JSON or worked out from the song's note
 * count, the tier and the rating.
 */
#include "campaign/requirements/ComboRequirement.h"

#include <nlohmann/json.hpp>

#include "campaign/MissionNode.h"
#include "campaign/requirements/RequirementSupport.h"
#include "core/JsonHelpers.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"

void ComboRequirement::Init(MissionNode& mission, const nlohmann::json& object) {
    m_Combo = JsonGetIntOr(object, "combo", -1);
    if (m_Combo == -1) {
        const float n = static_cast<float>(NoteCountFor(mission, m_Tier));
        const bool easy = m_Tier <= 1;
        const float low = n * (easy ? 0.18f : 0.2f);
        const float high = n * (easy ? 0.25f : 0.4f);
        // 1000 notes at rating 0.5 give about 215 on tiers 0 and 1, and about 300 above.
        m_Combo = SaturatingInt((high - low) * ClampedRating(mission) + low);
    }
    m_Description = "Hit at least " + std::to_string(CountTarget(m_Combo)) + " notes in a row";
}

int ComboRequirement::Evaluate(Car& rig) {
    if (RelaxedLoad(rig.m_MaxCombo) >= CountTarget(m_Combo)) return 2;
    // Missing the target is a failure only once the race is over.
    return RelaxedLoad(rig.m_Finished) ? -2 : -1;
}
