#pragma once
#include <atomic>
#include <memory>

#include "campaign/MissionRequirement.h"
#include "campaign/requirements/RequirementTexts.h"

// Logs "not yet wired: " and the class once per class.
void LogRequirementNotWired(const char* className, std::atomic<bool>& logged);

// What every objective kind shares until its judgement is written: a copy of
// itself with every field, and an evaluation that neither medals nor fails.
template <class Derived, class Base = MissionRequirement>
class RequirementKind : public Base {
public:
    int Evaluate(Car& rig) override {
        (void)rig;
        LogRequirementNotWired(Derived::kClassName, s_NotWiredLogged);
        return -1;
    }
    std::unique_ptr<MissionRequirement> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }

private:
    inline static std::atomic<bool> s_NotWiredLogged{false};
};
