#include "library/PlayerCourseRanks.h"

PlayerCourseRanks& PlayerCourseRanks::Get() {
    static PlayerCourseRanks ranks;
    return ranks;
}
