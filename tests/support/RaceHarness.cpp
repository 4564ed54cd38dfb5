#include "support/RaceHarness.h"

#include "core/CommandSnapshot.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "library/SongData.h"
#include "race/Car.h"
#include "race/Entity.h"
#include "song/Song.h"

namespace {

// The lateral record the ticks push at tick k: its rate and base always cancel,
// so a record put together from two pushes shows.
LateralRecord LateralAtTick(int64_t k, int64_t t, size_t rig) {
    const float v = static_cast<float>((k + static_cast<int64_t>(rig) * 7) % 1000) * 0.01f;
    return {t, v, -v};
}

bool LateralWhole(const LateralRecord& r) { return r.rate == -r.base && r.start % 735 == 0; }

}  // namespace

RaceHarness::RaceHarness(Game& game) : m_Game(game) {}

RaceHarness::~RaceHarness() {
    if (!m_Rivals.empty()) DestroyRivals();
    // The audio thread reads the player rigs' flag.
    for (Car* car : m_Players) RelaxedStore(car->m_Active, false);
    if (t_CurrentSong == m_Song.get()) t_CurrentSong = nullptr;
    // Without an audio thread nobody takes the song's note snapshot.
    if (!m_Game.m_AudioRunning.load())
        while (TakeCommandSnapshot()) {
        }
}

bool RaceHarness::LoadSong(const std::string& key) {
    m_Entry = std::make_unique<SongData>();
    m_Entry->m_Key = key;
    m_Song = std::make_unique<Song>(key, m_Entry.get());
    t_CurrentSong = m_Song.get();
    m_Song->GenerateCommands(false, false);
    return !m_Song->m_PlayerCommands[0].empty();
}

void RaceHarness::SetUpRigs(int players, const std::vector<int64_t>& rivalOffsets) {
    m_Game.m_NumPlayers = players;
    m_Game.m_TickSample = 0;
    m_Game.m_SimulatedSample = 0;
    m_Players.clear();
    for (int i = 0; i < players; ++i) {
        Car& car = m_Game.m_PlayerRigs[i];
        RelaxedStore(car.m_Active, true);
        car.SetUpStats();
        car.m_Health = car.GetMaxHealth();
        car.SyncClock(0, 0, 44100);
        m_Players.push_back(&car);
    }
    m_Offsets = rivalOffsets;
    for (size_t i = 0; i < rivalOffsets.size(); ++i) {
        Car* car = new Car();
        m_Game.m_ComputerCars.push_back(car);
        car->m_RigLevel = m_Game.m_PlayerRigs[0].m_RigLevel;
        car->m_RivalOrdinal = static_cast<int32_t>(i);
        car->SetUpStats();
        car->m_Health = car->GetMaxHealth();
        car->SyncClock(0, rivalOffsets[i], 44100);
        m_Rivals.push_back(car);
    }
}

int RaceHarness::RunTo(int64_t songTime) {
    int run = 0;
    for (int64_t k = m_Game.m_SimulatedSample * 60 / 44100; k < songTime * 60 / 44100; ++k, ++run) Tick(k * 735);
    m_Game.m_SimulatedSample = songTime;
    return run;
}

void RaceHarness::Tick(int64_t t) {
    const int64_t k = t / 735;
    m_Game.m_TickSample = t;
    for (int i = 0; i < m_Game.m_NumPlayers && i < 2; ++i) m_Game.m_PlayerRigs[i].SyncClock(t, t, 44100);
    // The rigs' own updates come with the movement and the rivals.
    Entity::UpdateAll();
    Entity::CheckCollisions();
    // The movement step hands each rig's lateral record to the render thread.
    size_t rig = 0;
    for (Car* car : m_Players) {
        car->m_Lateral = LateralAtTick(k, t, rig++);
        car->m_LateralQueue.enqueue(car->m_Lateral);
    }
    for (size_t i = 0; i < m_Rivals.size(); ++i) {
        Car* car = m_Rivals[i];
        car->m_Lateral = LateralAtTick(k, t, rig++);
        car->m_LateralQueue.enqueue(car->m_Lateral);
        if (car->ToCarTime(t) != t + m_Offsets[i]) ++m_TickMismatches;
        // Re-based where it already stands, so its ring turns over every tick.
        car->SetClock(t + m_Offsets[i]);
    }
    ++m_Ticks;
}

void RaceHarness::DestroyRivals() {
    for (Car* car : m_Game.m_ComputerCars) car->Destroy();
    m_Game.m_ComputerCars.clear();
    m_Rivals.clear();
    m_Offsets.clear();
    Entity::UpdateAll();
}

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
        if (r.rate != 44100 || r.base - r.start != m_Offsets[i]) ++stats.torn;
        if (car.ToCarTime(t) != t + m_Offsets[i]) ++stats.mismatches;
        ++stats.reads;
    }
}
