#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Complete a number of hyper drifts.
class CompleteHypersReq : public RequirementKind<CompleteHypersReq> {
public:
    static constexpr const char* kClassName = "CompleteHypersReq";
    int32_t m_Count = 2;
};
