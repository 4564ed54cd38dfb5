#pragma once
#include <readerwriterqueue.h>

#include <memory>
#include <vector>

#include "song/SongCommand.h"

// The mixer's own copy of a song's two per-player command lists. Once pushed
// it belongs to the audio thread, which drops it when a newer one arrives.
struct CommandSnapshot {
    std::vector<std::unique_ptr<SongCommand>> m_PlayerCommands[2];
};

// New snapshots for the mixer: one producer at a time (SnapshotCommandLists),
// the audio thread consumes.
extern moodycamel::ReaderWriterQueue<std::unique_ptr<CommandSnapshot>> g_CommandSnapshotQueue;

// Deep-copies both lists (every command with its notes) and pushes the copy on
// g_CommandSnapshotQueue. Callers are serialised by a mutex of its own.
void SnapshotCommandLists(const std::vector<std::unique_ptr<SongCommand>>& first,
                          const std::vector<std::unique_ptr<SongCommand>>& second);
