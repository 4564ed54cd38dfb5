#pragma once
#include <memory>
#include <vector>

#include "audio/CommandSnapshot.h"
#include "song/SongCommand.h"

// Deep-copies both lists (every command with its notes) and hands the copy to the
// mixer through g_CommandSnapshotQueue; the audio thread owns it from then on.
// Callers are serialised by a mutex of its own.
void SnapshotCommandLists(const std::vector<std::unique_ptr<SongCommand>>& first,
                          const std::vector<std::unique_ptr<SongCommand>>& second);

// Takes the oldest queued snapshot off the mixer's queue, or null (tests and
// tools that stand in for the audio thread).
std::unique_ptr<CommandSnapshot> TakeCommandSnapshot();
