/*
 * Deep-copies two command lists so that the copy shares no command object with the song and can
 * outlive it on another thread.
 */
#include "audio/CommandSnapshot.h"

#include "song/Song.h"

namespace {
void CopyList(const std::vector<std::unique_ptr<SongCommand>>& source,
              std::vector<std::unique_ptr<SongCommand>>& out) {
    out.reserve(source.size());
    for (const auto& command : source) {
        if (!command) {
            // A null entry becomes a default command, so later commands keep their index and the
            // copy holds no null pointers.
            out.push_back(std::make_unique<SongCommand>());
            continue;
        }
        // The member-wise copy leaves each note pointing at the original command, which the loop
        // below corrects.
        auto copy = std::make_unique<SongCommand>(*command);
        // The originals die with the next rebuild; the copies point at their own command.
        for (SongNote& note : copy->m_Notes)
            if (note.m_Command == command.get()) note.m_Command = copy.get();
        // Moving the unique_ptr leaves the command at its address, so the notes' pointers stay
        // valid.
        out.push_back(std::move(copy));
    }
}
}  // namespace

std::unique_ptr<CommandSnapshot> CommandSnapshot::CopyLists(const std::vector<std::unique_ptr<SongCommand>>& first,
                                                            const std::vector<std::unique_ptr<SongCommand>>& second) {
    auto snapshot = std::make_unique<CommandSnapshot>();
    CopyList(first, snapshot->m_PlayerCommands[0]);
    CopyList(second, snapshot->m_PlayerCommands[1]);
    return snapshot;
}

std::unique_ptr<CommandSnapshot> CommandSnapshot::Copy(const Song& song) {
    return CopyLists(song.m_PlayerCommands[0], song.m_PlayerCommands[1]);
}
