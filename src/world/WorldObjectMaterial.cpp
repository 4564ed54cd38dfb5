/*
 * Sets up the colour timeline of a material, first as a type's default and then under a model
 * entry's name.
 */
#include "world/WorldObjectMaterial.h"

#include "world/WorldObjectType.h"

WorldObjectMaterial::WorldObjectMaterial() {
    // A type's entry: the replace colour, alternate white.
    m_ColorTimeline.m_Key = "Color";
    m_ColorTimeline.m_DisplayName = "replace color?";
    m_ColorTimeline.m_AlternateDefault = glm::vec4(1.0f);
}

void WorldObjectMaterial::NameColorTimeline(const SetPieceModel& entry) {
    m_ColorTimeline.m_Key = "Color";
    // An entry named "Arch" gives "Arch Color"; the key stays the same for all entries.
    m_ColorTimeline.m_DisplayName = entry.name + " Color";
    m_ColorTimeline.m_Timeline.m_DefaultNode.m_Value = glm::vec4(0.0f);
    m_ColorTimeline.m_AlternateDefault = glm::vec4(0.0f);
    m_ColorTimeline.m_Step = glm::vec4(0.0f);
}
