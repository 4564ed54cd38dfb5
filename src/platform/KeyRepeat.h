#pragma once

namespace platform {

struct KeyRepeatSettings {
    int delayMs = 500;
    int intervalMs = 32;
};

// Repeat delay and interval from the X keyboard extension, clamped to
// 250..1000 ms and 32..400 ms. No display, or a failed query, leaves 500 and 32.
KeyRepeatSettings QueryKeyRepeat();

// The classic control-panel scale: delay setting 0..3, speed setting 0..31.
int KeyRepeatDelayFromSetting(int delaySetting);
int KeyRepeatIntervalFromSetting(int speedSetting);

}  // namespace platform
