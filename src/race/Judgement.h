#pragma once
// The timing windows every press and sweep is judged by, and the random
// judgements of autoplay, the handicap and the computer rigs.
#include <cstdint>
#include <vector>

// Full window widths in seconds; a press is judged against half of each.
// Recomputed by Game::SetJudgementWindows, main thread only.
struct JudgementWindows {
    float bad = 0.30f;
    float good = 0.20f;
    float great = 0.10f;
    float sync = 0.045f;
    float holdRelease = 0.40f;
    float holdReleaseGrace = 0.075f;
    float lateExtension = 0.0f;
};

extern JudgementWindows g_JudgementWindows;

// When set, every Game::AddButtonFlash call appends its player, column and time
// here (tests).
struct ButtonFlashCall {
    int player = 0;
    int column = -1;
    int64_t time = 0;
};
extern std::vector<ButtonFlashCall>* g_ButtonFlashRecord;

// The "timingDifficulty" rows 0 STRICT, 1 MODERATE, 2 LOOSE, before modifiers
// (grace and late extension at their base values). Any other value reads as 0.
JudgementWindows BaseJudgementWindows(int timingDifficulty);

// Judgement codes.
enum Judgement : int32_t {
    Judgement_None = 0,
    Judgement_Sync = 1,
    Judgement_Great = 2,
    Judgement_GoodEarly = 3,
    Judgement_GoodLate = 4,
    Judgement_Bad = 5,
};

// Modifier keys of a press.
struct PressModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// 1, 2, 3 or 5 for a skill 0..1, from one platform::Rand draw.
int RollJudgement(float x);
// 0.3 (1 - x)^1.2 and its inverse.
float RivalMissChance(float x);
float RivalSkillFromMissChance(float y);
