#pragma once
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "campaign/MissionRequirement.h"

class Car;
class LoadoutItem;
struct LaneObject;
class Song;
class SongData;
class Track;

struct Position;
struct SongCommand;

// One rival of a ranked mission's ladder.
struct RankedEntry {
    std::string name;
    float accuracy = 0.0f;
    float stats[4] = {};
    int32_t rating = 0;
    LoadoutItem* passiveItem = nullptr;
    int32_t itemLevel = 0;
    int32_t rigClass = 0;
};

// A mission of a campaign: its song, rules and objectives per tier, its place
// in the grid and the player's results. Held by shared reference in the global
// mission maps; everything else keeps a plain one.
class MissionNode {
public:
    MissionNode() = default;
    // Every field; the requirement lists share their objects with the source
    // until CloneRequirements.
    MissionNode(const MissionNode& other) = default;
    virtual ~MissionNode() = default;

    // The rig's state at the current tier: -2 failed, -1 not yet, 0..2 the
    // lowest medal (an empty list is gold).
    virtual int Evaluate(Car& rig);
    // Optional override of the feature switches (boost, steering, hyper).
    virtual std::optional<bool> AbilityOverride();
    // Whether the intro may be skipped.
    virtual bool CanSkipIntro();
    virtual void UnusedHook() {}
    virtual std::optional<std::string> ExtraInfo() { return std::nullopt; }
    virtual void UnusedHook2() {}

    // Whether the mission can be played at a tier: by default, as a tutorial's
    // follower, or when all prerequisites hold medals at one tier at or above it.
    bool IsAvailable(int tier) const;
    bool HasAnyMedal() const;
    // A medal at the tier (a standard-only mission's standard medal counts at every tier).
    bool HasMedalAt(int tier) const;
    // The random track's substitute when randomTrack is set, else the song.
    SongData* GetSong() const;
    // Upper-cased text within the song's name, else within the title.
    bool MatchesSearch(const std::string& text) const;
    void InitRequirementDefaults();
    // Gives the mission its own copy of every requirement.
    void CloneRequirements();
    // Appends the requirements of a JSON array to a list: tier 1..3, or 4 for
    // the optional list (each then takes its own "difficulty").
    void AddRequirements(int tier, const nlohmann::json& array, RequirementList& list, bool optional);

    bool HasModifier(int id) const;

    // ---- The race start's questions ----
    // Reads the rival set-up keys of the mission's JSON object ("numrivals",
    // "rivaltype", the start offsets, "rivalRigs", the extra racer, the ranked
    // rivals and the players' looks); wrong types and bad values fall back to
    // the defaults, each logged.
    void ReadRaceSetup(const nlohmann::json& mission);
    // The rivals' accuracy at a mission difficulty tier, from the mission's
    // difficulty rating by quarters; on ultra a song of over 500 notes at song
    // difficulty 4 makes them miss more in proportion.
    float GetRivalAccuracy(int tier) const;
    // The entry stake of a ranked mission, taken at every race start: the
    // current tier's rank falls by 10 (the settlement gives it back), and the
    // computer rigs take the chosen ladder entries in order.
    virtual void OnRankedRaceLost();
    // The ladder of 100 ranked rivals, the same on every run for one item
    // catalogue (the current campaign's).
    void GenerateRankedRivals();
    // Reset on every requirement: the four tiers in order, then the bonus ones.
    virtual void ResetRequirements();
    // A rig at its race reset: the rubber banding, and the accuracy of its
    // ladder entry (a ranked rival) or of the mission; the current tier's
    // requirements prepare it.
    virtual void ApplyToRival(Car& rig);
    // Records a finished race's state (-2 failed, 0..2 medals) at the current
    // campaign's tier: pays the medal steps and the tier's bonus objectives,
    // applies and queues the unlocks, tells the campaign and saves. A replay
    // (the purchase reset) saves nothing and leaves no unlock queued.
    void AwardResult(int result, bool grantBonusUnevaluated, bool replay);
    // The race of the current tier is a race against the pace car.
    virtual bool HasPaceCarRequirement() const { return m_PaceCarRace; }

    // "numrivals" (a file's race without it gets 5, a solo type 0),
    // "rivalsStartBehindSeconds", "rivalRigs" (rival looks 0..12 in turn; empty
    // stands for one random look).
    int32_t m_NumRivals = 0;
    float m_RivalsStartBehindSeconds = 0.0f;
    std::vector<int32_t> m_RivalRigs;
    // "spawnDoctor": one more racer 0.2 s ahead; "rankedRivals": a ranked
    // mission, whose ladder entries set the rivals' skill.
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
    // How far the last settled race of a ranked mission moved the player's rank.
    int32_t m_RatingChange = 0;
    // "title" of missions.json (the results log names the mission by "name - title").
    std::string m_Title;
    // The settlement on the results screen after any race of a ranked mission
    // (failed or not): the stake comes back, the rank moves by the place, lower
    // tiers follow a rise, the racing rivals' ratings move by theirs, and the
    // progress is saved. A wrecked first player settles nothing.
    virtual void OnRankedRaceWon(bool failed);
    // Render thread: the mission's information block on the results screen.
    virtual void DrawInfoBlock();
    // What a counted miss of a player's rig does under the mission's modifiers:
    // "Exploding Notes" damage, "Misses Cost Credits".
    void ApplyMissModifiers(Car& rig) const;
    // "Shuffled Notes" or "Swap ZigZags and Column notes": line notes need laying out.
    bool HasModifier14Or15() const { return HasModifier(14) || HasModifier(15); }
    // A computer rig's stat points and class at its race set-up. A ranked rival
    // takes its ladder entry's stats, class, item and accuracy; any other the
    // rival points at the mission's rating (raised halfway to a higher player
    // rating on the hard tiers or with "usePlayersRigStats"), the class given
    // and "rivalPassiveItem".
    RigSetup GetRivalSetup(Car& rig, float playerRating, float rigClass) const;
    // The ladder entry a rig races as, or null (a player, an extra racer, an
    // index the stake never set).
    const RankedEntry* RankedEntryOf(const Car& rig) const;
    // UP NEXT order: ladder indices, -1 the player (at the current tier's rank);
    // true when a's rating is strictly greater.
    bool CompareRankedRows(int a, int b) const;
    // The mission start, before the song loads: a random-track mission's song,
    // and a ranked mission's racing rivals and UP NEXT texts. The draws come
    // from the random device unless a seed is given.
    void PrepareUpNext(std::optional<uint32_t> seed = std::nullopt);
    // ---- Spoken texts (main thread) ----
    // The current tier's objectives, the modifiers, a random track's song and
    // the bonus objectives still open: what the song loading screen says.
    std::string NarrateObjectives() const;
    // A ranked race's next track, the player's rating and the rivals; else the
    // objectives.
    std::string NarratePreRace() const;
    // The objectives with the rig's results and, when asked, the bonus ones.
    std::string NarrateObjectiveResults(Car& rig, bool includeBonus) const;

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
    // "boostEnabled" (true for a mission read from a file) and
    // "steeringTutorial", which makes steering available.
    bool m_BoostEnabled = false;
    bool m_SteeringTutorial = false;
    // The note scroll speed is the Game's fixed one; no key sets it.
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
    // The battery objective's "charge": healing past full health fills it (0: none).
    float m_BatteryTarget = 0.0f;
    // Streak rewards: hits per reward and rewards at most (0: none).
    int32_t m_StreakHitsPerReward = 0;
    int32_t m_StreakRewardCount = 0;
    // "missionDifficultyRating" (a file without it gives the lowest float).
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

    // Offers a lane object a rig met to the current tier's requirements, then
    // to that tier's bonus ones; true at the first that takes it (and nothing
    // else happens to it).
    bool ForwardBarrierImpact(Car& rig, LaneObject& object, const Position& at);
    // A wall hit that hurt a player's rig: "Electrified Walls", once per hit.
    void OnBarrierImpact(Car& rig);
    // Boost power spent: the feedback damage modifiers.
    void ApplyFeedbackModifiers(Car& rig, float amount, bool fromBoost);

    // The bronze, silver and gold time limits of the current tier's first time
    // requirement; false (limits untouched) without one.
    bool GetTimeLimit(float limits[3]) const;

    // Song-loading thread, once the mission song's track is built: a sanity
    // pickup at every note, the song among a random-track mission's recent
    // ones, then the current tier's requirements' own track set-up.
    void SetUpTrackObjects(Song* song, Track* track);
    // Render thread: the UP NEXT table of a ranked mission.
    void DrawRankedRivalTable() const;
    // "assetCategories": tags whose graphics the song loading preloads.
    std::vector<std::string> m_AssetCategories;

    // ---- Read by the race HUD ----
    // Objectives per tier 0..3 (1 STANDARD, 2 CHALLENGE, 3 ULTRA; no file fills
    // 0) and the bonus objectives, each with its own tier.
    RequirementList m_Requirements[4];
    RequirementList m_OptionalRequirements;
    // The list of a tier; out of range gives an empty list.
    const RequirementList& RequirementsFor(int difficulty) const;
    // The bonus objectives of a tier.
    std::vector<MissionRequirement*> BonusObjectivesFor(int difficulty) const;
    // "hyperTutorial" (makes hyper drift available), "lanesTutorial",
    // "boostTutorial" shown as hints.
    bool m_HyperTutorial = false;
    bool m_LanesTutorial = false;
    bool m_HasAccuracyRequirement = false;
    // The combo meter: the combo count to reach and the length a combo counts.
    int32_t m_ComboTarget = 0;
    int32_t m_ComboLength = 0;

    // ---- What the rivals read ----
    // The mission's per-player race update at each tick: the current tier's
    // and the bonus requirements, then inside the song the drain modifiers.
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

    // ---- Results, place in the grid and the rest of missions.json ----
    int32_t m_States[4] = {-1, -1, -1, -1};
    // Per-tier counters only the progress file reads and writes.
    std::map<std::string, int32_t> m_Feedback[4];
    float m_Coordinates[2] = {0.0f, 0.0f};
    SongData* m_Song = nullptr;
    SongData* m_SubstituteSong = nullptr;
    bool m_RandomTrack = false;
    // Keys of the songs recently raced here, at most 20.
    std::vector<std::string> m_RecentSongs;
    // Song difficulty per tier, from "difficulties".
    int32_t m_SongDifficulty[4] = {0, 0, 0, 0};
    // "rubberbandingamount".
    float m_PlainRubberBandingAmount = 0.2f;
    // "gamemode" (ParseGameMode).
    int32_t m_GameMode = 0;
    bool m_UsePlayersRigStats = false;
    // "type": 0 solo speed, 1 solo score, 2 race.
    int32_t m_Type = 2;
    std::vector<MissionNode*> m_Prerequisites;
    std::vector<MissionNode*> m_Dependents;
    bool m_ColorCombosEnabled = true;
    bool m_StandardDifficultyOnly = false;
    bool m_BountyForEachMedal = true;
    bool m_Optional = true;
    bool m_DrawOptionalMarker = false;
    bool m_AvailableByDefault = false;
    bool m_DotDamage = false;
    // A time objective is among the requirements.
    bool m_HasTimeLimit = false;
    // The roguelike layout's entrance node.
    bool m_IsEntrance = false;
    // A generated grid's mission without follow-on missions.
    bool m_DeadEnd = false;
    // "bounty": credits per objective step.
    int32_t m_Bounty = 0;
    std::vector<std::string> m_Unlocks;
    // Some unlock key begins with "item:".
    bool m_UnlocksItem = false;
    bool m_Boss = false;
    std::vector<std::string> m_SharedEpilog;
    int32_t m_ObjectiveCount = 0;
    int32_t m_CompletedObjectiveCount = 0;
    bool m_HasSneakObjective = false;
    std::vector<RankedEntry> m_RankedEntries;
    std::vector<int32_t> m_RankedIndices;
    int32_t m_Ranks[4] = {0, 100, 300, 500};
    std::string m_RivalPassiveItem;
    // "rivalPassiveItemLevel" for standard, challenge and ultra.
    int32_t m_RivalPassiveItemLevel[3] = {};
    // The roguelike generation's depth and grid place.
    int32_t m_LayoutDepth = 0;
    int32_t m_LayoutColumn = 0;
    int32_t m_LayoutRow = 0;
    bool m_LayoutPlaced = false;

private:
    mutable bool m_RubberBandingLogged = false;
    mutable bool m_RivalItemLogged = false;
};

// "standard", "challenge", "ultra" for 1..3; empty otherwise.
std::string MissionDifficultyName(int tier);

// The current campaign's mission difficulty; 1 without a game or a campaign.
int CurrentMissionTier();

// The display name of a mission modifier 0..15 (the narration speaks it);
// empty for any other id.
std::string MissionModifierName(int id);

// The rank change for a finishing place (+20, +10, +5, -5, -10, -20 for places
// 1..6, else 0), applied to `rank` held to 0..INT32_MAX; the delta is returned.
int ApplyRankDeltaForPlace(int place, int32_t& rank);

// The 120 handles the ranked ladder names its rivals by.
const std::vector<std::string>& RankedRivalNames();

// The UP NEXT table as the last mission start made it: the title, and per row
// (in drawing order) the NAME, RATING, CLASS and UPGRADES texts.
std::string UpNextTitle();
std::vector<std::array<std::string, 4>> UpNextRows();

using MissionList = std::vector<std::shared_ptr<MissionNode>>;
using MissionsByName = std::map<std::string, MissionNode*>;

// The missions of each campaign by campaign name: in load order and by mission
// name; the pools of the random-layout campaigns; the bonus-objective pools;
// the selected mission per tier. A missing key makes an empty entry.
extern std::map<std::string, MissionList> g_CampaignMissions;
extern std::map<std::string, MissionsByName> g_CampaignMissionsByName;
extern std::map<std::string, MissionList> g_MissionPools;
extern std::map<std::string, MissionsByName> g_MissionPoolsByName;
extern std::map<std::string, RequirementList> g_BonusObjectivePools;
extern std::map<std::string, std::array<int32_t, 4>> g_SelectedMissionIndices;
// The current campaign's missions as the mission screen indexes them.
extern std::vector<MissionNode*> g_MissionGrid;

// The entries of a campaign (the current one without a name).
MissionList& GetCampaignMissions(std::optional<std::string> campaign = std::nullopt);
MissionsByName& GetCampaignMissionsByName(std::optional<std::string> campaign = std::nullopt);
// A campaign's selected mission per tier, made on first use. Any thread may
// look a row up; its values are read and written as relaxed atomics.
std::array<int32_t, 4>& GetSelectedMissionIndices(std::optional<std::string> campaign = std::nullopt);
// Every campaign's selection back to the first mission (a campaign reset).
void ResetSelectedMissionIndices();
MissionList& GetMissionPool(std::string campaign);
// The current campaign's first mission of that name, or null.
MissionNode* FindCurrentCampaignMission(std::string name);
// g_MissionGrid := the current campaign's missions in order.
void RefreshMissionGrid();
