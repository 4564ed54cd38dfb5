/*
 * Asks for a number of notes hit in hyper drift, taken from the JSON or worked out from the song,
 * and shows the progress as a label.
 */
#include "campaign/requirements/HitHyperNotesReq.h"

#include <nlohmann/json.hpp>

#include "campaign/MissionNode.h"
#include "campaign/requirements/RequirementSupport.h"
#include "core/JsonHelpers.h"
#include "core/RelaxedAccess.h"
#include "library/LibraryCanvas.h"
#include "race/Car.h"

void HitHyperNotesReq::Init(MissionNode& mission, const nlohmann::json& object) {
    m_Count = JsonGetIntOr(object, "count", -1);
    // The share runs from 10% to 20% with the rating: 1000 notes at rating 0.5 give about 150.
    if (m_Count == -1)
        m_Count = SaturatingInt(static_cast<float>(NoteCountFor(mission, m_Tier)) * (ClampedRating(mission) * 0.1f + 0.1f));
    m_Description = "Hit " + std::to_string(CountTarget(m_Count)) + " notes during HYPER DRIFT";
    UseCountLabelFont(m_Label);
}

int HitHyperNotesReq::Evaluate(Car& rig) { return RelaxedLoad(rig.m_HyperHits[0]) >= CountTarget(m_Count) ? 2 : -1; }

float HitHyperNotesReq::DrawProgress(float x, float y, Car& rig) {
    // Shows the same target that Evaluate tests.
    SetCountLabel(m_Label, m_Shown, RelaxedLoad(rig.m_HyperHits[0]), CountTarget(m_Count));
    Canvas().Text(m_Label, x, y, 1.0f);
    return 0.0f;
}
