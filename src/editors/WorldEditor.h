#pragma once
#include <nlohmann/json.hpp>

#include <cstddef>

#include "editors/Editor.h"

class Song;

// Places and keyframes scenery objects.
class WorldEditor : public Editor {
public:
    // Takes the song file's "world" block (null when the file has none).
    void LoadWorld(const nlohmann::json& root, Song* song);
    // Placed world objects of the loaded world.
    size_t WorldObjectCount() const { return 0; }

    // The world block as read, kept whole until the world is built from it.
    nlohmann::json m_WorldJson;
    // The current environment's second cube map: used while the camera eye is
    // below the threshold height.
    bool m_UseSecondCubeMap = false;
    float m_CubeMapThreshold = 0.0f;
};
