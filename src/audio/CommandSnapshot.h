#pragma once
#include <memory>
#include <vector>

#include "song/SongCommand.h"

class Song;

// A deep copy of a song's two per-player command lists, handed to the mixer
// through g_CommandSnapshotQueue. From then on only the audio thread touches it,
// and deletes it when a newer one arrives. Both lists are indexed with the same
// cursor.
struct CommandSnapshot {
    std::vector<std::unique_ptr<SongCommand>> m_PlayerCommands[2];

    // A copy of the song's lists, each command with its notes. The caller holds
    // the lock that guards the song's commands.
    static std::unique_ptr<CommandSnapshot> Copy(const Song& song);
    static std::unique_ptr<CommandSnapshot> CopyLists(const std::vector<std::unique_ptr<SongCommand>>& first,
                                                      const std::vector<std::unique_ptr<SongCommand>>& second);
};
