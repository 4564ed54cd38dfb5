#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Hit a number of notes in hyper drift.
class HitHyperNotesReq : public RequirementKind<HitHyperNotesReq> {
public:
    static constexpr const char* kClassName = "HitHyperNotesReq";
    int32_t m_Count = 2;
};
