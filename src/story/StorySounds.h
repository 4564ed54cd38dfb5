#pragma once
#include <cstdint>
#include <string_view>

// The story's sounds are effects of the Game's race-effect set, looked up by
// name at each play: the start-up loading may replace the set, so nobody keeps
// a pointer into it. -1 when there is no such effect (or no game).
int32_t PlayStorySound(std::string_view name, float volume, int bus, float rate);
// Stops a play id that PlayStorySound returned; -1 is let be.
void StopStorySound(int32_t playId);
