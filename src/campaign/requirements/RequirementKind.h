#pragma once
#include <memory>

#include "campaign/MissionRequirement.h"
#include "campaign/requirements/RequirementTexts.h"

// What every objective kind shares: a copy of itself with every field.
template <class Derived, class Base = MissionRequirement>
class RequirementKind : public Base {
public:
    std::unique_ptr<MissionRequirement> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};
