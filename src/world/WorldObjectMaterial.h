#pragma once
#include "song/EditableTimeline.h"

class Model;
struct SetPieceModel;

// The material state of one model: a type's default for new objects, and each
// object's own copy.
class WorldObjectMaterial {
public:
    WorldObjectMaterial();

    // An object's colour timeline: key "Color", named after the model entry,
    // default, alternate and step all zero.
    void NameColorTimeline(const SetPieceModel& entry);

    bool Enabled = true;
    // A material set piece's model whose textures replace the model's; not owned.
    Model* m_MaterialModel = nullptr;
    EditableVec4Timeline m_ColorTimeline;
    // The model's alpha follows the beat flash.
    bool BeatFlash = false;
};
