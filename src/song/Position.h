#pragma once
#include <cstdint>
#include <string>

// The musical grid every position snaps to: a whole beat plus a fraction whose
// denominator comes from this table (or 96 when none fits).
constexpr int kPositionDenominatorCount = 11;
extern const double g_PositionDenominators[kPositionDenominatorCount];

// A point on the song's beat axis (four beats to a measure): an exact fraction
// of a beat for display and the grid, and the float value that everything
// compares, orders and searches by.
struct Position {
    int32_t wholeBeat = 0;
    int32_t numerator = 0;
    int32_t denominator = 1;
    float value = 0.0f;

    Position() = default;
    // Snaps x to the nearest grid fraction. Not a number counts as 0; values
    // beyond the int32 range are clamped.
    explicit Position(float beats);

    // Seconds of the calling thread's current song at this position.
    float ToSongSeconds() const;

    // "2", "2 1/2", or " 1/2" for a fraction of beat 0.
    std::string ToText() const;

    // Whether x can be snapped without clamping (finite and within int32).
    static bool IsInRange(double beats);
};

inline Position operator+(const Position& a, const Position& b) { return Position(a.value + b.value); }

inline bool operator==(const Position& a, const Position& b) { return a.value == b.value; }
inline bool operator!=(const Position& a, const Position& b) { return a.value != b.value; }
inline bool operator<(const Position& a, const Position& b) { return a.value < b.value; }
inline bool operator>(const Position& a, const Position& b) { return a.value > b.value; }
inline bool operator<=(const Position& a, const Position& b) { return a.value <= b.value; }
inline bool operator>=(const Position& a, const Position& b) { return a.value >= b.value; }
