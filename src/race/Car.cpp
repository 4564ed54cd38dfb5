/*
 * Ties a rig to the game's shared lists and sound sources for its lifetime, and answers small
 * questions about speed, note offsets and whether a note may be played. The destructor undoes what
 * the constructor set up and clears the pointers that attacks in flight hold to the rig.
 * RebuildActiveList derives g_ActiveCars from g_Cars, so a new rig or a changed m_Active shows
 * only after the next rebuild. Times are in samples, 44100 to the second.
 */
#include "race/Car.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "audio/SoundEffectPlayer.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "graphics/ZigZagModel.h"
#include "race/rivals/BoostAttack.h"
#include "race/rivals/RaceBehavior.h"
#include "race/rivals/RacerType.h"
#include "song/Song.h"

std::vector<Car*> g_Cars;
std::vector<Car*> g_ActiveCars;

Car::Car() {
    // Every other field has its start value where it is declared.
    for (DampedValue* damped : {&m_VisualSpin, &m_HitTwist, &m_ZigZagSpin, &m_Bounce, &m_ImpactShake}) {
        // Shared defaults; the single overrides after the loop must stay after it or they would be
        // lost.
        damped->m_Damping = 0.1f;
        damped->m_Min = -FLT_MAX;
        damped->m_Max = FLT_MAX;
        damped->m_Period = 6.28318531f;
    }
    m_VisualSpin.m_Wrap = true;
    m_HitTwist.m_Wrap = true;
    m_HitTwist.m_Damping = 0.05f;
    m_ZigZagSpin.m_Wrap = true;
    m_ZigZagSpin.m_Damping = 0.075f;
    m_Bounce.m_Damping = 0.05f;
    m_Bounce.m_Min = -0.5f;
    m_ImpactShake.m_Min = 0.0f;

    g_Cars.push_back(this);
    m_SoundSource = SoundEffectPlayer::Get().AcquireSource(this);
    SetAIBehavior<RaceBehavior>();
    SetAIType<RacerType>();
}

Car::~Car() {
    SoundEffectPlayer& sounds = SoundEffectPlayer::Get();
    for (int32_t id : {m_EngineSound, m_SlideSound, m_WallSound, m_DraftSound, m_AlongsideSound})
        if (id != -1) sounds.Stop(id);
    sounds.ReleaseSource(m_SoundSource);
    g_Cars.erase(std::remove(g_Cars.begin(), g_Cars.end(), this), g_Cars.end());
    // The active list is rebuilt every tick; until then it must not keep a freed rig.
    g_ActiveCars.erase(std::remove(g_ActiveCars.begin(), g_ActiveCars.end(), this), g_ActiveCars.end());
    // An attack sphere may outlive the rival that sent it (the race end destroys
    // rivals in flight): it goes on without an owner, harmless.
    {
        // This mutex is not recursive, so a rig must not be deleted by a thread that already holds
        // it.
        std::lock_guard<std::mutex> lock(g_EntitiesMutex);
        for (Entity* entity : g_Entities)
            if (auto* attack = dynamic_cast<BoostAttack*>(entity); attack && attack->m_Owner == this)
                attack->m_Owner = nullptr;
    }
    // The strategy and behaviour go through their virtual destructors with the
    // rest of the members; their removal hook is not called here.
}

void Car::InstallBehavior(std::unique_ptr<AIBehavior> behavior) {
    // The hook runs while the old behaviour is still installed; the assignment below then deletes
    // it.
    if (m_Behavior) m_Behavior->OnRemove();
    m_Behavior = std::move(behavior);
}

void Car::ResetRace() {
    // A stamp 100 seconds before the song's start counts as long past: at t = 0, t - m_BoostEnd is
    // 4410000, well over the 88200 CanPlayNotes asks for.
    m_NextLineNoteStart[0] = -4410000;
    m_NextLineNoteStart[1] = -4410000;
    RelaxedStore(m_BoostEnd, int64_t{-4410000});
    RelaxedStore(m_HyperStart, int64_t{-4410000});
    m_CompletedSteeringSection = Position(-1.0f);
    for (ColumnSlot& slot : m_ColumnSlots) {
        slot.active = false;
        slot.note.m_RaceValueA = 0;
    }
}

// ---- Small queries ----

float Car::GetClassSpeed() const {
    switch (RelaxedLoad(m_RigLevel)) {
        case 0: return 4.0f;
        case 1: return 4.2f;
        case 2: return 4.4f;
        case 3: return 4.6f;
        default: return 4.8f;
    }
}

float Car::GetDisplaySpeed(float x) const {
    const int32_t notes = m_Judgements.m_Notes;
    if (notes == 0) return 0.0f;
    const Game* game = Game::Get();
    const float factor = game ? game->RaceTimeFactor() : 0.0f;
    // With 100 notes, a factor of 1 and x = 10 this gives 0.5 * 10 * 7 = 35.
    return factor * (50.0f / static_cast<float>(notes)) * x * 7.0f;
}

int Car::LineNoteSide(int noteType) {
    if (noteType == 5 || noteType == 6) return 0;
    if (noteType == 7 || noteType == 8) return 1;
    return -1;
}

// With a = 1 and b = 3, types 5 and 7 run from -3 to -1, types 6 and 8 from -1 to -3, and other
// types from 1 to 3.
float Car::MirrorOffsets(int64_t t, int noteType, int64_t start, int64_t length, float a, float b) {
    if (noteType == 5 || noteType == 7) {
        const float swappedA = -b;
        b = -a;
        a = swappedA;
    }
    float u;
    // A note without length has its end at its start.
    if (length <= 0) u = t < start ? 0.0f : 1.0f;
    else u = std::clamp(static_cast<float>(t - start) / static_cast<float>(length), 0.0f, 1.0f);
    const float v = a + (b - a) * u;
    return noteType == 6 || noteType == 8 ? -v : v;
}

void Car::SetLaneSlot(int index, int64_t handle, const SongNote& note) {
    if (index < 0 || index >= 10) return;
    LaneSlot& slot = m_LaneSlots[index];
    slot.effectHandle = handle;
    slot.noteTime = note.m_NoteTime;
    slot.holdLength = note.m_HoldLength;
    slot.column = note.m_ButtonType;
    slot.noteValues[0] = note.m_Height;
    slot.noteValues[1] = note.m_RatingWeight;
    slot.value = note.m_Rate;
}

// ---- Lists ----

void Car::RebuildActiveList() {
    g_ActiveCars.clear();
    for (Car* car : g_Cars)
        if (car->m_Active) g_ActiveCars.push_back(car);
    // The sort is not stable: rigs with equal bases may come out in either order.
    std::sort(g_ActiveCars.begin(), g_ActiveCars.end(),
              [](const Car* a, const Car* b) { return a->m_Lateral.base < b->m_Lateral.base; });
}

// ---- Note lock-outs ----

int64_t Car::HyperLockoutForLevel(int32_t rigLevel) {
    // About 1, 0.78, 0.57 and 0.35 seconds: higher levels wait less.
    if (rigLevel <= 0) return 44100;
    if (rigLevel == 1) return 34530;
    if (rigLevel == 2) return 24960;
    return 15434;
}

bool Car::CanPlayNotes(int64_t t, int noteType) const {
    // A time before the lock's start is refused too, as the difference is then negative; the first
    // sample after the full length passes.
    if (t - RelaxedLoad(m_NoteLockStart) < RelaxedLoad(m_NoteLockLength)) return false;
    if (RelaxedLoad(m_Wrecked)) return false;
    Game* game = Game::Get();
    if (game) {
        // The flag is loaded with acquire before the point, so a point written ahead of a release
        // store of the flag is seen with it.
        if (RelaxedLoad(game->m_PracticeMode) &&
            std::atomic_ref<bool>(game->m_RestartPointSet).load(std::memory_order_acquire) && t_CurrentSong &&
            t < t_CurrentSong->PositionToSamples(RelaxedLoad(game->m_RestartPoint.value)))
            return false;
        if (t_CurrentMission && RelaxedLoad(game->m_RaceResult) == -2) return false;
    }
    // Order matters: the tests above bind type 9 as well, those below do not.
    if (noteType == 9) return true;
    if (t < RelaxedLoad(m_HyperStart) + RelaxedLoad(m_HyperLockout)) return false;
    if (t < RelaxedLoad(m_DedicatedHyperTime) + HyperLockoutForLevel(RelaxedLoad(m_RigLevel))) return false;
    if (t < RelaxedLoad(m_LastWeaponTime) + 88200) return false;
    if (RelaxedLoad(m_BoostHeld)) return false;
    // Strictly more than two seconds, whereas the lock-outs above already end at equality.
    return t - RelaxedLoad(m_BoostEnd) > 88200;
}
