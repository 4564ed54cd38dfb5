/*
 * Sets up a world object's keyframed channels and keeps its pose and keys in step. The Euler keys
 * are what is edited and saved; the quaternion keys used in drawing and the on-track offset flag
 * are derived from them and from the offset keys. RebuildOrientationKeys does this, so it must run
 * after either set of keys changes.
 */
#include "world/WorldObject.h"

#include <algorithm>

#include "world/WorldObjectGroup.h"
#include "world/WorldObjectMaterial.h"
#include "world/WorldObjectType.h"

WorldObject::WorldObject() { SetUpTimelines(); }

WorldObject::~WorldObject() = default;

void WorldObject::SetUpTimelines() {
    auto set = [](auto& timeline, const char* key, const char* name, auto value, auto alternate, auto step) {
        timeline.m_Key = key;
        timeline.m_DisplayName = name;
        timeline.m_Timeline.m_DefaultNode.m_Value = value;
        timeline.m_AlternateDefault = alternate;
        timeline.m_Step = step;
    };
    const glm::vec3 zero(0.0f);
    const glm::vec3 one(1.0f);
    set(m_PositionTimeline, "position", "Position", zero, zero, zero);
    set(m_EulerOrientationTimeline, "eulerOrientation", "Orientation", zero, zero, zero);
    set(m_ScaleTimeline, "scale", "Scale", one, one, one);
    set(m_OnTrackOffsetTimeline, "onTrackOffset", "On-Track Offset", 0.0f, 1.0f, 0.5f);
}

void WorldObject::SetTransform(const Transform& pose) {
    const Position zero(0.0f);
    auto keep = [&](EditableVec3Timeline& timeline, const glm::vec3& value) {
        const auto& nodes = timeline.m_Timeline.m_Nodes;
        // Several keys, or one away from beat 0, are animation and stay: a single key at beat 4 is
        // kept, one at beat 0 is overwritten.
        if (nodes.empty() || (nodes.size() == 1 && nodes[0].m_Position.value == 0.0f))
            timeline.m_Timeline.SetValue(zero, value, 0);
    };
    keep(m_PositionTimeline, pose.position);
    keep(m_EulerOrientationTimeline, math::QuatToEulerXYZ(pose.rotation) * math::kDegreesPerRadian);
    keep(m_ScaleTimeline, pose.scale);
    m_Transform = pose;
}

void WorldObject::RebuildOrientationKeys() {
    auto& keys = m_OrientationTimeline.m_Nodes;
    keys.clear();
    for (const auto& euler : m_EulerOrientationTimeline.m_Timeline.m_Nodes)
        keys.emplace_back(euler.m_Position, math::EulerXYZToQuat(euler.m_Value / math::kDegreesPerRadian),
                          euler.m_InterpolationType, false);
    // Without Euler keys one identity key at beat 0 stands in, so the timeline is not left empty.
    if (keys.empty()) m_OrientationTimeline.SetValue(Position(0.0f), math::IdentityQuat(), 0);
    m_HasOnTrackOffset = false;
    // NaN counts as not 0.
    for (const auto& offset : m_OnTrackOffsetTimeline.m_Timeline.m_Nodes)
        if (!(offset.m_Value == 0.0f)) m_HasOnTrackOffset = true;
}
