#pragma once
// The note geometry of a race, built on the main thread before the race (and
// after every change of notes or track) and drawn by the render thread. Each
// list is per player and owns its models; its mutex is held for a whole
// rebuild and while the render thread draws from it.
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/Model.h"
#include "graphics/ZigZagModel.h"
#include "platform/MathKit.h"
#include "song/Position.h"

// A zig-zag strip of one line: 0 orange (types 5 and 6), 1 blue (7 and 8).
struct ZigZagModelEntry {
    std::unique_ptr<ZigZagModel> model;
    int line = 0;
};

// The ribbon of one held column, wide or boost-lane note.
struct HoldRibbonEntry {
    int type = -1;
    std::unique_ptr<ZigZagModel> model;
    Position position;
    int64_t noteTime = 0;
};

// The flat band of one wide note (songs of format version 2 and later).
struct Button4ModelEntry {
    std::unique_ptr<Model> model;
    int64_t time = 0;
};

// One of the five lane guide lines over one piece of the song.
struct MagicLineEntry {
    std::unique_ptr<ZigZagModel> model;
    int line = 0;
    int64_t start = 0;
    int64_t end = 0;
    bool upper = false;
};

// Lateral of a column note's centre from the difficulty's middle line.
float NoteColumnOffset(int noteType);

// The look-at turn of a zig-zag step: local +z onto `direction`, local +y as
// near to world up as it can be.
math::Quat ZigZagStepRotation(const math::Vec3& direction);

// The wide-note bands of a player (songs of format version 2 and later). Main
// thread, under the list's mutex.
void CreateButton4Models(int player);
