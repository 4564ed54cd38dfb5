/*
 * Grades a race by note accuracy against bronze, silver and gold percentages. Init takes the
 * bronze figure from the mission's JSON or derives it from the rating, and SetBronze works out the
 * other two from it. Evaluate compares the rig's running accuracy with these levels, while the
 * drawing methods show the same levels as a meter and a medal list.
 */
#include "campaign/requirements/AccuracyRequirement.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "campaign/MissionNode.h"
#include "campaign/requirements/RequirementSupport.h"
#include "core/Game.h"
#include "core/JsonHelpers.h"
#include "core/RelaxedAccess.h"
#include "library/LibraryCanvas.h"
#include "race/Car.h"
#include "ui/Narrator.h"

namespace {

const char* const kMedalNames[] = {"bronze medal", "silver medal", "gold medal"};

}  // namespace

// Silver lies a quarter and gold half of the way from bronze to 100: bronze 80 gives 85 and 90.
void AccuracyRequirement::SetBronze(int32_t bronze) {
    m_Bronze = bronze;
    // In double: a saturated bronze leaves no int to overflow.
    const double b = bronze;
    m_Silver = SaturatingInt((100.0 - b) * 0.25 + b);
    m_Gold = SaturatingInt((100.0 - b) * 0.5 + b);
    Game* game = Game::Get();
    const int32_t levels[3] = {m_Bronze, m_Silver, m_Gold};
    for (int i = 0; i < 3; ++i) {
        if (game) m_Labels[i].SetFont(&game->m_FontRobotoMonoLight, 0.017f, 1);
        m_Labels[i].SetString(std::to_string(levels[i]) + "%");
    }
    m_Description = "Hit notes with " + std::to_string(m_Bronze) + "% accuracy";
}

void AccuracyRequirement::Init(MissionNode& mission, const nlohmann::json& object) {
    if (!m_Optional) mission.m_HasAccuracyRequirement = true;
    int32_t bronze = JsonGetIntOr(object, "accuracy", 0);
    // An explicit 0 in the JSON counts as absent. With rating 0.5 the derived bronze is 90 up to
    // tier 1 and 91 above it.
    if (bronze == 0) {
        // The unclamped rating; an absent one counts as 0.
        const float r = MissionRating(mission);
        bronze = SaturatingInt(std::floor(m_Tier <= 1 ? r * 10.0f + 85.0f : r * 8.0f + 87.0f));
    }
    SetBronze(bronze);
}

int AccuracyRequirement::Evaluate(Car& rig) {
    const float a = rig.m_Judgements.GetAccuracy();
    const bool below = static_cast<float>(m_Bronze) / 100.0f > a;
    int medal = 0;
    // An optional requirement has no lower medals: reaching bronze already gives 2.
    if (m_Optional || a >= static_cast<float>(m_Gold) / 100.0f) medal = 2;
    else if (a >= static_cast<float>(m_Silver) / 100.0f) medal = 1;
    // Below bronze is final (-2) only after the finish; before it, -1 leaves room to recover.
    if (RelaxedLoad(rig.m_Finished)) return below ? -2 : medal;
    // Only the main loop speaks a new medal, so it is spoken once.
    if (!m_Optional && !below && medal != m_LastAnnouncedMedal && EvaluationActs()) {
        NarrateObjective(kMedalNames[medal]);
        // Reset puts this to -2, which matches no medal, so even bronze (0) is spoken the first
        // time.
        m_LastAnnouncedMedal = medal;
    }
    return below ? -1 : medal;
}

float AccuracyRequirement::DrawProgress(float x, float y, Car& rig) {
    if (Game* game = Game::Get()) {
        RequirementMeter& meter = game->m_RequirementMeters[0];
        // The meter reads 1.0 exactly at the bronze level, not at full accuracy.
        RelaxedStore(meter.m_Value, rig.m_Judgements.GetAccuracy() / (static_cast<float>(m_Bronze) / 100.0f));
        Canvas().Step("accuracy meter", [&] { meter.Draw(*game, 1.0f); });
    }
    return DrawMedals(x, y, rig);
}

float AccuracyRequirement::DrawMedals(float x, float y, Car& rig) {
    (void)rig;
    if (m_Optional) return 0.0f;
    LibraryCanvas& canvas = Canvas();
    for (int k = 2; k >= 0; --k) {
        canvas.Text(m_Labels[k], x + 0.017f, y, 1.0f);
        canvas.Medal(k, ScreenRect{x, y, 0.010625f, 0.017f}, 1.0f, 1);
        y += 0.0204f;
    }
    // Three rows of 0.0204, the height used.
    return 0.0612f;
}

std::string AccuracyRequirement::ResultText(Car& rig) const {
    char number[64];
    std::snprintf(number, sizeof number, "%.2f", static_cast<double>(rig.m_Judgements.GetAccuracy() * 100.0f));
    return std::string("scored ") + number + "% accuracy. ";
}
