#pragma once
#include <string>

// The rhythm input whose binding stands for `input` (0..9) under the current
// "NumberOfRhythmInputs" mode.
int RemapRhythmInput(int input);

// `text` with its bracketed placeholders ("[confirmbutton]", "[key3]",
// "[audiocue0]", ...) replaced by the names of the inputs of the last used
// device. Unknown bracketed words stay as they are.
std::string ExpandNarrationPlaceholders(const std::string& text);
