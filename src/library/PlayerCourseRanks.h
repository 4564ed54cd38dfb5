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

// The bucket 0..99 of a fraction on a curve of 100 points (x × 99, floored and
// held to 0..99; NaN is bucket 0), with x × 99 minus the bucket in `remainder`
// when given.
int FractionToPercentBucket(float x, float* remainder = nullptr);

// A layout point in window pixels, in the modes of MakeScreenRect (0 pixels,
// 1 widths of the centred 16:10 area, 2 window heights from that area's left
// edge, 3 window widths); any other mode leaves the point as it was.
float* ScaledScreenPosition(float* point, int mode, float a, float b);
