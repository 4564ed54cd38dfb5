#pragma once
#include <functional>

class Instrument;

// Plays one of the Game's interface instruments (named by the address of the
// Game's pointer to it) on a mixer voice slot. An empty holder plays nothing.
void PlayInstrument(Instrument** instrument, int voiceSlot, float volume, int loopCount, bool retire);

// Sees every PlayInstrument call, the silent ones included (tests). Main thread.
extern std::function<void(Instrument** instrument, int voiceSlot)> g_PlayInstrumentObserver;
