#pragma once
#include <string>
#include <utility>
#include <vector>

// One recorded line of an announcer pack and the events it answers, with weights.
struct AnnouncerClip {
    // The pack folder, a backslash, then the clip's "file".
    std::string m_Path;
    std::vector<std::pair<std::string, float>> m_EventWeights;
};
