#pragma once

// Track units of one lane step (the float nearest 2.666, as the editors step lanes)
// and of half the track's width.
inline constexpr float kLaneStep = 2.666f;
inline constexpr float kLineBase = 5.332f;

// Line-note types: 5 and 6 the orange pair, 7 and 8 the blue pair.
inline bool IsLineType(int type) { return type >= 5 && type <= 8; }
