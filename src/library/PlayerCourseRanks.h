#pragma once
#include <atomic>
#include <cstdint>

class Course;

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

// After a course race that counts for records: raises the time rank (SPEED) or
// the score rank (otherwise) to the ranked course's index, lowered by the
// assists, when that is larger. Nothing for a course that is not ranked.
void SavePlayerCourseRank(PlayerCourseRanks& ranks, const Course& course);
