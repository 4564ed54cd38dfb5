#pragma once
#include "audio/AudioConversion.h"
#include "audio/AudioThreadEvent.h"

// What Game::SetUpAudio hands the output thread; the thread copies it at its start.
struct AudioThreadArgument {
    bool exclusive = false;
    // Entry N serves N channels; entry 0 is null.
    LoadDataCallback callbacks16[9] = {};
    LoadDataCallback callbacksFloat[9] = {};
    // The libsamplerate converter type: 1 medium quality, 2 fastest.
    int converterType = 1;
};

// The record Game::SetUpAudio fills.
extern AudioThreadArgument g_AudioThreadArgument;

// One output thread's whole life, run on the calling thread: opens the device,
// agrees a format and feeds the device from the mixer until Event_Quit, a stall,
// a failing device call or a crash ends it. Runs under the crash guard; the
// device and the converters are freed on every way out.
void AudioThreadEntry(AudioThreadArgument argument);

// Queues an event for the output loop. With `wait`, an Event_Pause is awaited
// until the loop has taken it (at most 200 ms), so the mixer no longer moves the
// song position afterwards; other kinds give the loop 5 ms. Main thread.
void PostAudioEvent(const AudioThreadEvent& event, bool wait);

// Drops every pending output-loop event. Only while no output thread runs.
void DrainWasapiEvents();
