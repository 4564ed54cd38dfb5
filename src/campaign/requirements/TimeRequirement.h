#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"
#include "graphics/RenderText.h"

// Finish within a time limit: bronze, silver and gold limits in seconds.
class TimeRequirement : public RequirementKind<TimeRequirement> {
public:
    TimeRequirement(bool medals) { m_Medals = medals; }

    std::string TitleText() const override;
    void InitDefaults(MissionNode& mission) override;
    void Init(MissionNode& mission, const nlohmann::json& object) override;
    int Evaluate(Car& rig) override;
    float DrawProgress(float x, float y, Car& rig) override;
    float DrawMedals(float x, float y, Car& rig) override;
    // The limits wait for the song's length, which its first load gives.
    void SetUpTrack(Song* song, Track* track, MissionNode* mission) override;
    bool AllowsRandomTrack() const override { return false; }

    // The three limits from a song length in samples and the rating.
    void ComputeLimits(int64_t songLength, float clampedRating);

    float m_Limits[3] = {0.0f, 0.0f, 0.0f};
    RenderText m_Labels[3];
    bool m_Medals = true;
    float m_TimeAdjustment = 1.0f;
    // The mission has a song: its limits are worked out once its length is known.
    bool m_HasSong = false;
    // The limits the labels were last written for (render thread).
    float m_LabelLimits[3] = {-1.0f, -1.0f, -1.0f};
};

// The pace markers of the current tier's first time limit at track time t,
// halfway between each limit's prediction (the song's share the clock's share
// of the limit stands for) and t, where that prediction is positive: three
// when the mission pays each medal and the limit has medals, else one. The
// count of markers; `first` says markers[0] is the first limit's.
int TimeLimitMarkers(const MissionNode& mission, const Car& rig, int64_t t, int64_t songLength, int64_t markers[3],
                     bool& first);
