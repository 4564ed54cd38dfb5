#include "campaign/MissionNode.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/Game.h"
#include "core/JsonHelpers.h"
#include "core/Logger.h"
#include "platform/Random.h"
#include "race/RivalStatPoints.h"
#include "platform/Time.h"
#include "song/SongCommand.h"

int MissionNode::EvaluateResult() { return -1; }

std::optional<bool> MissionNode::FeatureOverride() { return std::nullopt; }

bool MissionNode::CanSkipIntro() { return false; }

void MissionNode::ApplyMissModifiers(Car& rig) const { (void)rig; }

void MissionNode::UpdateRace(Car& rig, int64_t t) {
    (void)rig;
    (void)t;
}

namespace {

// A JSON number as a float; beyond the float range (where the conversion would
// be undefined) it is infinity, which the readers of these values refuse.
float FloatOrInfinity(double v) {
    if (std::fabs(v) <= 3.4028234663852886e38) return static_cast<float>(v);
    return v < 0.0 ? -INFINITY : INFINITY;
}

}  // namespace

void MissionNode::ReadRivalValues(const nlohmann::json& mission) {
    if (!mission.is_object()) return;
    m_RivalType = JsonGetIntegerOr(mission, "rivaltype", m_RivalType);
    m_RubberBandingAmount = FloatOrInfinity(JsonGetDoubleOr(mission, "StatsBasedRubberBandingAmount", m_RubberBandingAmount));
    m_BoostEnabled = JsonGetBoolOr(mission, "boostEnabled", m_BoostEnabled);
    m_SanityMeter = JsonGetBoolOr(mission, "sanityMeter", m_SanityMeter);
    m_MissionPickupsEnabled = JsonGetBoolOr(mission, "missionpickupsenabled", m_MissionPickupsEnabled);
    m_BatteringRam = JsonGetBoolOr(mission, "batteringRam", m_BatteringRam);
    m_BotsOnSidesOfTrack = JsonGetBoolOr(mission, "m_BotsOnSidesOfTrack", m_BotsOnSidesOfTrack);
    m_BacktraceWeapon = JsonGetBoolOr(mission, "backtraceWeapon", m_BacktraceWeapon);
    m_RevealsHiddenNotes = JsonGetBoolOr(mission, "reridodarevealshiddennotes", m_RevealsHiddenNotes);
    m_FollowMissionSpeedPc = FloatOrInfinity(JsonGetDoubleOr(mission, "followMissionSpeedPc", m_FollowMissionSpeedPc));
    m_StayAheadStartOffsetSeconds =
        FloatOrInfinity(JsonGetDoubleOr(mission, "stayAheadRivalStartOffsetSeconds", m_StayAheadStartOffsetSeconds));
    // The distances become sample counts: only finite values are taken.
    for (auto [key, target] : {std::pair{"stayAheadRivalMaxDistanceSeconds", &m_StayAheadMaxDistanceSeconds},
                               std::pair{"stayAheadRivalMinDistanceSeconds", &m_StayAheadMinDistanceSeconds}}) {
        const double v = JsonGetDoubleOr(mission, key, std::nan(""));
        if (std::isfinite(v) && std::fabs(v) <= 1.0e6) *target = static_cast<float>(v);
    }
}

float MissionNode::RubberBandingAmount() const {
    if (std::isfinite(m_RubberBandingAmount)) return m_RubberBandingAmount;
    if (!m_RubberBandingLogged) {
        m_RubberBandingLogged = true;
        Logger::Get() << "StatsBasedRubberBandingAmount is not a finite number; 1.0 is used\n";
    }
    return 1.0f;
}

bool MissionNode::HasModifier(int id) const {
    return std::find(m_Modifiers.begin(), m_Modifiers.end(), id) != m_Modifiers.end();
}

RigSetup MissionNode::GetRivalSetup(const Car& rig, float rating, float rigClass) const {
    (void)rig;
    RigSetup setup;
    const std::array<float, 4> points = RivalStatPointsForTrack(rating);
    for (int i = 0; i < 4; ++i) setup.points[i] = points[i];
    setup.rigClass = rigClass;
    return setup;
}

void MissionNode::ShuffleLanes(const MissionNode* mission, std::vector<std::unique_ptr<SongCommand>>& commands) {
    if (!mission) return;
    platform::Srand(platform::TickCount32());
    const bool shuffleNotes = mission->HasModifier(14);
    if (mission->HasModifier(13) || shuffleNotes) {
        const int size = shuffleNotes ? 9 : 4;
        std::vector<int> left;
        for (int lane = 0; lane < size; ++lane) left.push_back(lane);
        // The draw never picks the last lane still left until it is alone, so
        // the last lane of the set keeps its place.
        std::vector<int> permutation;
        while (!left.empty()) {
            const int count = static_cast<int>(left.size());
            const int index = count == 1 ? 0 : platform::Rand() % (count - 1);
            permutation.push_back(left[static_cast<size_t>(index)]);
            left.erase(left.begin() + index);
        }
        for (auto& command : commands)
            for (SongNote& note : command->m_Notes)
                if (note.m_ButtonType >= 0 && note.m_ButtonType < size)
                    note.m_ButtonType = permutation[static_cast<size_t>(note.m_ButtonType)];
    }
    if (mission->HasModifier(15)) {
        for (auto& command : commands)
            for (SongNote& note : command->m_Notes) {
                if (note.m_ButtonType >= 0 && note.m_ButtonType <= 3) note.m_ButtonType += 5;
                else if (note.m_ButtonType >= 5 && note.m_ButtonType <= 8) note.m_ButtonType -= 5;
            }
    }
}

bool MissionNode::ForwardBarrierImpact(Car& rig, int value, const Position& at) {
    const Game* game = Game::Get();
    if (!game) return false;
    for (MissionRequirement* requirement : game->m_ActiveRequirements)
        if (requirement && requirement->OnBarrierImpact(rig, value, at)) return true;
    return false;
}

void MissionNode::OnBarrierImpact(Car& rig) { (void)rig; }

void MissionNode::ApplyFeedbackModifiers(Car& rig, float amount, bool fromBoost) {
    (void)rig;
    (void)amount;
    (void)fromBoost;
}

bool MissionNode::GetTimeLimit(float limits[3]) const {
    // Time requirements come with the mission requirements.
    (void)limits;
    return false;
}

void MissionNode::SetUpTrackObjects(Song* song, Track* track) {
    (void)song;
    (void)track;
}
