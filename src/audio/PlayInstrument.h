#pragma once
#include <cstddef>
#include <cstdint>

class Instrument;

// Puts an instrument straight into a mixer voice: the mixer copies the request
// into `slot` at its next block, replacing whatever the slot held. The volume is
// applied squared, times the squared "sfxVolume"; loops 0 plays once, -1 forever.
// With `retire` the mixer instead stops every voice playing the instrument and
// hands it to g_InstrumentsToDelete. Main thread only (one producer).
void PlayInstrument(Instrument* const* holder, int32_t slot, float volume, int32_t loops, bool retire);
// The same with the instrument itself and a pan (-1 left .. +1 right).
void PlayInstrumentPanned(Instrument* instrument, int32_t slot, float volume, int32_t loops, bool retire,
                          float pan);

// Shutdown, once no mixer runs: empties the note queue. The instruments of retire
// requests go to g_InstrumentsToDelete as the mixer would hand them over (each
// once); other requests owned nothing. Returns the requests dropped.
size_t DropQueuedNotes();
