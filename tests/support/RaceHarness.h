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

#include "core/InputEvents.h"
#include "core/MainLoop.h"

class Car;
class Game;
class MissionNode;
class RaceHarness;
class Song;
class SongData;

// What a reader in the render thread's role saw.
struct RaceReadStats {
    int64_t reads = 0;       // rig readings
    int64_t mismatches = 0;  // a rig time other than the one its clock was set to
    int64_t torn = 0;        // a clock or lateral record mixed from two publications
};

// A scripted button of a player at a song-time stamp, handled at the first tick
// at or after it, before the rigs' updates, as the main loop's input handling
// comes before the frame's ticks.
struct BoostInput {
    enum Kind { Press, Release, Hyper, DedicatedHyper };
    int64_t t = 0;
    int player = 0;
    Kind kind = Press;
};

// The boost scenario: one player and two rivals for 20 s of a demo song. The
// player holds boost from 2 s to 3 s, taps it at 5 s into a hyper drift, is
// refused at 5.5 s (too soon after the tap's press) and holds again from 10 s
// to 11 s. The first rival runs ahead out of reach; the second starts behind,
// runs faster and keeps running into the player. Stamps lie on tick times.
struct BoostScript {
    static constexpr int64_t kLength = 882000;
    static constexpr int64_t kHoldPress = 88200;
    static constexpr int64_t kHoldRelease = 132300;
    static constexpr int64_t kTapPress = 220500;
    static constexpr int64_t kTapRelease = 228585;  // 0.18 s later
    static constexpr int64_t kRefusedPress = 242550;
    static constexpr int64_t kSecondPress = 441000;
    static constexpr int64_t kSecondRelease = 485100;
    static constexpr int32_t kRigLevel = 2;

    static std::vector<BoostInput> Inputs();
    // Loads the song and sets the rigs, laterals and script up; false when the
    // song does not load.
    static bool SetUp(RaceHarness& harness);
    // Whether the note lock-outs (hyper drift, boost held, two seconds after a
    // release) keep the player from notes at t, worked out from the stamps
    // and the song's tempo map.
    static bool Locked(int64_t t, const Song& song);
};

// The movement scenario: Velkaron under a mission with damaging barriers,
// checkpoints and damaging track, one player and three rivals (half a second
// and a second ahead, half a second behind) for the whole song, every rig moved
// by the movement step and nobody steering. Observe reads what each tick did.
struct MoveScript {
    static constexpr int32_t kRigLevel = 2;
    // The mission's flags. Loads the song, sets the rigs up and does what the
    // song start does to the lane objects; false when the song does not load.
    // The caller makes the mission current.
    static void SetUpMission(MissionNode& mission);
    bool SetUp(RaceHarness& harness);
    // Main thread, right after each tick at t.
    void Observe(RaceHarness& harness, int64_t t);
    // The song's end, where the run stops.
    int64_t Length(RaceHarness& harness) const;

    int64_t m_Readings = 0;
    int64_t m_OffTrack = 0;      // a rig outside its walls
    int64_t m_OffLine = 0;       // a rig more than 2 from its middle line outside steering sections
    float m_MaxOffLine = 0.0f;
    int m_WhiteBarriers = 0;     // in the song
    int m_BarriersMet = 0;       // by the player at their beats, 25 each
    float m_SurfaceDamage = 0.0f;
    bool m_LoopsStarted = false;  // every barrier's loop started at set-up
    std::vector<int64_t> m_BarrierTimes;
    int32_t m_LastHits = 0;
    float m_LastHealth = 0.0f;
    float m_LastShield = 0.0f;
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
    // song time), made with new into the Game's m_ComputerCars. A rival runs at
    // its rate (44100 unless given). Boosting is available, the gauge empty.
    // Rivals of an earlier call are destroyed first.
    void SetUpRigs(int players, const std::vector<int64_t>& rivalOffsets, const std::vector<int64_t>& rivalRates = {});

    // Buttons for the ticks to press, in stamp order.
    void ScriptBoost(std::vector<BoostInput> inputs);
    // Rigs in SetUpRigs' order (players, then rivals) at fixed lateral positions;
    // without it every tick writes a pattern that shows torn reads.
    void SetLaterals(const std::vector<float>& bases);

    // Key records for the iterations to take up, in song-time order: presses and
    // releases of player 1's rhythm inputs as the input thread stamps them.
    void ScriptKeys(std::vector<TimedKeyEvent> records);
    // One main-loop iteration at song time t: the key records due (a press to
    // Game::HitUpdate on the highest rhythm input bound to its key, a release to
    // Car::SetInputStamp of every input bound to it), the five missed-note
    // steps, then the game's own "60hz updates" up to t (the rigs' per-frame
    // updates with the movement step, the rivals, the finish check). Without an
    // audio thread the command cursor follows t as the mixer would move it.
    void Iterate(int64_t t);
    // Rhythm inputs 0..8 whose primary or alternate key is `key`, ascending.
    static std::vector<int> InputsOfKey(const Game& game, int key);
    // A press and a release record of the rhythm input's primary key, the
    // press stamped at t (its poll pollSamples after the one before).
    static TimedKeyEvent KeyRecord(const Game& game, int input, bool pressed, int64_t t, int64_t pollSamples);

    // The ticks t = k x 735 from the simulated sample up to (not including)
    // songTime, then the simulated sample becomes songTime. Returns the number run.
    int RunTo(int64_t songTime);
    // One tick at song time t.
    void Tick(int64_t t);

    // Entity::Destroy on every computer rig, the list emptied, Entity::UpdateAll.
    void DestroyRivals();

    // What the song start does to the lane objects: coins removed, every
    // other object's loops started, everything re-armed and the curvature
    // refilled; the song start's clock stamp. And what the song end does: every
    // object's loops stopped.
    void StartLaneObjects();
    void StopLaneObjects();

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
    // Every tick re-bases each rival at t + its offset. Off, the rivals run on
    // their own clocks, which collisions may move.
    bool m_HoldRivalOffsets = true;
    // Car::CollideRigs at the tick's two places.
    bool m_Collide = false;
    // Every tick runs the movement step (Car::Move) for every rig, rivals on
    // their own time, instead of the scripted lateral records.
    bool m_Move = false;
    // RunTo runs the game's own "60hz updates" (the rigs' per-frame updates,
    // rivals' strategies, the finish check) instead of Tick; Iterate always does.
    bool m_GameTick = false;
    // What the scripted buttons gave: presses that started a boost or a hyper
    // drift, and those refused.
    int64_t m_BoostStarts = 0;
    int64_t m_Refused = 0;
    // The iterations' loop values (previous song time, beat).
    MainLoopState m_LoopState;
    int64_t m_Iterations = 0;

private:
    Game& m_Game;
    std::unique_ptr<SongData> m_Entry;
    std::unique_ptr<Song> m_Song;
    std::vector<Car*> m_Players;
    std::vector<Car*> m_Rivals;
    std::vector<int64_t> m_Offsets;
    std::vector<BoostInput> m_Inputs;
    size_t m_NextInput = 0;
    std::vector<float> m_Laterals;
    std::vector<TimedKeyEvent> m_Keys;
    size_t m_NextKey = 0;

    void HandleKey(const TimedKeyEvent& record);

    void HandleInputs(int64_t t);
    // What the movement step will do that boost and collisions rely on.
    // What the movement step does that boost and collisions rely on, for the
    // scripted runs without it.
    void MovementStandIn(Car& car, int64_t t);
    // Car::Move at the rig's own time.
    void MoveRig(Car& car, int64_t t);
};
