#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class Car;
class MissionNode;
class Song;
class Track;
struct LaneObject;
struct Position;

// A rig's stat points (health, cornering, top speed, acceleration) and class.
struct RigSetup {
    float points[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float rigClass = 0.0f;
};

// One objective of a mission, in one tier's list or among the bonus objectives.
// The race asks the active ones, in order, for a rig's set-up and for the pace
// car's bonus; the first answer wins.
class MissionRequirement {
public:
    virtual ~MissionRequirement() = default;

    // The objective's text for the player (the lists upper-case it).
    virtual std::string Description() const { return m_Description; }
    virtual std::string TitleText() const { return Description(); }
    // Settings from the mission alone (generated missions have no JSON).
    virtual void InitDefaults(MissionNode& mission) { (void)mission; }
    // The kind's own keys of its JSON object, read once after the factory.
    virtual void Init(MissionNode& mission, const nlohmann::json& object) {
        (void)mission;
        (void)object;
    }
    // -2 failed, -1 not yet, 0..2 the medals.
    virtual int Evaluate(Car& rig) = 0;
    // Render thread: the requirement's own drawing under its row at a mode-1
    // point; the height it took in window heights.
    virtual float DrawProgress(float x, float y, Car& rig) {
        (void)x;
        (void)y;
        (void)rig;
        return 0.0f;
    }
    virtual float DrawMedals(float x, float y, Car& rig) {
        (void)x;
        (void)y;
        (void)rig;
        return 0.0f;
    }
    // Every race start, for every list of the mission.
    virtual void Reset() {}
    // Each 60 Hz tick with the tick's song time in samples.
    virtual void Update(Car& rig, int64_t t) {
        (void)rig;
        (void)t;
    }
    virtual std::string ResultText(Car& rig) const {
        (void)rig;
        return std::string();
    }
    // Song-loading thread, after the mission's lane objects are placed.
    virtual void SetUpTrack(Song* song, Track* track, MissionNode* mission) {
        (void)song;
        (void)track;
        (void)mission;
    }
    // A new object of the same class with every field copied.
    virtual std::unique_ptr<MissionRequirement> Clone() const = 0;
    // A lane object a rig met, at its beat; true when the requirement takes it
    // (the checkpoint kinds look at its type).
    virtual bool OnBarrierImpact(Car& rig, LaneObject& object, const Position& at) {
        (void)rig;
        (void)object;
        (void)at;
        return false;
    }
    virtual bool AllowsRandomTrack() const { return true; }
    // A rig's reset at race start (the deep-sequence dive acts on it).
    virtual void PrepareRig(Car& rig) { (void)rig; }

    virtual std::optional<RigSetup> SetupForRig(const Car& rig, float rigClass) const {
        (void)rig;
        (void)rigClass;
        return std::nullopt;
    }
    virtual std::optional<float> PaceCarBonus() const { return std::nullopt; }

    // The requirement of a JSON object's "type", or null (an unknown type is
    // shown on screen).
    static std::unique_ptr<MissionRequirement> Create(const nlohmann::json& object);

    // 1 standard, 2 challenge, 3 ultra; an optional requirement's own
    // "difficulty", 4 when it names no tier.
    int32_t m_Tier = 4;
    std::string m_Description;
    // Credits paid as a bonus objective.
    int32_t m_Bounty = 0;
    // The bonus objective was achieved (kept in the progress file).
    bool m_Completed = false;
    bool m_Optional = false;
};

using RequirementList = std::vector<std::shared_ptr<MissionRequirement>>;

// Appends the requirements of a campaign's "RandomBonusObjectives" to its pool;
// pool entries keep the constructor's settings.
void ReadBonusObjectivePool(const nlohmann::json& array, RequirementList& pool);

// Note types a miss count can watch ("lanes" 1).
extern std::map<std::string, int> g_NoteTypeNames;

// The objectives list's row of a bonus objective: the description, " (", the
// bounty and " credits)", upper-cased.
std::string BonusObjectiveLabel(const MissionRequirement& objective);

// True for the medal states 0, 1 and 2 (compared unsigned).
inline bool IsMedalState(int state) { return static_cast<unsigned>(state) < 3u; }
inline bool IsFailedState(int state) { return state == -2; }

// Held while the render thread reads a mission's requirement lists and the main
// thread changes them.
std::recursive_mutex& GlobalMissionMutex();
