/*
 * Works out time limits from the song's length and the mission's rating, then judges the rig's
 * clock against them. The limits are computed at initialisation if the length is known, or later
 * in SetUpTrack. Evaluate gives medals after the finish and a provisional state before it,
 * speaking changes of pace on the way. The limits are stored and loaded relaxed, so other threads
 * can read them, while the description changes under the global mission mutex in SetUpTrack.
 * TimeLimitMarkers uses the same pace formula as Evaluate, so a change to one belongs in both.
 */
#include "campaign/requirements/TimeRequirement.h"

#include <cmath>
#include <limits>
#include <mutex>

#include <nlohmann/json.hpp>

#include "campaign/MissionNode.h"
#include "campaign/requirements/RequirementSupport.h"
#include "core/Game.h"
#include "core/JsonHelpers.h"
#include "core/RelaxedAccess.h"
#include "library/LibraryCanvas.h"
#include "library/SongData.h"
#include "race/Car.h"
#include "ui/Narrator.h"

namespace {

// Shares of the bronze limit, in the order bronze, silver, gold. They must fall, because Evaluate
// takes the last limit kept up with as the best pace.
constexpr float kLimitSteps[3] = {1.0f, 0.9625f, 0.925f};

void UseLabelFont(RenderText (&labels)[3]) {
    Game* game = Game::Get();
    if (!game) return;
    for (RenderText& label : labels) label.SetFont(&game->m_FontRobotoMonoLight, 0.017f, 1);
}

}  // namespace

// A song of 7938000 samples is 180 seconds; at rating 0.5 and adjustment 1 the factor is 0.7125,
// so bronze is 128.25 floored to 128, silver 123.2 and gold 118.4.
void TimeRequirement::ComputeLimits(int64_t songLength, float clampedRating) {
    // Single precision, left to right.
    float bronze = std::floor(static_cast<float>(songLength) / 44100.0f * (0.85f - 0.27500004f * clampedRating) *
                              m_TimeAdjustment);
    // A huge adjustment saturates rather than reaching infinity.
    if (!std::isfinite(bronze))
        bronze = std::isnan(bronze) ? 0.0f : std::copysign(std::numeric_limits<float>::max(), bronze);
    RelaxedStore(m_Limits[0], bronze);
    // Without medals the two upper limits are 0, which the pace loops skip because dividing by
    // them gives no finite share.
    RelaxedStore(m_Limits[1], m_Medals ? bronze * kLimitSteps[1] : 0.0f);
    RelaxedStore(m_Limits[2], m_Medals ? bronze * kLimitSteps[2] : 0.0f);
    m_Description = m_Medals ? "FINISH WITHIN THE TIME LIMIT" : "FINISH WITHIN " + MinutesSecondsText(bronze);
}

void TimeRequirement::InitDefaults(MissionNode& mission) {
    m_Medals = true;
    m_TimeAdjustment = 1.0f;
    m_HasSong = mission.m_Song != nullptr;
    UseLabelFont(m_Labels);
    if (m_HasSong && mission.m_Song->m_LengthSamples > 0)
        ComputeLimits(mission.m_Song->m_LengthSamples, ClampedRating(mission));
}

void TimeRequirement::Init(MissionNode& mission, const nlohmann::json& object) {
    // Without a song nothing is changed, so m_HasSong keeps its value and SetUpTrack has nothing
    // to compute.
    if (!mission.m_Song) return;
    m_HasSong = true;
    m_TimeAdjustment = JsonGetFloatOr(object, "timeAdjustment", 1.0f);
    m_Medals = JsonGetBoolOr(object, "medals", true);
    UseLabelFont(m_Labels);
    if (m_Medals) m_Description = "FINISH WITHIN THE TIME LIMIT";
    if (mission.m_Song->m_LengthSamples > 0) ComputeLimits(mission.m_Song->m_LengthSamples, ClampedRating(mission));
}

void TimeRequirement::SetUpTrack(Song* song, Track* track, MissionNode* mission) {
    (void)song;
    (void)track;
    if (!m_HasSong || !mission || !mission->m_Song || mission->m_Song->m_LengthSamples <= 0) return;
    // The race's lists hold this lock while they read the description.
    std::lock_guard<std::recursive_mutex> lock(GlobalMissionMutex());
    ComputeLimits(mission->m_Song->m_LengthSamples, ClampedRating(*mission));
}

std::string TimeRequirement::TitleText() const {
    const float bronze = RelaxedLoad(m_Limits[0]);
    const std::string text = MinutesSecondsText(bronze);
    // Splits at the apostrophe so the time can be spoken: 2'08 becomes "2 minutes 08 seconds".
    // Without one, mark + 1 wraps to 0 and substr still gets a valid start.
    const size_t mark = text.find('\'');
    return "FINISH WITHIN " + text.substr(0, mark) + " minutes " + text.substr(mark + 1) + " seconds. ";
}

int TimeRequirement::Evaluate(Car& rig) {
    float limits[3];
    // One copy of the limits serves the whole call, even if ComputeLimits stores new ones
    // meanwhile.
    for (int i = 0; i < 3; ++i) limits[i] = RelaxedLoad(m_Limits[i]);
    if (RelaxedLoad(rig.m_Finished)) {
        const float t = static_cast<float>(RelaxedLoad(rig.m_FinishRaceTime)) / 44100.0f;
        if (!m_Medals) return t <= limits[0] ? 2 : -1;
        // Tested from the tightest limit down, so the best medal wins.
        if (t <= limits[2]) return 2;
        if (t <= limits[1]) return 1;
        return t <= limits[0] ? 0 : -1;
    }
    const int64_t position = CurrentSongPosition();
    const float c = static_cast<float>(rig.RaceClockAt(position)) / 44100.0f;
    // Past the loosest limit no medal is left, so the race need not finish to fail.
    if (c > limits[0]) return -2;
    Game* game = Game::Get();
    const MissionNode* mission = t_CurrentMission;
    // Only the main loop speaks the pace, so a change is spoken once.
    if (game && mission && EvaluationActs() && !game->m_HasCurrentScreen.load(std::memory_order_relaxed)) {
        const int k = mission->m_BountyForEachMedal ? 3 : 1;
        const double length = static_cast<double>(static_cast<int64_t>(game->m_SongEndSample));
        int pace = -1;
        for (int i = 0; i < k && length > 0.0; ++i) {
            // The share of the limit already used; a zero clock or a zero limit is skipped below.
            const float q = c / limits[i];
            if (!(q > 0.0f) || !std::isfinite(q)) continue;
            // Halfway between the position and the point this pace should have reached. In
            // seconds, with length 200, position 100, clock 62 and limits 128, 123.2 and 118.4,
            // the markers are about 98.4, 100.3 and 102.4. Only the first lies behind the
            // position, so the pace is bronze.
            const double marker = length * ((static_cast<double>(position) / length - q) * 0.5 + q);
            if (std::trunc(marker) < static_cast<double>(position)) pace = i;
        }
        if (pace != rig.m_LastAnnouncedPace) {
            static const char* const kThree[] = {"bronze medal pace", "silver medal pace", "gold medal pace"};
            const char* text = pace < 0 ? "you are behind" : k == 3 ? kThree[pace] : "gold medal pace";
            NarrateObjective(text);
            rig.m_LastAnnouncedPace = pace;
        }
    }
    return RelaxedLoad(rig.m_BehindPace) ? -1 : 0;
}

float TimeRequirement::DrawProgress(float x, float y, Car& rig) {
    (void)rig;
    if (!m_Medals) return 0.0f;
    LibraryCanvas& canvas = Canvas();
    for (int k = 2; k >= 0; --k) {
        const float limit = RelaxedLoad(m_Limits[k]);
        // Text is rebuilt only when its limit changed; the starting -1 forces the first write.
        if (limit != m_LabelLimits[k]) {
            m_LabelLimits[k] = limit;
            m_Labels[k].SetString(MinutesSecondsText(limit) + "\n");
        }
        canvas.Text(m_Labels[k], x + 0.017f, y, 1.0f);
        canvas.Medal(k, ScreenRect{x, y, 0.010625f, 0.017f}, 1.0f, 1);
        y += 0.0204f;
    }
    // Three rows of 0.0204, the height drawn.
    return 0.0612f;
}

float TimeRequirement::DrawMedals(float x, float y, Car& rig) { return DrawProgress(x, y, rig); }

int TimeLimitMarkers(const MissionNode& mission, const Car& rig, int64_t t, int64_t songLength, int64_t markers[3],
                     bool& first) {
    first = false;
    if (songLength <= 0) return 0;
    std::lock_guard<std::recursive_mutex> lock(GlobalMissionMutex());
    const TimeRequirement* time = nullptr;
    // The first time limit of the tier counts; later ones are ignored.
    for (const auto& requirement : mission.RequirementsFor(CurrentMissionTier()))
        if ((time = dynamic_cast<const TimeRequirement*>(requirement.get()))) break;
    if (!time) return 0;
    const int k = mission.m_BountyForEachMedal && time->m_Medals ? 3 : 1;
    const double length = static_cast<double>(songLength);
    const float c = static_cast<float>(rig.RaceClockAt(t)) / 44100.0f;
    int count = 0;
    for (int i = 0; i < k; ++i) {
        const float q = c / RelaxedLoad(time->m_Limits[i]);
        if (!(q > 0.0f) || !std::isfinite(q)) continue;
        const double marker = std::trunc(length * ((static_cast<double>(t) / length - q) * 0.5 + q));
        // Converting a double beyond the 64-bit range is undefined, so markers that large are
        // dropped, and NaN fails the comparison too.
        if (!(std::fabs(marker) < 9.0e18)) continue;
        if (i == 0) first = true;
        // Skipped limits leave no gap, so an index into markers need not match the limit's index.
        markers[count++] = static_cast<int64_t>(marker);
    }
    return count;
}
