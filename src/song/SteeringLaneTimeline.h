#pragma once
#include "song/Song.h"

// Lookups on a player's steering-lane timeline.
class SteeringLaneTimeline {
public:
    using TimelineType = Timeline<Song::SteeringLanes, Position, true>;

    // The {flag, note} of the node at or before `at`; the timeline's default
    // before the first node or when it is empty. `index` is the node's index,
    // 0 before the first node and -1 without nodes.
    static const Song::SteeringLanes& ValueAt(const TimelineType& timeline, const Position& at, int& index);
};
