#pragma once
#include <string>

namespace contentgen {

// The track list's pictures: three generic backgrounds in UI_Backgrounds/ (PNG
// and JPEG), Velkaron's own background and preview, and the folder pack's
// default background and preview. False when a file could not be written.
bool WriteDemoPictures(const std::string& runFolder);

}  // namespace contentgen
