#pragma once
#include <cstdint>
#include <string>

// The four rig stats the loadout spends points on: health, grip, top speed,
// acceleration.
constexpr int kStatCount = 4;
constexpr int32_t kMaxStatPointsBought = 10;

// "HEALTH", "GRIP", "TOP SPEED", "ACCELERATION"; empty for any other index.
std::string StatName(int stat);
// The help line shown beside a selected stat row; empty for any other index.
const char* StatHelpText(int stat);
// Credits for a point by the points already bought (or, per stat, the points
// allocated). Taken unsigned, so a negative index costs the most.
int32_t StatPointPrice(int32_t index);
