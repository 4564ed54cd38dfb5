// An image read into a bitmap's CPU copy through the file layer (no GL).
#include "FuzzSupport.h"
#include "graphics/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    if (!fuzz::Write("Images/fuzz.png", data, size)) return 0;
    Bitmap bitmap;
    bitmap.SetSource("Images\\fuzz.png", false);
    bitmap.Preload();
    return 0;
}
