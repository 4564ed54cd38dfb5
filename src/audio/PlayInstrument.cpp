#include "audio/PlayInstrument.h"

std::function<void(Instrument** instrument, int voiceSlot)> g_PlayInstrumentObserver;

void PlayInstrument(Instrument** instrument, int voiceSlot, float volume, int loopCount, bool retire) {
    (void)volume;
    (void)loopCount;
    (void)retire;
    if (g_PlayInstrumentObserver) g_PlayInstrumentObserver(instrument, voiceSlot);
    // The interface sounds are not loaded yet: their holders stay empty and the
    // note that would start them is not built.
    if (!instrument || !*instrument) return;
}
