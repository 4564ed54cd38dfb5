#pragma once
#include <glm/glm.hpp>

#include "graphics/ModelBase.h"

// A ribbon vertex: world position, texture coordinates, the song time (samples)
// at which the track reaches it, and its opacity.
struct ZigZagModelData {
    float x, y, z;
    float u, v;
    float frame;
    float alpha;
};
static_assert(sizeof(ZigZagModelData) == 28);

// A ribbon along the track in song time (hold ribbons, zig-zag paths, line-note
// strips, rig trails). It is built once, or refilled per frame for the trails;
// its shader shows only the part inside the visible window of song time.
class ZigZagModel : public ModelBase<ZigZagModelData> {
public:
    ZigZagModel();
    ~ZigZagModel() override;

    void InitGl() override;
    // After a refill: re-uploads the vertices when the buffer exists.
    void UpdateBuffer();
    // Times are song positions in samples. diffuseTextureHandle -1 leaves the
    // texture units alone; a null colour draws the texture; a null replace
    // colour keeps it.
    void Draw(int diffuseTextureHandle, float showFrame, float songtimeFrames, float alpha, const float* color,
              float suddenFrames, const float* replaceColor);
};
