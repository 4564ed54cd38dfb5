#include "audio/CommandSnapshot.h"

#include "song/Song.h"

std::unique_ptr<CommandSnapshot> CommandSnapshot::Copy(const Song& song) {
    auto snapshot = std::make_unique<CommandSnapshot>();
    for (int player = 0; player < 2; ++player) {
        auto& list = snapshot->m_PlayerCommands[player];
        list.reserve(song.m_PlayerCommands[player].size());
        for (const auto& command : song.m_PlayerCommands[player])
            list.push_back(command ? std::make_unique<SongCommand>(*command) : std::make_unique<SongCommand>());
    }
    return snapshot;
}
