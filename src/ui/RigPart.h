#pragma once
#include <memory>
#include <string>

#include "graphics/Model.h"

// One colourable part of a rig: its display name and its model. The first four
// parts of a rig take the player's part colours; the fifth is never coloured.
struct RigPart {
    std::string m_Name;
    std::unique_ptr<Model> m_Model;
};
