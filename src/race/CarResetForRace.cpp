// A rig's start values for a race, and the stop of its looping sounds.
#include <algorithm>

#include "audio/SoundEffectPlayer.h"
#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/RelaxedAccess.h"
#include "library/Course.h"
#include "race/Car.h"
#include "race/RaceEffects.h"

namespace {

// A bar's looping sound, its start far enough back that it stays silent until
// the bar moves.
void StartBarSound(BarTween& bar, const char* name, int32_t nowMs) {
    // The returned id is kept in the bar so that StopBarSound can end the loop later. An id
    // already stored here is overwritten, so any earlier loop has to be stopped first.
    bar.m_SoundId = race::PlaySound(name, -1, bar.m_Volume, 1.0f, bar.m_Pan);
    // With a clock of 60000 ms the start becomes 10000, fifty seconds ago.
    bar.m_Start = nowMs - 50000;
}

// An id of -1 means that no loop is playing. Putting it back after the stop makes a second call
// harmless.
void StopBarSound(BarTween& bar) {
    if (bar.m_SoundId != -1) SoundEffectPlayer::Get().Stop(bar.m_SoundId);
    bar.m_SoundId = -1;
}

}  // namespace

// Ends the rig's five loops and both bar loops and leaves their ids at -1. ResetForRace relies on
// this: it starts new loops by overwriting the ids and goes on only when m_EngineSound is -1.
void Car::StopSounds() {
    RelaxedStore(m_SubmergedGauge, 1.0f);
    SoundEffectPlayer& sounds = SoundEffectPlayer::Get();
    // The loop walks over pointers to the members, so writing through id clears the member itself
    // and not a copy.
    for (int32_t* id : {&m_EngineSound, &m_SlideSound, &m_WallSound, &m_DraftSound, &m_AlongsideSound}) {
        if (*id != -1) sounds.Stop(*id);
        *id = -1;
    }
    // The old source is given back before the next line overwrites its handle, and only after the
    // loops above were stopped.
    sounds.ReleaseSource(m_SoundSource);
    m_SoundSource = sounds.AcquireSource(this);
    StopBarSound(m_HealthBar);
    StopBarSound(m_PowerBar);
}

// The order matters: save the carry-over, clear, compute the stats, restore or refill health,
// power and speed, then let campaign and mission override, and start the sounds last. rigIndex
// only chooses the engine sound.
void Car::ResetForRace(int rigIndex) {
    Game* game = Game::Get();
    // What a course's later song carries over, read before the reset clears it.
    const bool wasWrecked = m_Wrecked;
    const float health = m_Health;
    const float power = m_BoostPower;
    const float speed = m_Speed;
    const int32_t combo = m_Combo;

    // ---- 1. Per-race start values ----
    ResetRace();
    ResetJudgement();
    // Only side 0 takes notes at the start of a race; side 1 is set up with the mirrored offset
    // but stays off.
    m_SideNoteQueues[0].enabled = true;
    m_SideNoteQueues[0].lateralOffset = -5.0f;
    m_SideNoteQueues[1].enabled = false;
    m_SideNoteQueues[1].lateralOffset = 5.0f;
    // Empties what the last race left behind, so that its hit notes are not shown in this one. The
    // queue allows a single consumer at a time, so this must not overlap with the render thread
    // taking notes out.
    for (SideNoteQueue& queue : m_SideNoteQueues)
        for (SongNote note; queue.notes.try_dequeue(note);) {
        }
    m_CompletedSteeringSection = Position(-1.0f);
    m_SuggestBoost = true;
    // Here and below, "last time" stamps start well before sample 0, so the time elapsed since
    // them is already long when the song begins. At 44100 samples a second, -44100 is one second
    // back, -441000 ten seconds and -22050000 five hundred. A start value of 0 would look like an
    // event at the first sample.
    m_LastSuggestion = -44100;
    RelaxedStore(m_LastWeaponTime, int64_t{-441000});
    m_WeaponsFired = 0;
    m_SteerAlignStamp = -882000;
    m_LastHyperTurn = -44100;
    // DecideRace searches from this value plus one, so its first search begins at -44099 and also
    // finds a note at sample 0.
    m_LastJudgedSample = -44100;
    std::fill(std::begin(m_ReleaseTime), std::end(m_ReleaseTime), int64_t{-44100});
    RelaxedStore(m_HyperStart, int64_t{-22050000});
    m_LastEvasion = -4410000;
    // Rate 44100 with start and base 0 makes rig time equal song time: at t = 88200 it is 0 +
    // 88200 x 44100 / 44100 = 88200.
    SetRaceClock(0, 44100, 0);
    // At 1.0 the accuracy in DecideRace is 1 + (1 - 1) x ... = 1, so m_AIError has no effect until
    // the difficulty is lowered.
    m_AIDifficulty = 1.0f;
    // Matches the clock set above: DecideRace turns 1.0 into 735 x 60 = 44100.
    m_SpeedFactor = 1.0f;
    RelaxedStore(m_SubmergedGauge, 1.0f);
    m_FollowsSteering = 1.0f;
    m_BoostGaugeDrawn = 1.0f;
    m_AIError = 0.2f;
    m_CollisionRadius = 2.0f;
    m_Stealth = 3.0f;
    m_StealthShown = 3.0f;
    m_Place = -1;
    m_FollowSecond = -1;
    m_LeechSecond = -1;
    m_LastHistoryPercent = -1;
    m_EmptyPressColumn = -1;
    m_AheadOfPaceCar = true;
    RelaxedStore(m_BoostAvailable, true);
    RelaxedStore(m_DedicatedHyperTime, int64_t{-882000});
    m_SuperBoostTime = -882000;
    m_LastPowerEvent = -441000;
    RelaxedStore(m_NoteLockStart, int64_t{-441000});
    RelaxedStore(m_NoteLockLength, int64_t{0});
    RelaxedStore(m_JumpStart, int64_t{-4410000});
    m_LastMissTime = -8820000;
    m_HyperChargeParticle = -1;
    // Flags, counters and accumulators.
    RelaxedStore(m_Finished, false);
    m_FinalPlace = 0;
    m_PlaceAtPlayerFinish = {};
    m_FinishStamp = -1;
    RelaxedStore(m_FinishRaceTime, int64_t{-1});
    RelaxedStore(m_Wrecked, false);
    RelaxedStore(m_Boosting, false);
    RelaxedStore(m_BoostHeld, false);
    m_BoostDraining = false;
    m_ChargedBoost = false;
    m_HeldOnBoostStart = false;
    m_HyperOnBoostStart = false;
    RelaxedStore(m_HyperDrift, false);
    m_HyperBegun = false;
    m_Drafting = false;
    m_BoostAnnounced = false;
    m_PowerMaxAnnounced = false;
    m_ForceBoostSuggestion = false;
    m_BoostState = 0;
    m_BoostHintStage = 0;
    m_BoostCount = m_HyperCount = m_HyperCompletions = 0;
    m_RigCollisions = m_WallHits = 0;
    m_DedicatedHypers = 0;
    // Read by the render thread's mission objectives.
    RelaxedStore(m_StaticExplosions, 0);
    RelaxedStore(m_Blocks, 0);
    m_StaticBuildAnnounced = false;
    m_PickupMeter = 0.0f;
    m_PickupCount = 0;
    m_LaneObjectHits = 0;
    m_MissCount = 0;
    m_DamageTaken = 0.0f;
    m_HealOverflow = 0.0f;
    m_WastedPower = 0.0f;
    RelaxedStore(m_Heat, 0.0f);
    RelaxedStore(m_StaticCharge, 0.0f);
    m_CoinMeter = 0.0f;
    m_CoinsCollected = 0;
    RelaxedStore(m_Shield, 0.0f);
    m_SpeedChange = 0.0f;
    m_TopSpeedReached = 0.0f;
    m_TopDraftingSpeed = 0.0f;
    m_SpeedValue = 0.0f;
    m_HyperTurns = 0;
    m_StreakRewards = m_StreakHits = 0;
    m_ColourComboId = m_ColourComboHits = -1;
    m_ColourComboBroken = false;
    m_ColourComboPower = 0.0f;
    m_HyperHits[0] = m_HyperHits[1] = 0;
    m_AttackCounts[0] = m_AttackCounts[1] = 0;
    // Effects and collisions carry start times in samples of the song they arose in, so leftovers
    // would be timed wrongly against the new one.
    m_SpeedEffects.clear();
    m_HealEffects.clear();
    m_RecentCollisions.clear();
    for (bool& held : m_ButtonHeld) RelaxedStore(held, false);
    std::fill(std::begin(m_ProgressHistory), std::end(m_ProgressHistory), uint16_t{0});
    m_HitBarrierRaised = false;
    m_ChargedBoostCount = 0;
    m_BoostUsed = false;
    RelaxedStore(m_SectionsPassed, int32_t{0});
    RelaxedStore(m_MissedInSection, false);
    m_LastAnnouncedPace = -1;
    RelaxedStore(m_BehindPace, false);

    // ---- 2. Stats from tier, points and items ----
    SetUpStats();

    // ---- 3. Carry-over within a course ----
    const bool laterCourseSong = game && game->m_CurrentCourse && game->m_CourseSongIndex != 0 && !wasWrecked;
    // The first song of a course, or any song after a wreck, takes the other branch and starts
    // fresh.
    if (laterCourseSong) {
        RelaxedStore(m_Health, health);
        RelaxedStore(m_BoostPower, power);
        // The pace car takes the speed stored in the game instead of its own. game cannot be null
        // here, as laterCourseSong requires it.
        RelaxedStore(m_Speed, m_IsPaceCar ? game->m_PaceCarSpeed : speed);
        m_Combo = combo;
    } else {
        RelaxedStore(m_BoostPower, 0.0f);
        RelaxedStore(m_Speed, 0.0f);
        m_Combo = 0;
        m_BoostPowerShown = 0.0f;
        // Outside a course a campaign may keep the damage from race to race. Health of 0 is not
        // kept, since the rig would start with none; it gets full health instead.
        const bool keepHealth = game && !game->m_CurrentCourse && game->m_CurrentCampaign &&
                                game->m_CurrentCampaign->CarriesHealthBetweenRaces() && health > 0.0f;
        if (keepHealth) {
            RelaxedStore(m_Health, health);
        } else {
            // m_MaxHealth is valid only after SetUpStats, which is why health is filled here and
            // not among the start values.
            RelaxedStore(m_Health, m_MaxHealth);
            RelaxedStore(m_HealthShown, m_MaxHealth);
        }
    }

    // ---- 4. and 5. The campaign's and the mission's say ----
    if (game && game->m_CurrentCampaign) game->m_CurrentCampaign->OnRigReset(*this);
    // Runs after the campaign's hook, so the mission wins where both change the same value.
    if (MissionNode* mission = t_CurrentMission) mission->ApplyToRival(*this);

    // ---- 6. The pace car drives without error ----
    if (m_IsPaceCar) m_AIError = 0.0f;

    // ---- 7. Sounds ----
    StopSounds();
    const bool scoreRun = game && game->m_RaceMode == 1;
    // Inactive rigs and race mode 1 stay silent: their old loops are already stopped and no new
    // ones begin.
    if (!RelaxedLoad(m_Active) || m_EngineSound != -1 || scoreRun) return;
    const int32_t nowMs = game ? game->GetClockMilliseconds() : 0;
    if (m_PlayerIndex < 0) {
        m_EngineSound =
            race::PlaySound(rigIndex == 11 ? "botengine" : "rival_engine_loop_03", m_SoundSource, 1.0f, 1.0f, 0.0f);
        // Both loops begin at volume 0 and can be faded in later. The pace car has neither, so its
        // ids stay -1.
        if (!m_IsPaceCar) {
            m_DraftSound = race::PlaySound("WhistlingWindLoop", 0, 0.0f, 1.0f, 0.0f);
            m_AlongsideSound = race::PlaySound("proximitybeep", 0, 0.0f, 1.0f, 0.0f);
        }
        return;
    }
    m_EngineSound = race::PlaySound("car_engine_loop_01", -1, 1.0f, 1.0f, 0.0f);
    m_SlideSound = race::PlaySound("driftSound", m_SoundSource, 0.0f, 1.0f, 0.0f);
    StartBarSound(m_PowerBar, "powerbar", nowMs);
    m_WallSound = race::PlaySound("ForceFieldLoop001", -1, 0.0f, 1.0f, 0.0f);
    // Without audible cues the health bar keeps the id -1 that StopSounds left.
    if (game && game->UsesAudibleCues(m_PlayerIndex)) StartBarSound(m_HealthBar, "healthbar", nowMs);
    // A new player rig: the other rigs' wind is silent until they draft again.
    for (Car* other : g_Cars)
        if (other != this && other->m_DraftSound != -1) SoundEffectPlayer::Get().SetVolume(other->m_DraftSound, 0.0f);
}
