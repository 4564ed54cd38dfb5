#pragma once
#include <string>

// The music loops of the menus and the results screen, below Sounds/.
namespace contentgen {

// "Sounds/TitleTrack.wav", "Sounds/successmusic.wav" and "Sounds/failuremusic.wav":
// short seamless loops, the same bytes every run. False when one could not be written.
bool WriteMusicLoops(const std::string& runFolder);

}  // namespace contentgen
