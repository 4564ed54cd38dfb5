#pragma once
#include <atomic>

// Called on the render thread with each race-frame step label as the step
// begins (RaceStep), before any of its drawing: a smoke run reads its frame
// back around a step with it. Null: none.
using RaceStepProbe = void (*)(const char* label);
extern std::atomic<RaceStepProbe> g_RaceStepProbe;
