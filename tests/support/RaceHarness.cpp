/*
 * Drives a race from a test: it loads a song, places the rigs and steps them in ticks of 735
 * samples, with boost buttons and key records fed in by their stamps. A song goes in before the
 * rigs when rivals are to count its notes, and scripts before the ticks that should take them up.
 * Tick is the harness's own step; Iterate wraps the game's 60 Hz updates in the key and
 * missed-note work of one loop pass. The two scenarios at the end build on this, one predicting
 * note lock-outs, the other measuring each step's movement and damage.
 */
#include "support/RaceHarness.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "campaign/MissionNode.h"
#include "core/CommandSnapshot.h"
#include "core/Game.h"
#include "core/ProtectedObjectAccess.h"
#include "core/RelaxedAccess.h"
#include "library/SongData.h"
#include "race/Car.h"
#include "race/Entity.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

// The lateral record the ticks push at tick k: its rate and base always cancel,
// so a record put together from two pushes shows.
LateralRecord LateralAtTick(int64_t k, int64_t t, size_t rig) {
    // Tick 1003 of rig 1 gives (1003 + 7) % 1000 = 10, so 0.10. Neighbouring ticks differ by 0.01,
    // which is what makes a mix of two of them fail the check below.
    const float v = static_cast<float>((k + static_cast<int64_t>(rig) * 7) % 1000) * 0.01f;
    return {t, v, -v};
}

// Start must also be a tick time, a multiple of 44100 / 60 = 735 samples.
bool LateralWhole(const LateralRecord& r) { return r.rate == -r.base && r.start % 735 == 0; }

}  // namespace

RaceHarness::RaceHarness(Game& game) : m_Game(game) {}

// Has to run on the thread that loaded the song, since t_CurrentSong is compared and cleared for
// the calling thread only. The members go after this body, the song before the entry it was built
// from.
RaceHarness::~RaceHarness() {
    if (!m_Rivals.empty()) DestroyRivals();
    // The audio thread reads the player rigs' flag.
    for (Car* car : m_Players) RelaxedStore(car->m_Active, false);
    // With the audio thread running, its voices may still play the song's
    // instruments: the song comes off the mixer and every voice lets go before
    // they are freed. A note queued before the first clear can start a voice in
    // the block that took the clear; the second clear is taken only after that
    // block is mixed.
    if (m_Song && m_Game.m_AudioRunning.load()) {
        if (t_CurrentSong == m_Song.get()) m_Game.SetCurrentSong(nullptr);
        m_Game.StopAllSounds();
        m_Game.StopAllSounds();
    }
    if (t_CurrentSong == m_Song.get()) t_CurrentSong = nullptr;
    // Without an audio thread nobody takes the song's note snapshot.
    if (!m_Game.m_AudioRunning.load())
        while (TakeCommandSnapshot()) {
        }
}

// The entry outlives the song on destruction because it is declared first. A song whose first
// player command list comes out empty counts as not loaded.
bool RaceHarness::LoadSong(const std::string& key) {
    m_Entry = std::make_unique<SongData>();
    m_Entry->m_Key = key;
    m_Song = std::make_unique<Song>(key, m_Entry.get());
    t_CurrentSong = m_Song.get();
    m_Song->GenerateCommands(false, false);
    return !m_Song->m_PlayerCommands[0].empty();
}

// Set player 1's rig level before this call: each rival copies it. Rivals of an earlier call go
// first, while the old lists still name them.
void RaceHarness::SetUpRigs(int players, const std::vector<int64_t>& rivalOffsets,
                            const std::vector<int64_t>& rivalRates) {
    if (!m_Rivals.empty()) DestroyRivals();
    RelaxedStore(m_Game.m_NumPlayers, static_cast<int32_t>(players));
    // Back to sample 0, so the next RunTo starts with tick 0.
    m_Game.m_TickSample = 0;
    m_Game.m_SimulatedSample = 0;
    m_Game.m_TwoPlayerGap = 0;
    auto startRace = [](Car& car) {
        car.SetUpStats();
        car.ResetJudgement();
        car.m_Health = car.GetMaxHealth();
        car.m_BoostAvailable = true;
        // Ten seconds before the song's start, so that a first press does not count as following
        // close on another.
        car.m_BoostStart = -441000;
    };
    m_Players.clear();
    for (int i = 0; i < players; ++i) {
        Car& car = m_Game.m_PlayerRigs[i];
        RelaxedStore(car.m_Active, true);
        startRace(car);
        car.SyncClock(0, 0, 44100);
        m_Players.push_back(&car);
    }
    m_Offsets = rivalOffsets;
    for (size_t i = 0; i < rivalOffsets.size(); ++i) {
        Car* car = Entity::Create<Car>();
        m_Game.m_ComputerCars.push_back(car);
        car->m_RigLevel = m_Game.m_PlayerRigs[0].m_RigLevel;
        car->m_RivalOrdinal = static_cast<int32_t>(i);
        startRace(*car);
        // Song time 0 maps to the rival's offset: 4410 puts it 0.1 s ahead. A rate list shorter
        // than the offsets leaves the remaining rivals at 44100.
        car->SyncClock(0, rivalOffsets[i], i < rivalRates.size() ? rivalRates[i] : 44100);
        // A computer rig judges the first player's notes: its share of a hit
        // divides by their count.
        if (m_Song) car->CountNotesOf(*m_Song, 0);
        m_Rivals.push_back(car);
    }
}

// Both branches count ticks by whole sixtieths, so uneven steps neither skip nor repeat one. The
// first works its count out from the simulated sample before and after; a paused game reports 0.
int RaceHarness::RunTo(int64_t songTime) {
    if (m_GameTick) {
        const int64_t before = m_Game.m_SimulatedSample;
        const bool paused = m_Game.IsPaused();
        RunSixtyHzUpdates(m_Game, songTime);
        if (paused) return 0;
        const int run = static_cast<int>(std::max<int64_t>(0, songTime * 60 / 44100 - before * 60 / 44100));
        m_Ticks += run;
        return run;
    }
    int run = 0;
    // From 0 to 2205 this runs k = 0, 1 and 2, at samples 0, 735 and 1470. The tick at 2205 itself
    // waits for a later call; going on to 2500 still gives none, as 2500 * 60 / 44100 is 3 again.
    for (int64_t k = m_Game.m_SimulatedSample * 60 / 44100; k < songTime * 60 / 44100; ++k, ++run) Tick(k * 735);
    m_Game.m_SimulatedSample = songTime;
    return run;
}

void RaceHarness::ScriptBoost(std::vector<BoostInput> inputs) {
    // A stable sort, so buttons with the same stamp keep the order the test listed them in.
    std::stable_sort(inputs.begin(), inputs.end(), [](const BoostInput& a, const BoostInput& b) { return a.t < b.t; });
    m_Inputs = std::move(inputs);
    m_NextInput = 0;
}

void RaceHarness::SetLaterals(const std::vector<float>& bases) { m_Laterals = bases; }

// The car gets the button's own stamp, not the tick's: one stamped 1000 is handled at tick 1470
// but passed on as 1000. The cursor moves past each entry once, also past one for a player who is
// not in the race.
void RaceHarness::HandleInputs(int64_t t) {
    for (; m_NextInput < m_Inputs.size() && m_Inputs[m_NextInput].t <= t; ++m_NextInput) {
        const BoostInput& in = m_Inputs[m_NextInput];
        if (in.player < 0 || in.player >= static_cast<int>(m_Players.size())) continue;
        Car& car = *m_Players[static_cast<size_t>(in.player)];
        bool started = false;
        switch (in.kind) {
            case BoostInput::Press: started = car.OnBoostButton(in.t); break;
            // A plain release is neither a start nor a refusal, so it skips the count below.
            case BoostInput::Release: car.OnBoostRelease(in.t, false); continue;
            case BoostInput::Hyper:
                // The held button is let go first, and then the drift is tried at the same stamp.
                car.OnBoostRelease(in.t, false);
                started = car.ActivateHyper(in.t);
                break;
            case BoostInput::DedicatedHyper:
                car.OnBoostRelease(in.t, false);
                started = car.TriggerDedicatedHyper(in.t);
                break;
        }
        if (started) {
            car.EndHoldEffects();
            ++m_BoostStarts;
        } else {
            ++m_Refused;
        }
    }
}

// Boost ages are measured on the rig's own clock, collision ages on song time. Both boost limits
// are strict: with a start at 88200, 0.2 s is 8820 samples or 12 ticks, so a player's state
// changes at the 13th, 97755.
void RaceHarness::MovementStandIn(Car& car, int64_t t) {
    const int64_t ct = car.ToCarTime(t);
    // A held boost reaches state 2 after 0.2 s; a released one ends a second
    // after its release.
    if (car.m_BoostHeld && car.m_BoostState == 1 && static_cast<double>(ct - car.m_BoostStart) / 44100.0 > 0.2)
        car.m_BoostState = 2;
    if (car.m_Boosting && !car.m_BoostHeld && ct - car.m_BoostEnd > 44100) {
        car.EndBoost(true);
        car.m_HyperOnBoostStart = false;
    }
    // A collision record lives its duration.
    std::erase_if(car.m_RecentCollisions, [t](const CollisionRecord& r) { return t - r.time > r.duration; });
}

// The order matters: buttons come before any rig moves, players move before rivals, and the entity
// pass runs last on the finished positions.
void RaceHarness::Tick(int64_t t) {
    const int64_t k = t / 735;
    m_Game.m_PreviousSongTime = m_Game.m_TickSample;
    m_Game.m_TickSample = t;
    HandleInputs(t);
    for (int i = 0; i < m_Game.m_NumPlayers && i < 2; ++i) m_Game.m_PlayerRigs[i].SyncClock(t, t, 44100);
    Car::RebuildActiveList();
    // The movement step hands each rig's lateral record to the render thread.
    size_t rig = 0;
    // Called once per rig, players first, so the running index matches the order of SetLaterals.
    // Rigs beyond the end of that list get the tick pattern instead.
    auto move = [&](Car& car) {
        const size_t index = rig++;
        if (m_Move) {
            MoveRig(car, t);
            return;
        }
        if (index < m_Laterals.size()) {
            const float x = m_Laterals[index];
            // The rate is the negated base, so a fixed position passes the same whole-record check
            // as the pattern.
            car.m_Lateral = {t, -x, x};
        } else {
            car.m_Lateral = LateralAtTick(k, t, index);
        }
        car.m_LateralQueue.enqueue(car.m_Lateral);
        MovementStandIn(car, t);
    };
    // Players: the update (bounds as the per-frame update keeps them), then
    // each one's collisions.
    for (Car* car : m_Players) {
        move(*car);
        // Half the window, narrower as the speed curve rises. At a curve value of 0 it is 220.5
        // samples, 5 ms each way: tick 735 gets bounds 514 and 955 after truncation.
        const double g = 441.0 / (car->SpeedCurve(car->m_Speed) + 1.0f) * 0.5;
        car->m_BoundsAhead = static_cast<int64_t>(static_cast<double>(t) + g);
        car->m_BoundsBehind = static_cast<int64_t>(static_cast<double>(t) - g);
        if (m_Collide) car->CollideRigs(t);
    }
    // A two-player speed race: the faster player pulls ahead.
    if (m_Players.size() == 2 && m_Game.m_RaceMode == 2) {
        const float s0 = m_Players[0]->m_Speed;
        const float s1 = m_Players[1]->m_Speed;
        const bool firstLeads = s0 >= s1;
        const float fast = firstLeads ? s0 : s1;
        const float slow = firstLeads ? s1 : s0;
        // What the faster rig gains in one tick: speeds 100 and 0 give (200 / 100 - 1) * 735 = 735
        // samples. The gap grows while the first player leads and shrinks while the second does;
        // equal speeds leave it alone.
        const auto d = static_cast<int64_t>(((fast + 100.0f) / (slow + 100.0f) - 1.0f) * 44100.0f / 60.0f);
        m_Game.m_TwoPlayerGap += firstLeads ? d : -d;
    }
    const float leadSpeed = m_Players.empty() ? 0.0f : m_Players[0]->m_Speed;
    for (size_t i = 0; i < m_Rivals.size(); ++i) {
        Car* car = m_Rivals[i];
        // Rivals' windows follow the first player's speed, not their own.
        const double g = 441.0 / (car->SpeedCurve(leadSpeed) + 1.0f) * 0.5;
        // The rear bound is taken before the clock is re-based and the rig moves, the front one
        // after both.
        car->m_BoundsBehind = static_cast<int64_t>(static_cast<double>(car->ToCarTime(t)) - g);
        if (m_HoldRivalOffsets) {
            // Compared before the re-base, which would hide any drift.
            if (car->ToCarTime(t) != t + m_Offsets[i]) ++m_TickMismatches;
            // Re-based where it already stands, so its ring turns over every tick.
            car->SetClock(t + m_Offsets[i]);
        }
        move(*car);
        car->m_BoundsAhead = static_cast<int64_t>(static_cast<double>(car->ToCarTime(t)) + g);
    }
    // A second pass for the players: in the first, the rivals had not yet moved this tick.
    if (m_Collide) {
        for (Car* car : m_Players) car->CollideRigs(t);
        for (Car* car : m_Rivals) car->CollideRigs(t);
    }
    Entity::UpdateAll();
    Entity::CheckCollisions();
    ++m_Ticks;
}

// Seconds and beats are both on the rig's own time, while the last argument stays song time.
// Without a song the beat is 0.
void RaceHarness::MoveRig(Car& car, int64_t t) {
    const int64_t ct = car.ToCarTime(t);
    const auto beats = static_cast<float>(m_Song ? m_Song->SamplesToPosition(ct) : 0.0);
    car.Move(static_cast<float>(static_cast<double>(ct) / 44100.0), beats, t);
}

void RaceHarness::StartLaneObjects() {
    Track& track = *m_Game.m_Track;
    {
        ProtectedObjectAccess lanes(track.m_LaneObjectMutex, track.m_LaneObjects);
        std::erase_if(lanes->m_Nodes, [](const auto& node) { return node.m_Value.m_Type == 7; });
        for (auto& node : lanes->m_Nodes) node.m_Value.StartLoopSounds();
    }
    if (m_Song) track.PrepareForSongStart(*m_Song);
    m_Game.m_SongStartMs = m_Game.GetClockMilliseconds();
}

void RaceHarness::StopLaneObjects() {
    Track& track = *m_Game.m_Track;
    ProtectedObjectAccess lanes(track.m_LaneObjectMutex, track.m_LaneObjects);
    for (auto& node : lanes->m_Nodes) node.m_Value.StopLoopSounds();
}

void RaceHarness::ScriptKeys(std::vector<TimedKeyEvent> records) {
    // Stable, so a release and a press with one stamp are handled in the order given.
    std::stable_sort(records.begin(), records.end(),
                     [](const TimedKeyEvent& a, const TimedKeyEvent& b) { return a.songTime < b.songTime; });
    m_Keys = std::move(records);
    m_NextKey = 0;
}

// The ascending order is relied on: HandleKey takes the last entry as the highest input. An input
// with the key in both bindings is still listed once.
std::vector<int> RaceHarness::InputsOfKey(const Game& game, int key) {
    std::vector<int> inputs;
    for (int i = 0; i <= 8; ++i)
        if (game.m_KeyBindings[KeySlot::Button0 + i].key == key || game.m_KeyBindings[KeySlot::ButtonAlternate0 + i].key == key)
            inputs.push_back(i);
    return inputs;
}

TimedKeyEvent RaceHarness::KeyRecord(const Game& game, int input, bool pressed, int64_t t, int64_t pollSamples) {
    TimedKeyEvent record;
    record.songTime = t;
    // A press at 44100 with 441 poll samples says the previous poll was at 43659.
    record.previousSongTime = t - pollSamples;
    record.event.type = pressed ? sf::Event::KeyPressed : sf::Event::KeyReleased;
    record.event.key.code = static_cast<sf::Keyboard::Key>(game.m_KeyBindings[KeySlot::Button0 + input].key);
    return record;
}

// With a key bound to inputs 2 and 5, a press goes to 5 alone but a release lets go of both. Keys
// bound to no input are dropped.
void RaceHarness::HandleKey(const TimedKeyEvent& record) {
    if (m_Players.empty()) return;
    Car& rig = *m_Players[0];
    const std::vector<int> inputs = InputsOfKey(m_Game, record.event.key.code);
    if (inputs.empty()) return;
    if (record.event.type == sf::Event::KeyReleased) {
        // All the key's inputs are marked up before the first of them is stamped.
        for (int input : inputs) rig.SetButtonHeld(input, false);
        for (int input : inputs) rig.SetInputStamp(input, record.songTime);
        return;
    }
    PressModifiers modifiers;
    modifiers.shift = record.event.key.shift;
    modifiers.ctrl = record.event.key.control;
    modifiers.alt = record.event.key.alt;
    const int lane = inputs.back();
    m_Game.HitUpdate(0, rig, lane, record.songTime, record.previousSongTime, modifiers, false);
    // Marked held only after HitUpdate, which therefore still sees the input as it was before this
    // press.
    rig.SetButtonHeld(lane, true);
}

// Call with rising times: keys, missed notes and ticks each take up what has come due since the
// last call.
void RaceHarness::Iterate(int64_t t) {
    Song* song = t_CurrentSong;
    m_Game.m_PreviousSongTime = m_Game.m_SongTime;
    m_Game.m_SongTime = t;
    if (!m_Game.m_AudioRunning.load()) {
        // The stored position is set first, so the cursor is resynced with t already in place.
        m_Game.m_StoredSongPosition = t;
        m_Game.ResyncCommandCursor();
    }
    m_LoopState.currentBeat = song ? static_cast<float>(song->SecondsToPosition(static_cast<double>(t) / 44100.0)) : 0.0f;
    // Keys come before the missed-note steps, so a note hit in this iteration is judged before it
    // can be given up as missed.
    for (; m_NextKey < m_Keys.size() && m_Keys[m_NextKey].songTime <= t; ++m_NextKey) HandleKey(m_Keys[m_NextKey]);
    RunMissedNoteSteps(m_Game, m_LoopState, t);
    // The main loop's own "60hz updates", whatever RunTo does.
    const bool gameTick = m_GameTick;
    m_GameTick = true;
    RunTo(t);
    m_GameTick = gameTick;
    // Written last: until here the loop state still holds the previous iteration's time for the
    // missed-note steps.
    m_LoopState.previousIterationSongTime = t;
    ++m_Iterations;
}

// Walks the Game's list, not the harness's own. Every list is emptied before UpdateAll, so none of
// them names a destroyed rig while it runs.
void RaceHarness::DestroyRivals() {
    for (Car* car : m_Game.m_ComputerCars) car->Destroy();
    m_Game.m_ComputerCars.clear();
    m_Rivals.clear();
    m_Offsets.clear();
    Entity::UpdateAll();
}

// The lateral check needs records whose rate and base cancel, as the scripted ones do; it does not
// fit runs with m_Move.
void RaceHarness::ReadRigs(int64_t t, RaceReadStats& stats) const {
    auto readLateral = [&](Car& car) {
        car.TakeLatestLateral();
        if (!LateralWhole(car.m_LateralDrawn)) ++stats.torn;
    };
    for (Car* car : m_Players) {
        readLateral(*car);
        if (car->ToCarTime(t) != t) ++stats.mismatches;
        ++stats.reads;
    }
    for (size_t i = 0; i < m_Rivals.size(); ++i) {
        Car& car = *m_Rivals[i];
        readLateral(car);
        const ClockRecord r = car.CurrentClockRecord();
        // Fits only rivals held at their offsets at the plain rate: start 735 with base 5145
        // matches an offset of 4410.
        if (r.rate != 44100 || r.base - r.start != m_Offsets[i]) ++stats.torn;
        if (car.ToCarTime(t) != t + m_Offsets[i]) ++stats.mismatches;
        ++stats.reads;
    }
}

std::vector<BoostInput> BoostScript::Inputs() {
    return {{kHoldPress, 0, BoostInput::Press},      {kHoldRelease, 0, BoostInput::Release},
            {kTapPress, 0, BoostInput::Press},       {kTapRelease, 0, BoostInput::Release},
            {kRefusedPress, 0, BoostInput::Press},   {kSecondPress, 0, BoostInput::Press},
            {kSecondRelease, 0, BoostInput::Release}};
}

bool BoostScript::SetUp(RaceHarness& harness) {
    // The level picks the note set the song generates.
    RelaxedStore(harness.GetGame().m_PlayerRigs[0].m_RigLevel, static_cast<int32_t>(kRigLevel));
    if (!harness.LoadSong("Velkaron")) return false;
    // The first rival stays 0.1 s ahead. The second starts 22050 samples back and gains 5900 a
    // second, so it would draw level after about 3.7 s.
    harness.SetUpRigs(1, {4410, -22050}, {44100, 50000});
    Car& player = *harness.Players()[0];
    RelaxedStore(player.m_RigLevel, static_cast<int32_t>(kRigLevel));
    // Has to follow SetUpRigs, which leaves the gauge empty.
    player.m_BoostPower = player.GetBoostCapacity();
    // Player at 0, the first rival well aside at 5, the second at 0.5, close enough to run into
    // the player.
    harness.SetLaterals({0.0f, 5.0f, 0.5f});
    harness.m_HoldRivalOffsets = false;
    harness.m_Collide = true;
    harness.ScriptBoost(Inputs());
    return true;
}

bool BoostScript::Locked(int64_t t, const Song& song) {
    // The tap's drift locks notes until one sample before the first whole beat
    // after its start plus the level's lock-out.
    const int64_t e = kTapRelease + Car::HyperLockoutForLevel(kRigLevel);
    // Floor plus one is always a later beat: position 12.3 gives 13, and exactly 12.0 gives 13
    // too.
    const int64_t hyperEnd = song.PositionToSamples(std::floor(song.SamplesToPosition(e)) + 1.0) - 1;
    // Held from the press; after a release two seconds more, until the tap's
    // drift moves the release far into the past.
    if (t >= kHoldPress && t < kTapRelease) return true;
    if (t >= kTapRelease && t < hyperEnd) return true;
    return t >= kSecondPress && t <= kSecondRelease + 88200;
}

void MoveScript::SetUpMission(MissionNode& mission) {
    mission.m_DamagingBarriersEnabled = true;
    mission.m_CheckpointsEnabled = true;
    mission.m_DamagingTrackEnabled = true;
}

// The lane objects' loops must be started before the scan below, which reads their sound ids. The
// collision switch stays off.
bool MoveScript::SetUp(RaceHarness& harness) {
    Game& game = harness.GetGame();
    RelaxedStore(game.m_PlayerRigs[0].m_RigLevel, static_cast<int32_t>(kRigLevel));
    if (!harness.LoadSong("Velkaron")) return false;
    harness.SetUpRigs(1, {22050, 44100, -22050});
    for (Car* rival : harness.Rivals()) rival->m_AIDifficulty = 1.0f;
    harness.m_HoldRivalOffsets = false;
    harness.m_Move = true;
    harness.StartLaneObjects();
    Track& track = *game.m_Track;
    m_LoopsStarted = true;
    {
        ProtectedObjectAccess lanes(track.m_LaneObjectMutex, track.m_LaneObjects);
        for (const auto& node : lanes->m_Nodes) {
            const LaneObject& o = node.m_Value;
            if (o.m_Type == 3) {
                ++m_WhiteBarriers;
                m_BarrierTimes.push_back(harness.GetSong()->PositionToSamples(node.m_Position.value));
            }
            // An id of -1 means no loop is playing. Type 5 needs two loops, type 3 one; a single
            // missing one clears the flag for the whole song.
            if ((o.m_Type == 3 || o.m_Type == 5) && o.m_SoundId == -1) m_LoopsStarted = false;
            if (o.m_Type == 5 && o.m_SecondSoundId == -1) m_LoopsStarted = false;
        }
    }
    // A health pool that lasts the song's barriers and surfaces, with a
    // shield to take the first of each hit.
    Car& player = *harness.Players()[0];
    player.m_MaxHealth = player.m_Health = 100.0f;
    player.m_MaxShield = player.m_Shield = 10.0f;
    m_LastHealth = player.m_Health;
    m_LastShield = player.m_Shield;
    return true;
}

int64_t MoveScript::Length(RaceHarness& harness) const { return harness.GetGame().m_SongEndSample; }

// Call after every tick: damage and hits are differences from the previous call, so a skipped tick
// would merge two steps into one.
void MoveScript::Observe(RaceHarness& harness, int64_t t) {
    Game& game = harness.GetGame();
    const Song& song = *harness.GetSong();
    const Track& track = *game.m_Track;
    auto read = [&](const Car& car) {
        const int64_t ct = car.ToCarTime(t);
        const Position at(static_cast<float>(song.SamplesToPosition(ct)));
        const float c = track.CylinderAt(at);
        const float l = track.WallPositionAt(true, at.value, c);
        const float r = track.WallPositionAt(false, at.value, c);
        const float x = car.m_Lateral.base;
        ++m_Readings;
        if (x < l - 1e-3f || x > r + 1e-3f) ++m_OffTrack;
        // The first second on the rig's own clock is left out while it settles. The rival half a
        // second behind is therefore judged only after song time 66150.
        if (!car.m_InSteeringSection && ct > 44100) {
            const float off = std::fabs(x - track.TrackMiddleAt(car.m_RigLevel, at));
            m_MaxOffLine = std::max(m_MaxOffLine, off);
            if (off > 2.0f) ++m_OffLine;
        }
    };
    for (const Car* car : harness.Players()) read(*car);
    for (const Car* car : harness.Rivals()) read(*car);

    const Car& player = *harness.Players()[0];
    // Health and shield are taken as one pool: a 25 hit on 100 + 10 leaves 85 + 0, a loss of 25
    // however it is split.
    const float lost = (m_LastHealth + m_LastShield) - (player.m_Health + player.m_Shield);
    if (player.m_LaneObjectHits > m_LastHits) {
        // Within 20 ms of a barrier's beat, a little more than one tick, so a tick always falls
        // inside the window.
        const bool atBarrier = std::any_of(m_BarrierTimes.begin(), m_BarrierTimes.end(),
                                           [t](int64_t s) { return std::llabs(t - s) <= 882; });
        // 25, shield first; the step's regeneration may give a little back.
        if (atBarrier && lost > 24.0f && lost <= 25.0f) ++m_BarriersMet;
    } else if (player.m_OnHarmfulSurface && lost > 0.0f) {
        m_SurfaceDamage += lost;
    }
    m_LastHits = player.m_LaneObjectHits;
    m_LastHealth = player.m_Health;
    m_LastShield = player.m_Shield;
}
