#include "library/PlayableBase.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/Game.h"
#include "core/GameHelpers.h"
#include "library/CatalogueJson.h"

using nlohmann::json;

PlayableBase::PlayableBase() {
    for (auto& row : m_BestRivalsBeaten) std::fill(std::begin(row), std::end(row), -1);
}

bool PlayableBase::IsOfficial() const { return !m_IsUgc; }
bool PlayableBase::HasSelectableDifficulty() const { return true; }
std::string PlayableBase::GetName() const { return m_Name; }
std::string PlayableBase::GetPackName() const { return m_PackName; }
bool PlayableBase::IsUgc() const { return m_IsUgc; }

int PlayableBase::CurrentTiming() {
    const Game* game = Game::Get();
    return game ? std::clamp(game->m_TimingDifficulty, 0, kTimingCount - 1) : 0;
}

float PlayableBase::GetScore(int difficulty) const {
    if (difficulty < 0 || difficulty >= kDifficultyCount) return 0.0f;
    return m_Score[difficulty][CurrentTiming()];
}

float PlayableBase::GetBestTime(int difficulty) const {
    if (difficulty < 0 || difficulty >= kDifficultyCount) return 0.0f;
    return m_BestTime[difficulty][CurrentTiming()];
}

bool PlayableBase::NameMatchesSearch(const std::string& name, const std::string& text) {
    return ToUpper(name).find(ToUpper(text)) != std::string::npos;
}

void PlayableBase::ReadScores(const json& scores) {
    if (!scores.is_object()) return;
    const std::string key = GetScoreKey();
    for (int t = 0; t < kTimingCount; ++t) {
        const json* timing = CatalogueMember(scores, ScoreKeyForTimingMode(t).c_str());
        if (!timing || !timing->is_object()) continue;
        const json* playable = CatalogueMember(*timing, key.c_str());
        if (!playable || !playable->is_object()) continue;
        for (int d = 0; d < kDifficultyCount; ++d) {
            const json* record = CatalogueMember(*playable, DifficultyName(d).c_str());
            const json empty;
            const json& r = record ? *record : empty;
            m_Score[d][t] = CatalogueFloatOr(r, "score", 0.0f);
            const json* combo = CatalogueMember(r, "fullcombo");
            m_FullCombo[d][t] = combo && combo->is_boolean() && combo->get<bool>();
            // The highest suffix present wins; a rival is only taken with its time.
            for (int n = 1; n <= 4; ++n) {
                const std::string suffix = std::to_string(n);
                const json* time = CatalogueMember(r, ("bestTime" + suffix).c_str());
                if (!time || !time->is_number()) continue;
                m_BestTime[d][t] = CatalogueNumberToFloat(*time).value_or(0.0f);
                const json* rival = CatalogueMember(r, ("bestRivalBeaten" + suffix).c_str());
                m_BestRivalsBeaten[d][t] = rival ? CatalogueNumberToInt32(*rival).value_or(-1) : -1;
            }
        }
    }
}

void PlayableBase::WriteScores(json& scores) const {
    // Built once: a save writes thousands of these.
    static const std::string kTimingKeys[kTimingCount] = {ScoreKeyForTimingMode(0), ScoreKeyForTimingMode(1),
                                                          ScoreKeyForTimingMode(2)};
    static const std::string kDifficultyNames[kDifficultyCount] = {DifficultyName(0), DifficultyName(1),
                                                                   DifficultyName(2), DifficultyName(3),
                                                                   DifficultyName(4)};
    const std::string key = GetScoreKey();
    for (int t = 0; t < kTimingCount; ++t) {
        json& timing = scores[kTimingKeys[t]];
        if (!timing.is_object()) timing = json::object();
        bool any = false;
        for (int d = 0; d < kDifficultyCount && !any; ++d)
            any = m_Score[d][t] != 0.0f || m_FullCombo[d][t] || m_BestTime[d][t] != 0.0f ||
                  m_BestRivalsBeaten[d][t] != -1;
        if (!any) continue;
        json playable = json::object();
        for (int d = 0; d < kDifficultyCount; ++d) {
            json record = json::object();
            if (m_Score[d][t] != 0.0f) record.emplace("score", static_cast<double>(m_Score[d][t]));
            if (m_FullCombo[d][t]) record.emplace("fullcombo", true);
            if (m_BestTime[d][t] != 0.0f) record.emplace("bestTime4", static_cast<double>(m_BestTime[d][t]));
            if (m_BestRivalsBeaten[d][t] != -1) record.emplace("bestRivalBeaten4", m_BestRivalsBeaten[d][t]);
            playable.emplace(kDifficultyNames[d], std::move(record));
        }
        timing[key] = std::move(playable);
    }
}
