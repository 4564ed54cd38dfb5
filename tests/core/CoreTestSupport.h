#pragma once

#include "song/Song.h"
#include <memory>
#include <string>
#include <vector>

#include "core/Game.h"
#include "core/ScreenMessage.h"
#include "platform/Time.h"

// A constructed Game installed as the global one, with the calling thread's song
// and mission pointers cleared again at the end.
class ScopedGame {
public:
    ScopedGame() : m_Game(std::make_unique<Game>()) { g_Game = m_Game.get(); }
    ~ScopedGame() {
        t_CurrentSong = nullptr;
        t_CurrentMission = nullptr;
        m_Game.reset();
        g_Game = nullptr;
    }
    Game& operator*() { return *m_Game; }
    Game* operator->() { return m_Game.get(); }
    Game* get() { return m_Game.get(); }

private:
    std::unique_ptr<Game> m_Game;
};

// Stands in for a loaded song where only its presence matters; never dereferenced.
inline Song* FakeSongPointer() {
    static Song song;  // an empty song: the default tempo map
    return &song;
}

// The texts of the on-screen messages posted so far, taken off the queue.
inline std::vector<std::string> TakeScreenMessages(Game& game) {
    std::vector<std::string> texts;
    std::unique_ptr<ScreenMessage> message;
    while (game.m_ScreenMessages.try_dequeue(message)) texts.push_back(message->text);
    return texts;
}
