#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "campaign/MissionRequirement.h"

class Car;
class Song;
class Track;

struct Position;
struct SongCommand;

// A mission of a campaign. Subclasses give the result rule and the switches.
class MissionNode {
public:
    virtual ~MissionNode() = default;

    // Player 1's result: -1 none yet, -2 failed, 0..2 medals.
    virtual int EvaluateResult();
    // Optional override of the feature switches (boost, steering, hyper).
    virtual std::optional<bool> FeatureOverride();
    // Whether the intro may be skipped.
    virtual bool CanSkipIntro();

    bool HasModifier(int id) const;

    // ---- The race start's questions ----
    // Reads the rival set-up keys of the mission's JSON object ("numrivals",
    // "rivaltype", the start offsets, "rivalRigs", the extra racer, the ranked
    // rivals and the players' looks); wrong types and bad values fall back to
    // the defaults, each logged.
    void ReadRaceSetup(const nlohmann::json& mission);
    // The rivals' accuracy at a mission difficulty tier, from the mission's
    // difficulty rating by quarters.
    float GetRivalAccuracy(int tier) const;
    // A ranked mission lowers the player's rank until a win is recorded and
    // gives the rivals their ranked entries (with the ranked missions).
    virtual void OnRankedRaceLost() {}
    // Every requirement of the mission starts afresh (with the requirements).
    virtual void ResetRequirements() {}
    // Mission values onto a rig at its race reset (with the ranked missions).
    virtual void ApplyToRival(Car& rig) { (void)rig; }
    // Records a finished race's state (-2 failed, 0..2 medals): kept here until
    // the progress file records it, pays credits and saves.
    virtual void AwardResult(int state) { m_LastAwardedResult = state; }
    // The race of the current tier is a race against the pace car.
    virtual bool HasPaceCarRequirement() const { return m_PaceCarRace; }

    // "numrivals", "rivalsStartBehindSeconds", "rivalRigs" (rival looks 0..12 in turn).
    int32_t m_NumRivals = 0;
    float m_RivalsStartBehindSeconds = 0.0f;
    std::vector<int32_t> m_RivalRigs;
    // "spawnDoctor": one more racer 0.2 s ahead; "rankedRivals": the ranked
    // entries set the rivals' skill.
    bool m_SpawnDoctor = false;
    bool m_RankedRivals = false;
    // "playerRigSkin" (rig kind 0..6, 65535 keeps the player's) and
    // "playerRivalModel" (a rival look 0..12, -1 keeps).
    int32_t m_PlayerRigSkin = 65535;
    int32_t m_PlayerRivalModel = -1;
    // A pace-car race requirement in the current tier (with the requirements).
    bool m_PaceCarRace = false;
    // Attempts, successes and failures by campaign difficulty 0..3; the results
    // screen counts the last two.
    int32_t m_Attempts[4] = {};
    int32_t m_Successes[4] = {};
    int32_t m_Failures[4] = {};
    // A ranked mission, and how far its last race moved the player's rating.
    bool m_Ranked = false;
    int32_t m_RatingChange = 0;
    // "title" of missions.json (the results log names the mission by "name - title").
    std::string m_Title;
    // The results screen's verdict on a finished race of this mission: a ranked
    // mission moves the rank by the place and saves (with the ranked missions).
    virtual void OnRankedRaceWon(bool failed) { (void)failed; }
    // Render thread: the mission's summary panel on the results screen (with the
    // campaigns; nothing yet).
    virtual void DrawInfoBlock() {}
    // The last state AwardResult was given; -1 none.
    int32_t m_LastAwardedResult = -1;
    // What a counted miss of a player's rig does under the mission's modifiers
    // (none yet).
    void ApplyMissModifiers(Car& rig) const;
    // "Shuffled Notes" or "Swap ZigZags and Column notes": line notes need laying out.
    bool HasModifier14Or15() const { return HasModifier(14) || HasModifier(15); }
    // A rival's stat points and class: the track's rival points at the rating,
    // and the class given.
    RigSetup GetRivalSetup(const Car& rig, float rating, float rigClass) const;
    // A tutorial: "tutorial" or "DoCheckpointReset" is set.
    bool IsTutorial() const { return m_Tutorial || m_DoCheckpointReset; }

    // Applies the mission's lane modifiers to a player's freshly generated
    // notes: 13 "Shuffled Columns" and 14 "Shuffled Notes" permute the columns
    // (the nine lanes with 14), 15 "Swap ZigZags and Column notes" swaps column
    // and line notes. Steering holds and music notes keep their type.
    static void ShuffleLanes(const MissionNode* mission, std::vector<std::unique_ptr<SongCommand>>& commands);

    std::vector<int> m_Modifiers;
    int m_ButtonTutorial = 0;
    // "boostTutorial": the first 31 beats hold no notes at mission difficulty 1.
    bool m_BoostTutorial = false;
    // "damagingbarriersenabled", "backtraceWeapon": no notes in the four beats
    // before a blue barrier (and a white one with the weapon).
    bool m_DamagingBarriersEnabled = false;
    bool m_BacktraceWeapon = false;
    // "corruptedRhythm": sections where kick drums replace the song's notes.
    bool m_CorruptedRhythm = false;
    // Features the mission makes available.
    bool m_BoostEnabled = false;
    bool m_SteeringEnabled = false;
    bool m_HyperEnabled = false;
    // The note scroll speed is the Game's fixed one.
    bool m_FixedScrollSpeed = false;
    // "damagingTrackEnabled": damaging track surfaces count in play.
    bool m_DamagingTrackEnabled = false;
    // "tutorial" and "DoCheckpointReset".
    bool m_Tutorial = false;
    bool m_DoCheckpointReset = false;
    // "playerPassiveItem" and its "playerPassiveItemLevel" for mission
    // difficulties 1, 2 and 3 (difficulty 0 takes level 0).
    std::string m_PlayerPassiveItem;
    std::vector<int32_t> m_PlayerPassiveItemLevel;
    // "damageShieldTest", "staticElectricity", "batteringRam".
    bool m_DamageShieldTest = false;
    bool m_StaticElectricity = false;
    bool m_BatteringRam = false;
    // "hotArea": a held boost heats the rig.
    bool m_HotArea = false;
    // The battery target: healing past full health fills it (0: none).
    float m_BatteryTarget = 0.0f;
    // Streak rewards: hits per reward and rewards at most (0: none).
    int32_t m_StreakHitsPerReward = 0;
    int32_t m_StreakRewardCount = 0;
    // The mission's difficulty rating.
    float m_DifficultyRating = 0.0f;
    // "name" of missions.json: what lock hints call the mission.
    std::string m_Name;
    // Read by the race frame: "sanityMeter", "slowScrollSpeed", "reaperCommand",
    // "zvkFight", and the rival that reveals hidden notes over
    // "reridodarevealduration" seconds ("reridodarevealshiddennotes").
    bool m_SanityMeter = false;
    bool m_SlowScrollSpeed = false;
    bool m_ReaperCommand = false;
    bool m_ZvkFight = false;
    bool m_RevealsHiddenNotes = false;
    float m_RevealDuration = 1.5f;

    // "checkpointsEnabled", "missionpickupsenabled", "wallDamageEnabled" (wall
    // hits hurt unless a mission turns it off), and the fight and stealth flags.
    bool m_CheckpointsEnabled = false;
    bool m_MissionPickupsEnabled = false;
    bool m_WallDamageEnabled = true;
    bool m_FightMission = false;
    bool m_StealthMission = false;

    // Offers a lane object a rig met to the active requirements in order; true
    // when one of them takes it (and nothing else happens to it).
    bool ForwardBarrierImpact(Car& rig, int value, const Position& at);
    // A wall hit that hurt the rig ("Electrified Walls" will act on it).
    void OnBarrierImpact(Car& rig);
    // Boost power spent: the feedback damage modifiers.
    void ApplyFeedbackModifiers(Car& rig, float amount, bool fromBoost);

    // The bronze, silver and gold time limits of the current tier's time
    // requirement; false without one.
    bool GetTimeLimit(float limits[3]) const;

    // Adds the mission's checkpoints and pickups to the track of a loaded
    // mission song. The mission objects come with the campaigns; none yet.
    void SetUpTrackObjects(Song* song, Track* track);
    // Render thread: the table of ranked rivals of a mission that has them.
    void DrawRankedRivalTable() const {}
    // "assetCategories": tags whose graphics the song loading preloads.
    std::vector<std::string> m_AssetCategories;

    // ---- Read by the race HUD (the campaigns fill them) ----
    // Requirements and bonus objectives per mission difficulty 0..3 (the
    // campaign's 1 STANDARD, 2 CHALLENGE, 3 ULTRA; 0 unused). Not owned.
    std::vector<MissionRequirement*> m_Requirements[4];
    std::vector<BonusObjective> m_BonusObjectives[4];
    // The lists of a mission difficulty; out of range gives an empty list.
    const std::vector<MissionRequirement*>& RequirementsFor(int difficulty) const;
    const std::vector<BonusObjective>& BonusObjectivesFor(int difficulty) const;
    // "hyperTutorial", "lanesTutorial", "boostTutorial" shown as hints.
    bool m_HyperTutorial = false;
    bool m_LanesTutorial = false;
    bool m_HasAccuracyRequirement = false;
    // The combo meter: the combo count to reach and the length a combo counts.
    int32_t m_ComboTarget = 0;
    int32_t m_ComboLength = 0;

    // ---- What the rivals read ----
    // The mission's per-player race update at each tick (the campaigns fill it).
    void UpdateRace(Car& rig, int64_t t);
    // Reads the values below and the rival flags above from the mission's JSON
    // object; a key that is missing or of the wrong type keeps its default.
    void ReadRivalValues(const nlohmann::json& mission);
    // "StatsBasedRubberBandingAmount"; a value that is not finite counts as 1.0,
    // logged once.
    float RubberBandingAmount() const;
    // "rivaltype": 0 racer, 1 blocker, 2 attacker, 3 stay-ahead, 4 patrol.
    int32_t m_RivalType = 0;
    float m_RubberBandingAmount = 1.0f;
    // "m_BotsOnSidesOfTrack": patrols keep to the sides.
    bool m_BotsOnSidesOfTrack = false;
    // The stay-ahead rival: "followMissionSpeedPc", "stayAheadRivalStartOffsetSeconds",
    // and the leads "stayAheadRivalMaxDistanceSeconds" (for a slow player) and
    // "stayAheadRivalMinDistanceSeconds" (at full speed) when the mission gives them.
    float m_FollowMissionSpeedPc = 1.0f;
    float m_StayAheadStartOffsetSeconds = 1.0f;
    std::optional<float> m_StayAheadMaxDistanceSeconds;
    std::optional<float> m_StayAheadMinDistanceSeconds;

private:
    mutable bool m_RubberBandingLogged = false;
};
