#pragma once
// The demo user track raced as the pause mode starts its song (no screen
// current, no editor), once start-up focus has settled, and paused 1.5 s in.
#include <memory>

#include "programs/SmokeFocus.h"

class Game;
class Song;
class SongData;

namespace smoke {

class DemoTrackRace {
public:
    DemoTrackRace();
    ~DemoTrackRace();

    // Main thread, once a frame: starts the race when focus has settled, then
    // pauses it 1.5 s in. True from the frame it paused on.
    bool Update(Game& game);
    bool Started() const { return m_Song != nullptr; }
    Song* GetSong() const { return m_Song.get(); }
    SongData* Entry() const { return m_Entry.get(); }

private:
    FocusSettle m_Focus;
    std::unique_ptr<SongData> m_Entry;
    std::unique_ptr<Song> m_Song;
    bool m_Paused = false;
};

}  // namespace smoke
