#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

class Car;
struct Position;

// A rig's stat points (health, cornering, top speed, acceleration) and class.
struct RigSetup {
    float points[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float rigClass = 0.0f;
};

// One objective of the current mission. The race asks the active ones, in
// order, for a rig's set-up and for the pace car's bonus; the first answer wins.
class MissionRequirement {
public:
    virtual ~MissionRequirement() = default;
    virtual std::optional<RigSetup> SetupForRig(const Car& rig, float rigClass) const {
        (void)rig;
        (void)rigClass;
        return std::nullopt;
    }
    virtual std::optional<float> PaceCarBonus() const { return std::nullopt; }
    // A lane object a rig met (its value and beat); true when the requirement takes it.
    virtual bool OnBarrierImpact(Car& rig, int value, const Position& at) {
        (void)rig;
        (void)value;
        (void)at;
        return false;
    }
    // The state for the player rigs: -2 failed, -1 not yet, 0..2 the medals.
    virtual int Evaluate() const { return -1; }
    // What the objectives list and the HUD panel show (upper-cased there).
    virtual std::string GetDescription() const { return std::string(); }
    // Render thread: the requirement's own drawing under its row at a mode-1
    // point; the height it took in window heights.
    virtual float DrawExtra(float x, float y) {
        (void)x;
        (void)y;
        return 0.0f;
    }
};

// A bonus objective of a mission difficulty: its description, the credits it
// pays and whether it is done.
struct BonusObjective {
    std::string description;
    int32_t reward = 0;
    bool done = false;
};

// The objectives list's row: the description, " (", the reward and " credits)",
// upper-cased.
std::string BonusObjectiveLabel(const BonusObjective& objective);

// True for the medal states 0, 1 and 2.
inline bool IsMedalState(int state) { return state >= 0 && state <= 2; }

// Held while the render thread reads a mission's requirement lists and the main
// thread changes them.
std::recursive_mutex& GlobalMissionMutex();

