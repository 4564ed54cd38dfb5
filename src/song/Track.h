#pragma once
#include <nlohmann/json_fwd.hpp>

#include <utility>
#include <vector>

#include "song/Position.h"
#include "song/Timeline.h"

class Song;

// The spline track the race runs on. This holds only what song loading fills
// in so far: the tutorial sections and which note groups a tutorial draws.
class Track {
public:
    // Drawing switches for note groups: the wide note, the outer columns, the
    // inner columns, the orange line notes and the blue line notes.
    struct WhichButtonsToDraw {
        bool m_Flags[5] = {true, true, true, true, true};
    };

    // Reads the song file's "track" block (null when the file has none).
    void FromJson(const nlohmann::json& block, Song* song) {
        (void)block;
        (void)song;
    }

    std::vector<std::pair<Position, Position>> m_TutorialSections;
    Timeline<WhichButtonsToDraw, Position, true> m_ButtonsToDraw;
};
