#pragma once
#include <readerwriterqueue.h>

#include <string>

// A loaded sound that notes play. Deleted only on the main thread: the mixer hands
// the instruments it retires over through g_InstrumentsToDelete.
class Instrument {
public:
    Instrument() = default;
    Instrument(const std::string& name, const std::string& sampleFileName)
        : m_Name(name), m_SampleFileName(sampleFileName) {}
    virtual ~Instrument() = default;
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    std::string m_Name;
    std::string m_SampleFileName;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
};

// Instruments the mixer no longer plays; the audio thread pushes, the main loop
// deletes them.
extern moodycamel::ReaderWriterQueue<Instrument*> g_InstrumentsToDelete;
