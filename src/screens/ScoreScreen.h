#pragma once
#include "ui/Screen.h"

// The results screen after a song. For now it only writes the race's timing
// figures to the log; the tallies, medals, play log and scores come with the
// front-end screens.
class ScoreScreen : public Screen {
public:
    explicit ScoreScreen(bool failed) : m_Failed(failed) {}
    void SetUp() override;
    const char* GetName() const override { return "ScoreScreen"; }

    bool m_Failed = false;
};
