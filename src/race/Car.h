#pragma once
#include <readerwriterqueue.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "race/BarTween.h"
#include "race/CarRecords.h"
#include "race/DampedValue.h"
#include "race/Entity.h"
#include "race/JudgementCounts.h"
#include "song/Position.h"
#include "song/SongNote.h"

class AIBehavior;
class AIType;
class Song;
struct SongCommand;
class LoadoutItem;
class ZigZagModel;
struct ItemAugment;
struct RigAppearance;
struct RigTint;

// A rig in the race: one of the two player rigs the Game holds, or a computer
// rig (rival, pace car) made with new and deleted through the entity registry.
// Every rig is listed in the global rig list from construction to destruction.
// The main thread owns the record; the render and audio threads read the few
// fields they need as relaxed atomics, and a computer rig's clock is published
// through m_CurrentClock.
class Car : public Entity {
public:
    Car();
    ~Car() override;

    // ---- Clocks (any thread reads; the main thread publishes) ----
    // Rig time at song time t: t for a player rig, else the published clock.
    int64_t ToCarTime(int64_t t) const;
    // A copy of the record in force, read as one load of the pointer.
    ClockRecord CurrentClockRecord() const;
    static int64_t ClockToSamples(const ClockRecord& r, int64_t t);
    static float ClockToPosition(const LateralRecord& r, int64_t t);
    // Makes the clock read rigTime at t and run at rate, unless it already runs
    // at that rate and is off by at most 99 samples. Main thread.
    void SyncClock(int64_t t, int64_t rigTime, int64_t rate);
    // From the current tick (the Game's m_TickSample) the rig time is rigTime, at
    // the rate in force. Main thread.
    void SetClock(int64_t rigTime);
    // Render thread: m_LateralDrawn becomes the newest record the main thread pushed.
    void TakeLatestLateral();

    // ---- Small queries ----
    float GetClassSpeed() const;
    float GetMaxHealth() const { return m_MaxHealth; }
    // The HUD's speed; 0 for a rig without notes.
    float GetDisplaySpeed(float x) const;
    static int LineNoteSide(int noteType);
    static float MirrorOffsets(int64_t t, int noteType, int64_t start, int64_t length, float a, float b);

    // ---- Transforms (render thread) ----
    void GetTransform(math::Vec3& position, math::Quat& rotation, int64_t rigTime, int64_t t,
                      math::Vec3* surfacePosition, math::Quat* baseRotation);
    void UpdateTransform(int64_t t, int64_t rigTime);
    // The stretch from the rig at `lateral` (the caller's own thread's record) to a lane slot.
    static void LaneSlotTransform(Transform& out, const LateralRecord& lateral, int column, int64_t t, float offset);
    float TiltFromAngle(float x) const;
    void SetLaneSlot(int index, int64_t handle, const SongNote& note);
    // 1 while the player's beat at t lies in a steering section, else 0. Takes
    // g_SongCommandsMutex, which guards the steering timeline: never call it
    // under an editor's timeline lock (the song editor takes that one after it).
    float SteeringTargetAt(int64_t t) const;
    // The steering blend, one step of dt toward the target.
    float LaneValueAtNow(float target, int64_t dt);

    // ---- Lists (main thread) ----
    static void RebuildActiveList();

    // ---- Race ----
    // The per-race start values, stats, carry-over within a course and looping
    // sounds; rigIndex is the rival look (0..12) or -1. Main thread.
    void ResetForRace(int rigIndex);
    // Stops the rig's looping sounds and takes a fresh sound source.
    void StopSounds();
    // Rewinds the stamps of a running race.
    void ResetRace();
    // A computer rig's note and hold totals: those of a player's list it judges.
    void CountNotesOf(const Song& song, int player);
    // Tallies, combo, offsets, held notes and the lane back to a race's start
    // (the note and hold totals stay as generation wrote them).
    void ResetJudgement();
    // A player rig hit by another rig's attack sphere (the entity collision pass).
    void OnCollision(Entity& other) override;

    // ---- Boost and hyper drift (CarBoost.cpp; main thread unless said) ----
    // Adds power x; scaled, x is a note's share of the race (a rig without notes
    // gains nothing).
    void AddBoostPower(float x, bool tween, bool announce, bool scaled);
    // Moves m_Speed toward target speed T by amount a with acceleration weight w;
    // never lowers it. Returns the new speed.
    float ApproachSpeed(float target, float amount, float weight);
    // The boost button at song time t: true when a boost (or a hyper drift) started.
    bool OnBoostButton(int64_t t);
    // Its release; unless silent a tap (under 0.2 s) asks for a hyper drift.
    void OnBoostRelease(int64_t t, bool silent);
    bool ActivateHyper(int64_t t);
    // The dedicated hyper button: the SuperBoost item spends the gauge at once.
    bool TriggerDedicatedHyper(int64_t t);
    bool DedicatedHyperBurst(int64_t t);
    bool CanPlayNotesAfterBoost(int64_t t) const;
    bool IsBoostReady(int64_t t) const;
    // Any thread (the HUD's boost bar asks on the render thread).
    bool HyperLockoutPassed(int64_t t) const;
    float GetBoostCapacity() const { return m_BoostCapacity * 40.0f; }
    bool GetBoostFlag() const;
    bool IsPlayer() const;
    // Column 0..9; a released column 0..3 of a player rig loses its press glow.
    void SetButtonHeld(int column, bool held);
    // Player rigs: the hold glow of every column, or of one (0..9), ends.
    void EndHoldEffects();
    void EndHoldEffect(int column);
    // "power max", narrated once until the gauge drops well below full.
    void AnnouncePowerMax();

    // ---- Damage, heat, charge and coins (CarDamage.cpp) ----
    // Returns the health lost divided by the amount (0 for an amount of 0 or less).
    float TakeDamage(float amount, bool shieldFirst, bool lethal);
    void Heal(float amount, bool restartTween);
    void Die();
    // Returns whether the heat was above 30 before.
    bool AddHeat(float x);
    void AddStaticCharge(float x);
    // A loss of `loss` of the speed per second and `drag` speed per second for
    // `duration` seconds from the rig time `start`.
    void AddSpeedEffect(float loss, float drag, float duration, int64_t start);
    // A coin five seconds ahead of the rig.
    void SpawnCoin();

    // ---- Rig against rig (CarCollisions.cpp) ----
    // This rig against every other at the tick t; true when it met one.
    bool CollideRigs(int64_t t);

    // ---- From the movement step (CarMovement.cpp) ----
    void EndBoost(bool playSound);
    void Steer(float x, bool fromPlayer);
    // The rig's visual pace at speed x, with the super boost's curve on top.
    float SpeedCurve(float x) const;
    float GetSpeedFactor() const;

    // ---- The movement step (CarMove.cpp, CarHazards.cpp, CarMovement.cpp) ----
    // One 60 Hz step at song time t; seconds and beats are the rig's own time.
    // Main thread.
    void Move(float seconds, float beats, int64_t t);
    float SpeedCurvePlusOne(float x) const;
    float GetTopSpeed() const;
    // Render thread, every frame: eases m_BoostGauge toward the boost state over
    // dt samples (a negative dt counts as 0). Returns it.
    float SmoothBoostGauge(int64_t dt);
    // A player's steering, x in -1..1, scaled by the steering sensitivity.
    void SteerInput(int64_t t, float x);
    // Spends boost power (never below 0) after the mission's feedback modifiers.
    void SpendBoostPower(float amount, bool fromBoost);
    // 1 leads; 0 for an unranked rig.
    int GetRacePosition(int64_t t) const;
    // Whether the coming stretch suits a speed boost (true) or a hyper drift;
    // returns whether it decided.
    bool ChooseBoostOrHyper(int64_t t, bool& suggestBoost);
    // Player rigs: boosting, or inside a steering section not yet completed.
    bool CanSteer(int64_t t) const;
    // Stealth missions: the rig is seen a little more.
    void LoseStealth(float amount);
    // ---- Judgement (CarJudgement.cpp; main thread) ----
    // A hit of judgement 1..4 at song time t: combo, speed, healing, power.
    void HitNote(SongNote note, int judgement, int64_t t, SongCommand* command);
    // A miss at song time t; false when the rig evaded it.
    bool MissNote(int64_t t, SongNote& note, bool holdDrop);
    // Counts a hit into the combo; returns the race's hit count.
    int32_t CheckComboMilestone(int64_t t);
    // From fromTime on, the next line notes of each side (of the column's side
    // only, unless column is -1) mark where that side's line notes are drawn from.
    void FindNextLineNotes(int64_t fromTime, int column);
    // Any thread: the time from which a side's line notes are drawn.
    int64_t GetLineNoteStart(int64_t t, int side) const;
    // A judgement 1, 2, 3 or 5 drawn for skill x, with misses at a steady cadence.
    int RollRivalJudgement(float x);
    // The release of input i at stamp s: the empty-press replay of that column
    // stops, and a held note of that column records its release.
    void SetInputStamp(int input, int64_t s);
    // The lateral position at song time t.
    float LateralAt(int64_t t) const { return ClockToPosition(m_Lateral, t); }
    // The hit burst and glow of a column (rig effects fill it in).
    void SpawnHitEffects(int column, int64_t t, bool isHold, bool noGlow, bool judged);

    // ---- Hooks the later race parts fill (CarHooks.cpp) ----
    void StartJump(int64_t t);

    // ---- The per-frame update (CarUpdate.cpp; main thread) ----
    // One tick of a player rig at song time t (seconds and beats of t).
    void UpdatePlayer(float seconds, float beats, int64_t t);
    // One tick of a computer rig; avgPlayerTime is the players' mean own time at t.
    void UpdateRival(int64_t t, int64_t avgPlayerTime);
    // The race clock read at song time t, and its re-basing at t with the rig's
    // speed factor.
    int64_t RaceClockAt(int64_t t) const;
    void RebaseRaceClock(int64_t t);
    void SetRaceClock(int64_t start, int64_t rate, int64_t base);
    // The announcer event of the first HUD speed mark (170, 190, 220, 250)
    // passed going from `before` to `after`; null for none.
    static const char* SpeedMarkCrossed(float before, float after);

    // ---- Rivals (CarRivals.cpp, CarWeapon.cpp; main thread) ----
    // The shared decision step of the racing strategies: clock, rubber band, notes.
    void DecideRace(int64_t t, int64_t playersTime);
    // Rig a touched rig b: a's behaviour reacts, and a's static charge discharges.
    static void OnRigContact(Car& a, Car& b);
    // The backtrace weapon of "backtraceWeapon" missions at song time t; true when it fired.
    bool FireBoostWeapon(int64_t t);

    // ---- Stats and items (main thread) ----
    void SetUpStats();
    void ApplyItemEffect(const ItemAugment& effect);
    // The loadout's point change on stat 0..3; false when refused.
    bool AllocateStatPoint(int stat, bool increase);

    // ---- Rival strategy and behaviour ----
    // Installs a new behaviour of class T (the old one is told, then deleted).
    template <class T>
    T* SetAIBehavior() {
        auto behavior = std::make_unique<T>();
        T* raw = behavior.get();
        raw->m_Car = this;
        InstallBehavior(std::move(behavior));
        return raw;
    }
    template <class T>
    T* SetAIType() {
        auto type = std::make_unique<T>();
        T* raw = type.get();
        raw->m_Car = this;
        m_Type = std::move(type);
        return raw;
    }

    // Whether the rig may play a note of the type (-1 any) at time t: not while
    // note-locked, wrecked, before a practice restart point, in a failed mission,
    // during a hyper or burst lock-out, just after firing the weapon, while
    // holding boost or within two seconds of its release. Steering notes (9)
    // escape the lock-outs. Any thread.
    bool CanPlayNotes(int64_t t, int noteType) const;
    // The note lock-out after a hyper drift or a burst at a rig level.
    static int64_t HyperLockoutForLevel(int32_t rigLevel);

    // ---- Rig effects (CarEffects.cpp, CarEffectsDraw.cpp; render thread unless said) ----
    // The rig with its effects at song time t, its rig time placed relative to
    // the viewed rig, dt samples after the last drawn frame.
    void DrawRig(int64_t t, int64_t rigTime, int64_t dt);
    // The ribbon along the rig's last second, at the viewed rig's boost gauge.
    void DrawTrail(int64_t t, float alpha);
    // The boost weapon's sweep over the two seconds ahead.
    void DrawWeaponSweep(int64_t t);
    // A dialog line cost the player health: a roll, a swirl and a nudge.
    void SpawnZigZagSwirl();
    // Pieces of DrawRig that need no GL, kept apart so they can be checked.
    // Jump height at track time B (drops a start far in the future); `length`
    // gets the jump's length.
    float JumpHeight(int64_t trackTime, int64_t* length = nullptr);
    // k frames' worth of spin decay and drawn-turn follow.
    void DecaySpin(float k);
    void FollowTrackTurn(float k);
    // The body tint at song time t.
    RigTint BodyTint(int64_t t) const;
    // 0..1: how far the boost flame is grown at rig time r.
    float BoostFlameAmount(int64_t rigTime) const;
    // The shield bubble's opacity at rig time r; below 0 when none is drawn.
    float ShieldBubbleOpacity(int64_t rigTime) const;
    // Flame sparks up to track time B while hot or on a burning surface.
    void SpawnFlameSparks(int64_t trackTime);
    // The static arc of a charged, boosting rig on a "staticElectricity" mission.
    void UpdateStaticArc(int64_t t, int64_t trackTime);
    // Refill the trail (false: nothing to draw) and the sweep ribbon (its alpha,
    // below 0 when not drawn).
    bool FillTrail(int64_t t, float alpha);
    float FillWeaponSweep(int64_t t);
    // Whether the body parts can be drawn; logs once per rig when not.
    bool HasAppearanceToDraw();
    bool m_NoAppearanceLogged = false;

    // ---- Sounds and clock ----
    SideNoteQueue m_SideNoteQueues[2];
    int32_t m_EngineSound = -1;
    int32_t m_SlideSound = -1;
    int32_t m_SoundSource = -1;
    int32_t m_DraftSound = -1;
    int32_t m_AlongsideSound = -1;
    ClockRecord m_ClockRing[10];
    std::atomic<int32_t> m_ClockRingIndex{0};
    std::atomic<ClockRecord*> m_CurrentClock{&m_ClockRing[0]};
    std::vector<CollisionRecord> m_RecentCollisions;
    int64_t m_LastJudgedSample = -44100;
    const RigAppearance* m_RigAppearance = nullptr;
    // Stored relaxed: the note passes sink the pressed target bars.
    bool m_ButtonHeld[10] = {};
    int64_t m_PressGlow[4] = {};
    int64_t m_RenderParticle = 0;
    int32_t m_PlayerIndex = -1;  // -1 for a computer rig
    bool m_Active = true;
    bool m_Ranked = true;
    int64_t m_StepCount = 0;
    bool m_SuggestBoost = false;
    int64_t m_LastSuggestion = 0;
    int64_t m_LastWeaponTime = -441000;
    int32_t m_WeaponsFired = 0;
    // The mixer reads the gauges as relaxed atomic loads.
    float m_BoostGauge = 0.0f;
    float m_SteeringBlend = 0.0f;
    float m_BoostGaugeDrawn = 0.0f;
    bool m_InSteeringSection = false;
    SongNote m_LastNote;
    Position m_CompletedSteeringSection;
    int64_t m_SteerAlignStamp = -882000;
    float m_LastTurnTarget = 0.0f;
    std::vector<SpeedEffect> m_SpeedEffects;
    std::vector<HealEffect> m_HealEffects;
    // 0 beginner .. 4 expert: the class speed, the note set and the track line.
    int32_t m_RigLevel = 0;
    // A course's results, one record per song played so far (the results
    // screen sums them).
    struct SongResult {
        JudgementCounts m_Counts;
        // The race clock at the finish, in samples; -1 unfinished.
        int64_t m_FinishTime = -1;
    };
    std::vector<SongResult> m_PerSongResults;
    float m_AIDifficulty = 0.0f;
    float m_AIError = 0.2f;
    float m_AIAccuracy = 0.0f;
    int32_t m_RivalOrdinal = 0;
    // The ranked mission's ladder entry this computer rig races as; -1 until
    // the entry stake hands it one.
    int32_t m_RankedIndex = -1;
    bool m_Wrecked = false;
    // The HUD reads m_Health, m_Shield, m_HealthShown, m_BoostPower,
    // m_BoostStart and m_SpeedScale on the render thread: the main thread
    // stores them relaxed.
    float m_Health = 0.0f;
    float m_Shield = 0.0f;
    float m_HealthShown = 0.0f;
    float m_SpeedScale = 1.0f;
    float m_SpeedChange = 0.0f;
    float m_AccelWhine = 0.0f;
    float m_SlideAmount = 0.0f;
    float m_SlideSide = 0.0f;
    // The chase camera reads m_Speed, m_TopSpeed, m_Lean and the hyper drift
    // fields on the render thread: the main thread stores them relaxed.
    float m_Speed = 0.0f;
    float m_SpeedFactor = 1.0f;
    float m_TopSpeedReached = 0.0f;
    float m_TopDraftingSpeed = 0.0f;

    // ---- Lateral position ----
    LateralRecord m_Lateral;
    LateralRecord m_LateralDrawn;  // the render thread's
    moodycamel::ReaderWriterQueue<LateralRecord> m_LateralQueue{15};
    float m_Lean = 0.0f;
    float m_Heading = 0.0f;
    float m_TrackTurn = 0.0f;
    float m_TrackTurnDrawn = 0.0f;
    float m_LateralVelocity = 0.0f;
    float m_SteerInput = 0.0f;
    float m_KeySteer = 0.0f;
    float m_CollisionRadius = 2.0f;
    float m_PrevTrackTurn = 0.0f;
    int32_t m_HyperTurns = 0;
    int64_t m_LastHyperTurn = 0;
    float m_LateralHistory[60] = {};
    int32_t m_LateralHistoryIndex = 0;
    float m_TargetOverride = 0.0f;
    bool m_UseTargetOverride = false;
    float m_TargetLine = 0.0f;
    bool m_ReturningFromBoost = false;
    int64_t m_BoundsAhead = 0;
    int64_t m_BoundsBehind = 0;
    // No lane object met yet: a beat no object stands at.
    Position m_LastLaneObject{-2147483648.0f};

    // ---- Finish and places ----
    bool m_Finished = false;
    int32_t m_Place = -1;
    bool m_AheadOfPaceCar = true;
    int32_t m_FinalPlace = 0;
    struct PlaceRecord {
        int32_t place = 0;
        bool set = false;
    } m_PlaceAtPlayerFinish;
    // Song time of the finish, -1 before it.
    int64_t m_FinishStamp = -1;

    // ---- Boost, hyper drift and note lock-outs ----
    // The fields CanPlayNotes tests are read from the audio thread as relaxed
    // atomics; until the race reset sets them they start at its values.
    bool m_BoostAutoSteer = false;
    int32_t m_Surface = 0;
    bool m_OnHarmfulSurface = false;
    int64_t m_LastHitTime = 0;
    int64_t m_BoostStart = 0;
    int64_t m_FirstBoostOfChain = 0;
    bool m_Boosting = false;
    bool m_HeldOnBoostStart = false;
    bool m_HyperOnBoostStart = false;
    bool m_Drafting = false;
    bool m_BoostAnnounced = false;
    // Stored relaxed on the main thread; the render thread's reads (HUD, camera,
    // note passes, effects) are relaxed too.
    bool m_HyperDrift = false;
    int64_t m_HyperStart = -22050000;
    int64_t m_HyperLockout = 0;
    bool m_BoostAvailable = false;
    float m_BoostPower = 0.0f;
    float m_WastedPower = 0.0f;
    int32_t m_BoostHintStage = 0;
    bool m_PowerMaxAnnounced = false;
    float m_BoostPowerShown = 0.0f;
    int64_t m_LastPowerEvent = 0;
    bool m_ForceBoostSuggestion = false;
    int64_t m_LastMissTime = 0;
    bool m_BoostHeld = false;
    bool m_BoostDraining = false;
    bool m_ChargedBoost = false;
    int64_t m_BoostEnd = -4410000;
    int64_t m_NextLineNoteStart[2] = {};
    int64_t m_LineNotesHeldFrom = 0;
    int32_t m_BoostState = 0;

    // ---- Judgement ----
    ColumnSlot m_ColumnSlots[10];
    int32_t m_Combo = 0;
    int32_t m_HitCount = 0;
    int32_t m_RivalMissCountdown = 0;
    float m_RivalMissCarry = 0.0f;
    // The main thread re-bases the race clock every tick while the render
    // thread reads it for the mission objectives: both under the lock, so a
    // reader never sees half of one record and half of the next.
    ClockRecord m_RaceClock;
    mutable std::mutex m_RaceClockMutex;
    int32_t m_ColourComboId = -1;
    int32_t m_ColourComboHits = -1;
    bool m_ColourComboBroken = false;
    float m_ColourComboPower = 0.0f;
    float m_HealOverflow = 0.0f;
    int64_t m_LastOverflowTime = 0;
    int32_t m_StreakRewards = 0;
    int32_t m_StreakHits = 0;
    int64_t m_LastStreakReward = 0;
    std::unique_ptr<AIBehavior> m_Behavior;
    std::unique_ptr<AIType> m_Type;
    JudgementCounts m_Judgements;
    int32_t m_MaxHitCount = 0;
    int64_t m_FinishRaceTime = -1;
    int32_t m_MaxCombo = 0;
    int32_t m_ConsecutiveMisses = 0;
    int32_t m_HyperHits[2] = {};
    float m_OffsetSum = 0.0f;
    std::vector<float> m_Offsets;
    int32_t m_BoostCount = 0;
    int32_t m_HyperCount = 0;
    int32_t m_HyperCompletions = 0;
    int32_t m_RigCollisions = 0;
    int32_t m_WallHits = 0;
    // Points the missed-note sweep found the rig could play (10 a note, 13 a hold).
    int32_t m_PossiblePoints = 0;
    // The steering lane in force: its boost lane note (and a second copy), whether
    // it is still held, when it was completed and where it was last lost.
    SongNote m_LaneNote;
    SongNote m_LaneNoteCopy;
    bool m_LaneActive = false;
    int64_t m_LaneCompletionTime = -441000;
    Position m_LastLaneMissPosition;
    // This iteration's boost lane note from the steering timeline (null: none);
    // the lane check finds it, the lane update takes it up.
    const SongNote* m_FoundLaneNote = nullptr;

    // ---- Stats: from the class, the stat points and the items ----
    float m_MaxHealth = 0.0f;
    float m_HealthRegeneration = 0.0f;
    float m_BoostChargeRegeneration = 0.0f;
    float m_TopSpeed = 0.0f;  // top speed / 70
    float m_Acceleration = 0.0f;
    float m_BaseTopSpeed = 0.0f;
    float m_BaseAcceleration = 0.0f;
    float m_BoostTopSpeed = 0.0f;
    float m_BoostAcceleration = 0.0f;
    float m_HyperDuration = 0.0f;
    float m_BoostPowerOnFullBoost = 0.0f;
    float m_MissDamage = 0.0f;
    float m_MissSpeedLoss = 0.0f;
    int32_t m_BoostCharges = 0;
    bool m_ChargeResetOnMiss = false;
    float m_BoostCapacity = 0.0f;
    float m_TurnSlow = 1.0f;
    float m_BaseTurnSlow = 0.0f;
    float m_Handling = 1.0f;
    float m_TurnSlowWhileSteering = 1.0f;
    float m_LeechedBoostPower = 0.0f;
    float m_LeechedHealth = 0.0f;
    float m_LeechedSpeed = 0.0f;
    float m_SpeedFromButtons = 0.0f;
    float m_MaxShield = 0.0f;
    float m_MissEvasionCooldown = 3.40282347e+38f;  // no evasion
    int64_t m_LastEvasion = 0;
    int32_t m_SpawnCoins = 0;
    float m_DraftingBonus = 0.0f;
    float m_BatteringRam = 0.0f;

    // ---- Coins, loadout and meters ----
    float m_CoinMeter = 0.0f;
    int32_t m_Credits = 0;
    int32_t m_CoinsCollected = 0;
    LoadoutItem* m_EquippedItems[4] = {};
    int32_t m_EquippedItemLevels[4] = {};
    // Health, cornering ("GRIP"), top speed, acceleration.
    int32_t m_StatPoints[4] = {};
    bool m_ComboAnnounced[4] = {};
    float m_Heat = 0.0f;
    int64_t m_HeatEffectTime = 0;
    float m_SubmergedGauge = 1.0f;  // 1 while above water
    float m_StaticCharge = 0.0f;
    int32_t m_StaticExplosions = 0;
    int32_t m_Blocks = 0;  // static discharges on other rigs
    bool m_StaticBuildAnnounced = false;
    float m_PickupMeter = 0.0f;
    float m_PickupMax = 100.0f;
    int32_t m_PickupCount = 0;
    int32_t m_LaneObjectHits = 0;
    int32_t m_MissCount = 0;
    float m_DamageTaken = 0.0f;

    // ---- Drawing ----
    DampedValue m_VisualSpin;
    DampedValue m_HitTwist;
    DampedValue m_ZigZagSpin;
    int64_t m_ZigZagSpinTime = 0;
    DampedValue m_Bounce;
    float m_Spin = 0.0f;
    int64_t m_JumpStart = -4410000;  // none
    bool m_JumpEffectShown = false;
    std::shared_ptr<Transform> m_Transform = std::make_shared<Transform>();
    float m_Stealth = 0.0f;
    float m_StealthShown = 0.0f;
    std::unique_ptr<ZigZagModel> m_ZigZagModels[2];
    LaneSlot m_LaneSlots[10];
    int32_t m_EmptyPressColumn = -1;
    int32_t m_BoostSounds[2] = {-1, -1};
    int32_t m_HyperChargeSound = -1;
    int32_t m_FireSound = -1;
    int32_t m_StaticSound = -1;
    int32_t m_WallSound = -1;
    int64_t m_HyperChargeParticle = -1;
    bool m_HyperBegun = false;
    DampedValue m_ImpactShake;
    int32_t m_AttackCounts[2] = {};
    int64_t m_NoteLockStart = -441000;
    int64_t m_NoteLockLength = 0;
    int32_t m_LastHistoryPercent = -1;
    uint16_t m_ProgressHistory[100] = {};  // half floats
    int64_t m_ReleaseTime[10] = {};
    BarTween m_HealthBar{-1, 0.75f, -1.0f, 0.0f, 0.0f, 0, 2.0f};
    BarTween m_PowerBar{-1, 1.0f, 1.0f, 0.0f, 0.0f, 0, 4.0f};
    int32_t m_DedicatedHypers = 0;
    int64_t m_DedicatedHyperTime = -882000;
    int64_t m_SuperBoostTime = 0;
    float m_SuperBoostPower = 0.0f;
    int32_t m_FollowSecond = -1;
    float m_FollowsSteering = 1.0f;
    int32_t m_LeechSecond = -1;
    float m_PowerTransfer = 0.0f;
    float m_HealthTransfer = 0.0f;
    bool m_IsPaceCar = false;
    // The body colour (rivals take the Game's rival colour at the race start).
    float m_BodyColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_LastHeight = 0.0f;
    // "hitBarrier" is raised on the race's first barrier hit only.
    bool m_HitBarrierRaised = false;

    // ---- Kept by other parts of the game ----
    float m_SpeedValue = 0.0f;  // a percentage
    float m_ViewValue = 0.0f;   // kept by the race renderer
    // Eased towards the speed value; the first player's drives the motion blur.
    float m_ScrollSpeed = 0.0f;

    // ---- Read by the race HUD and the in-race hints ----
    // Racers race (rivals of a race, players); others (guards, the boss) do not.
    bool m_Racer = true;
    bool m_HyperHint = false;
    // The lane the rig steers in (0 the first).
    int32_t m_LaneIndex = 0;
    // Set at every reset: the first boost prompt says BOOST, later ones HYPER.
    bool m_BoostPromptFlag = true;
    // A rival boosts at its next boost decision.
    bool m_BoostRequest = false;
    int64_t m_BoostActivatedTime = -4410000;
    int64_t m_BatteryChargedTime = -4410000;
    float m_PendingPower = 0.0f;
    // The combo of a combo mission and when the combo last grew.
    int32_t m_ComboLength = 0;
    int64_t m_ComboGrewTime = -4410000;
    float m_Sanity = 100.0f;
    float m_MaxSanity = 100.0f;
    float m_DamageDisplay = 0.0f;
    int64_t m_DamageDisplayTime = -4410000;
    // The training-wheel prompts: the prompted column (-1 none), whether its
    // note is a hold, when the prompt started and last moved, the column hit
    // last and when, and the prompts' fade (0 shown).
    int32_t m_PromptedColumn = -1;
    bool m_PromptedHold = false;
    int64_t m_PromptStart = 0;
    int64_t m_PromptMoved = 0;
    int32_t m_HitColumn = -1;
    int64_t m_HitTime = -4410000;
    float m_PromptFade = 0.0f;
    int32_t m_LeaderboardRank = -1;
    // The HUD marker stands to the rig's left (set) or right.
    bool m_MarkerLeft = false;

    // ---- Mission objectives' race counts (reset with the rig) ----
    // Boosts started on a full gauge, and whether any boost started.
    int32_t m_ChargedBoostCount = 0;
    bool m_BoostUsed = false;
    // Checkpoint sections passed, and a note missed since the last barrier
    // (the render thread reads both for the section gauge).
    int32_t m_SectionsPassed = 0;
    bool m_MissedInSection = false;
    // The time limit's pace last spoken (-1 behind), and the HUD's behind-pace
    // flag (the render thread writes it, the main loop reads it).
    int32_t m_LastAnnouncedPace = -1;
    bool m_BehindPace = false;

private:
    // Steps of Move that the track and the mission act through (CarHazards.cpp).
    void MeetLaneObjects(float seconds, int64_t ct, int64_t t, float x, const Position& at);
    void ApplySurface(int64_t ct, float x);
    void UpdateStaticLoop();
    void HealFromHeldNotes(int64_t t);
    void DrainPickupMeter();
    void DamageFromHeat();
    void DischargeAndLeech(int64_t ct, float x);
    void RunTransfers();
    void UpdateWater(int64_t ts, float beats);
    void UpdateEngineSounds(int64_t ct, int64_t t, float x);
    void UpdateDrafting(int64_t ct, int64_t t, float x);
    void InstallBehavior(std::unique_ptr<AIBehavior> behavior);
    void Publish(int64_t start, int64_t rate, int64_t base);
    void ComputeTransform(math::Vec3& position, math::Quat& rotation, int64_t rigTime, int64_t t,
                          math::Vec3* surfacePosition, math::Quat* baseRotation, bool relativeToCamera, bool drawn);
};

// Every constructed rig in construction order, and the rigs taking part in the
// race sorted by lateral position. Main thread only.
extern std::vector<Car*> g_Cars;
extern std::vector<Car*> g_ActiveCars;

// 1 / (x / 100 + 1): the pace factor of a speed.
float SpeedFactor(float x);
