#pragma once
#include <cstdint>
#include <optional>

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
};

