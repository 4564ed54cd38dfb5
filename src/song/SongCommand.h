#pragma once
#include <cstdint>
#include <vector>

#include "song/Position.h"
#include "song/SongNote.h"

// One moment of a player's note list: the notes that sound at a time in samples.
struct SongCommand {
    int64_t m_Time = 0;
    int32_t m_Index = 0;
    std::vector<SongNote> m_Notes;  // wide notes first
    int32_t m_NoteCount = 0;        // notes whose button type is not -1
    Position m_Position;
    bool m_GeneratorFlag = false;
    int32_t m_BarNumber = -1;
    bool m_LastOfBar = false;
    bool m_Clap = false;

    SongCommand() = default;
    SongCommand(int64_t time, const Position& position) : m_Time(time), m_Position(position) {}

    int64_t GetTime() const { return m_Time; }
};
