#pragma once
#include <atomic>
#include <cstdint>

// The player's ranks from the ranked courses, in hundredths (1000 shows as 10).
// Read at start-up on the loading thread, then used on the main thread.
class PlayerCourseRanks {
public:
    static PlayerCourseRanks& Get();

    std::atomic<uint32_t> m_ScoreRank{0};
    std::atomic<uint32_t> m_TimeRank{0};

private:
    PlayerCourseRanks() = default;
};
