#pragma once
#include <atomic>
#include <cstdint>

// Kinds of AudioThreadEvent. The first three go to the output loop; the others
// to the mixer, which applies and echoes each one.
enum AudioThreadEventKind : int32_t {
    Event_Quit = 0,
    Event_Pause = 1,
    Event_Unpause = 2,
    Event_ClearVoice = 3,
    Event_ClearAllVoices = 4,
    Event_SetCurrentSong = 5,
    Event_SetCurrentMission = 6,
    Event_StopSong = 7,
    Event_StopInstrument = 8,
    Event_ClearEmptyPressVoice = 9,
};

// Counter of event identifiers: every constructed record takes the next one.
extern std::atomic<int32_t> g_NextAudioEventId;

// A request from the main thread to the audio thread. The value is a pointer
// (song, mission, instrument) or a voice slot in its low half. A constructed
// record takes a fresh identifier; a copy keeps it, so the echo matches.
struct AudioThreadEvent {
    int32_t m_Kind = Event_Quit;
    uint64_t m_Value = 0;
    int32_t m_Id = 0;

    AudioThreadEvent() : m_Id(++g_NextAudioEventId) {}
    AudioThreadEvent(int32_t kind, const void* pointer)
        : m_Kind(kind), m_Value(reinterpret_cast<uintptr_t>(pointer)), m_Id(++g_NextAudioEventId) {}
    AudioThreadEvent(int32_t kind, int32_t slot)
        : m_Kind(kind), m_Value(static_cast<uint32_t>(slot)), m_Id(++g_NextAudioEventId) {}
    AudioThreadEvent(const AudioThreadEvent&) = default;
    AudioThreadEvent& operator=(const AudioThreadEvent&) = default;

    void* Pointer() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(m_Value)); }
    int32_t Slot() const { return static_cast<int32_t>(static_cast<uint32_t>(m_Value)); }
};
