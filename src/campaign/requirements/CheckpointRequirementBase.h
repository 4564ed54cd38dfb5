#pragma once
#include <cstdint>
#include <vector>

#include "campaign/MissionRequirement.h"
#include "campaign/RequirementMeter.h"
#include "graphics/RenderText.h"
#include "song/Position.h"

// The song in sections closed by full-width barriers: each barrier reached
// judges its section, and a pass lets the rig through.
class CheckpointRequirementBase : public MissionRequirement {
public:
    CheckpointRequirementBase();
    void InitDefaults(MissionNode& mission) override;
    int Evaluate(Car& rig) override;
    float DrawProgress(float x, float y, Car& rig) override;
    // Song-loading thread: the barriers at every tenth of the notes' weight.
    void SetUpTrack(Song* song, Track* track, MissionNode* mission) override;
    bool OnBarrierImpact(Car& rig, LaneObject& object, const Position& at) override;

    // hit / total of the section's column notes (10 synchronized, 8 great, 5
    // good); not a number when it holds none.
    float SectionAccuracy(size_t section) const;

    int32_t m_Count = 4;
    RenderText m_Label;
    RequirementMeter m_Meter;
    std::vector<int32_t> m_SectionEnds;
    std::vector<int64_t> m_SectionTimes;
    std::vector<Position> m_SectionPositions;

protected:
    // Whether the rig passes the barrier of kind 3 at `at`.
    virtual bool Passes(Car& rig, const Position& at) = 0;

private:
    int32_t m_Shown = -1;
};
