#include "race/Judgement.h"

#include <cmath>

#include "platform/Random.h"

JudgementWindows g_JudgementWindows;

JudgementWindows BaseJudgementWindows(int timingDifficulty) {
    struct Row {
        float bad, good, great, sync, holdRelease;
    };
    static constexpr Row kRows[3] = {
        {0.30f, 0.20f, 0.10f, 0.045f, 0.38f},
        {0.325f, 0.25f, 0.15f, 0.0725f, 0.42f},
        {0.35f, 0.30f, 0.20f, 0.10f, 0.46f},
    };
    // The settings file does not range-check the value: an unknown one is STRICT,
    // so the modifiers never compound on a previous set.
    const Row& r = kRows[timingDifficulty >= 0 && timingDifficulty <= 2 ? timingDifficulty : 0];
    JudgementWindows w;
    w.bad = r.bad;
    w.good = r.good;
    w.great = r.great;
    w.sync = r.sync;
    w.holdRelease = r.holdRelease;
    return w;
}

namespace {

// The thresholds of one draw: below b SYNCHRONIZED, below g GREAT, below c GOOD.
struct RollThresholds {
    float b, g, c;
};

RollThresholds Thresholds(float x) {
    const float b = std::pow(x, 1.5f);
    const float c = 1.0f - 0.3f * std::pow(1.0f - x, 1.2f);
    const float e = (c + 3.0f * b) / 4.0f;
    const float g = ((3.0f * c + b) / 4.0f - e) * x + e;
    return {b, g, c};
}

}  // namespace

int RollJudgement(float x) {
    const float r = static_cast<float>(platform::Rand()) / 32767.0f;
    const RollThresholds t = Thresholds(x);
    if (r < t.b) return Judgement_Sync;
    if (r < t.g) return Judgement_Great;
    if (r < t.c) return Judgement_GoodEarly;
    return Judgement_Bad;
}

float RivalMissChance(float x) { return 0.3f * std::pow(1.0f - x, 1.2f); }

float RivalSkillFromMissChance(float y) { return 1.0f - std::pow(y / 0.3f, 1.0f / 1.2f); }
