#pragma once
// Track::FrameAtSongPosition in two halves, for points across the track at one
// time: what the offset does not change is found once, then each offset is
// applied with the same arithmetic.
#include "core/Transform.h"
#include "platform/MathKit.h"

class Song;
class Track;

struct SongPositionFrame {
    math::Vec3 position;
    math::Quat rotation;
    float cylinder = 0.0f;
    float span = 0.0f;  // right wall less left, on a bent track only
};

SongPositionFrame FrameBaseAtSongPosition(const Track& track, const Song& song, double beats);
// offset: lateral x and height, as FrameAtSongPosition takes it.
Transform OffsetFrame(const SongPositionFrame& base, const math::Vec2& offset);
