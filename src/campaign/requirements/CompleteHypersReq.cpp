/*
 * Counts the rig's hyper drifts against a number from the JSON, 2 when absent, and draws the
 * progress as a label.
 */
#include "campaign/requirements/CompleteHypersReq.h"

#include <nlohmann/json.hpp>

#include "campaign/requirements/RequirementSupport.h"
#include "core/JsonHelpers.h"
#include "core/RelaxedAccess.h"
#include "library/LibraryCanvas.h"
#include "race/Car.h"

void CompleteHypersReq::Init(MissionNode& mission, const nlohmann::json& object) {
    (void)mission;
    m_Count = JsonGetIntOr(object, "count", 2);
    m_Description = "Complete " + std::to_string(m_Count) + " HYPER DRIFTs";
    UseCountLabelFont(m_Label);
}

// The count is used as it stands, without CountTarget, in the text, here and in the label.
int CompleteHypersReq::Evaluate(Car& rig) { return RelaxedLoad(rig.m_HyperCount) >= m_Count ? 2 : -1; }

float CompleteHypersReq::DrawProgress(float x, float y, Car& rig) {
    SetCountLabel(m_Label, m_Shown, RelaxedLoad(rig.m_HyperCount), m_Count);
    Canvas().Text(m_Label, x, y, 1.0f);
    return 0.0f;
}
