#pragma once
// A race without the race start: a song loaded and current on the calling
// thread, player and computer rigs set up as the race reset will set them, and
// the 60 Hz ticks of the main loop as far as the race is built. The unit tests
// run it on a windowless Game; korvane_smoke runs it on the real main loop.
// Free of the test framework, so the smoke program can compile it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Car;
class Game;
class Song;
class SongData;

// What a reader in the render thread's role saw.
struct RaceReadStats {
    int64_t reads = 0;       // rig readings
    int64_t mismatches = 0;  // a rig time other than the one its clock was set to
    int64_t torn = 0;        // a clock or lateral record mixed from two publications
};

class RaceHarness {
public:
    explicit RaceHarness(Game& game);
    // Destroys the rivals still there and lets the song go.
    ~RaceHarness();
    RaceHarness(const RaceHarness&) = delete;
    RaceHarness& operator=(const RaceHarness&) = delete;

    // Loads Songs/<key> through the song loader, generates its commands and
    // makes it the calling thread's current song. False when it does not load.
    bool LoadSong(const std::string& key);

    // `players` player rigs and one computer rig per offset (samples ahead of
    // song time), made with new into the Game's m_ComputerCars.
    void SetUpRigs(int players, const std::vector<int64_t>& rivalOffsets);

    // The ticks t = k x 735 from the simulated sample up to (not including)
    // songTime, then the simulated sample becomes songTime. Returns the number run.
    int RunTo(int64_t songTime);
    // One tick at song time t.
    void Tick(int64_t t);

    // Entity::Destroy on every computer rig, the list emptied, Entity::UpdateAll.
    void DestroyRivals();

    // Render-thread side: for every rig, the newest lateral record and its
    // time at song time t, each checked against what the ticks published. The
    // caller keeps it apart from SetUpRigs and DestroyRivals, as the race start
    // keeps the render thread from drawing while it changes the rivals.
    void ReadRigs(int64_t t, RaceReadStats& stats) const;

    Game& GetGame() { return m_Game; }
    Song* GetSong() { return m_Song.get(); }
    const std::vector<Car*>& Players() const { return m_Players; }
    const std::vector<Car*>& Rivals() const { return m_Rivals; }
    const std::vector<int64_t>& Offsets() const { return m_Offsets; }

    // Ticks run, and ticks at which a rival read anything but t + its offset
    // on the main thread.
    int64_t m_Ticks = 0;
    int64_t m_TickMismatches = 0;

private:
    Game& m_Game;
    std::unique_ptr<SongData> m_Entry;
    std::unique_ptr<Song> m_Song;
    std::vector<Car*> m_Players;
    std::vector<Car*> m_Rivals;
    std::vector<int64_t> m_Offsets;
};
