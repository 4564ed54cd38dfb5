#include "campaign/MissionNode.h"

#include <algorithm>

int MissionNode::EvaluateResult() { return -1; }

std::optional<bool> MissionNode::FeatureOverride() { return std::nullopt; }

bool MissionNode::CanSkipIntro() { return false; }

bool MissionNode::HasModifier(int id) const {
    return std::find(m_Modifiers.begin(), m_Modifiers.end(), id) != m_Modifiers.end();
}
