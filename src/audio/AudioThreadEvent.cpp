/*
 * Defines the shared identifier counter; pre-increment makes the first identifier 1.
 */
#include "audio/AudioThreadEvent.h"

std::atomic<int32_t> g_NextAudioEventId{0};
