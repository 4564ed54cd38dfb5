#pragma once
#include <cstdint>
#include <string>

#include "graphics/RenderText.h"

// One on-screen message line. Posted by any thread, then owned by the render
// thread, which lays it out once and drops it 10 s after it was posted.
struct ScreenMessage {
    bool laidOut = false;
    std::string text;
    RenderText displayText;
    int32_t postedMs = 0;
};
