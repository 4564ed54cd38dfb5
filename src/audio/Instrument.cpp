/*
 * Defines the hand-over queue, with initial room for at least 15 instruments.
 */
#include "audio/Instrument.h"

moodycamel::ReaderWriterQueue<Instrument*> g_InstrumentsToDelete(15);
