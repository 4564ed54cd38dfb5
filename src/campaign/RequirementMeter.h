#pragma once
#include "graphics/RenderText.h"

// A bar measuring one mission requirement, with its label.
class RequirementMeter {
public:
    RenderText m_Label;
};
