#include "core/CommandSnapshot.h"

#include <mutex>

moodycamel::ReaderWriterQueue<std::unique_ptr<CommandSnapshot>> g_CommandSnapshotQueue{15};

namespace {

std::mutex& SnapshotMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

void CopyList(const std::vector<std::unique_ptr<SongCommand>>& source, std::vector<std::unique_ptr<SongCommand>>& out) {
    out.reserve(source.size());
    for (const auto& command : source) {
        auto copy = std::make_unique<SongCommand>(*command);
        // The originals die with the next rebuild; the copies point at their own command.
        for (SongNote& note : copy->m_Notes)
            if (note.m_Command == command.get()) note.m_Command = copy.get();
        out.push_back(std::move(copy));
    }
}

}  // namespace

void SnapshotCommandLists(const std::vector<std::unique_ptr<SongCommand>>& first,
                          const std::vector<std::unique_ptr<SongCommand>>& second) {
    std::lock_guard<std::mutex> lock(SnapshotMutex());
    auto snapshot = std::make_unique<CommandSnapshot>();
    CopyList(first, snapshot->m_PlayerCommands[0]);
    CopyList(second, snapshot->m_PlayerCommands[1]);
    g_CommandSnapshotQueue.enqueue(std::move(snapshot));
}
