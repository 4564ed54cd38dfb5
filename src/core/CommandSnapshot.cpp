/*
 * Passes deep copies of the command lists through a queue of raw pointers: enqueueing releases
 * ownership and taking one wraps it again.
 */
#include "core/CommandSnapshot.h"

#include <mutex>

#include "audio/Mixer.h"

namespace {
std::mutex& SnapshotMutex() {
    // Deliberately not deleted, so it stays usable while static objects are destroyed.
    static auto* mutex = new std::mutex();
    return *mutex;
}
}  // namespace

void SnapshotCommandLists(const std::vector<std::unique_ptr<SongCommand>>& first,
                          const std::vector<std::unique_ptr<SongCommand>>& second) {
    std::lock_guard<std::mutex> lock(SnapshotMutex());
    g_CommandSnapshotQueue.enqueue(CommandSnapshot::CopyLists(first, second).release());
}

std::unique_ptr<CommandSnapshot> TakeCommandSnapshot() {
    CommandSnapshot* snapshot = nullptr;
    if (!g_CommandSnapshotQueue.try_dequeue(snapshot)) return nullptr;
    return std::unique_ptr<CommandSnapshot>(snapshot);
}
