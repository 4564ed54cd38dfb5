/*
 * Scores destroyed bots or barriers, the medal rising with each one past the count. Evaluate and
 * the label both read the tally through Destroyed, so they agree on which kind is counted.
 */
#include "campaign/requirements/DestroyRequirement.h"

#include <nlohmann/json.hpp>

#include "campaign/requirements/RequirementSupport.h"
#include "core/JsonHelpers.h"
#include "core/RelaxedAccess.h"
#include "library/LibraryCanvas.h"
#include "race/Car.h"

void DestroyRequirement::Init(MissionNode& mission, const nlohmann::json& object) {
    (void)mission;
    m_Count = JsonGetIntOr(object, "count", 2);
    // Widened so that c + 2 cannot overflow for a count near the int limit.
    const int64_t c = m_Count;
    m_Description = "Destroy at least " + std::to_string(c) + "/" + std::to_string(c + 1) + "/" + std::to_string(c + 2) +
                    (m_Barriers ? " barriers" : " bots");
    UseCountLabelFont(m_Label);
}

int32_t DestroyRequirement::Destroyed(const Car& rig) const { return RelaxedLoad(rig.m_AttackCounts[m_Barriers ? 1 : 0]); }

int DestroyRequirement::Evaluate(Car& rig) {
    // With a count of 2, one destroyed gives -1, two give 0, three give 1 and four or more give 2.
    const int64_t d = int64_t{Destroyed(rig)} - m_Count;
    if (d < 0) return -1;
    return d >= 2 ? 2 : static_cast<int>(d);
}

float DestroyRequirement::DrawProgress(float x, float y, Car& rig) {
    SetCountLabel(m_Label, m_Shown, Destroyed(rig), m_Count);
    Canvas().Text(m_Label, x, y, 1.0f);
    return 0.0f;
}
