/*
 * Judges how many boosts, plain or charged, the rig has started, and shows the count against the
 * target.
 */
#include "campaign/requirements/BoostCountRequirement.h"

#include "campaign/requirements/RequirementSupport.h"
#include "core/RelaxedAccess.h"
#include "library/LibraryCanvas.h"
#include "race/Car.h"

BoostCountRequirement::BoostCountRequirement(bool charged, int32_t count) {
    m_Charged = charged;
    m_Count = count;
    m_Description = BoostCountDescription(charged, count);
    UseCountLabelFont(m_Label);
}

int BoostCountRequirement::Evaluate(Car& rig) {
    const int32_t started = RelaxedLoad(rig.m_BoostCount);
    const int32_t n = m_Charged ? RelaxedLoad(rig.m_ChargedBoostCount) : started;
    // A count of -1 forbids boosting and checks m_BoostCount even when m_Charged is set. The
    // result is then 2 until the first boost, -1 after it and -2 at the finish.
    const bool failing = m_Count == -1 ? started != 0 : n < m_Count;
    if (RelaxedLoad(rig.m_Finished)) return failing ? -2 : 2;
    return failing ? -1 : 2;
}

float BoostCountRequirement::DrawProgress(float x, float y, Car& rig) {
    if (m_Count == -1) return 0.0f;
    SetCountLabel(m_Label, m_ShownCount, RelaxedLoad(m_Charged ? rig.m_ChargedBoostCount : rig.m_BoostCount), m_Count);
    const float height = m_Label.GetNormalizedHeight();
    Canvas().Text(m_Label, x, y, 1.0f);
    return height;
}
