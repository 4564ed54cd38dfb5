#pragma once
#include <utility>
#include <vector>

class SongData;

// A running course: its songs with their difficulty, in order.
class Course {
public:
    std::vector<std::pair<SongData*, int>> m_Songs;
    bool m_Ranking = false;
};
