/*
 * Finds the steering lanes in force at a position. Index 0 can come with the default value, so
 * callers can't take it as proof that the first node was reached.
 */
#include "song/SteeringLaneTimeline.h"

const Song::SteeringLanes& SteeringLaneTimeline::ValueAt(const TimelineType& timeline, const Position& at,
                                                         int& index) {
    const int found = timeline.IndexAtOrBefore(at.value);
    if (found == -1) {
        index = -1;
        return timeline.m_DefaultNode.m_Value;
    }
    if (found == TimelineType::kBeforeFirst) {
        index = 0;
        return timeline.m_DefaultNode.m_Value;
    }
    index = found;
    return timeline.m_Nodes[static_cast<size_t>(found)].m_Value;
}
