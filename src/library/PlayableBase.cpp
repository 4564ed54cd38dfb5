/*
 * Keeps a song's or course's records in tables indexed by difficulty and timing mode, and moves
 * them between those tables and JSON. ReadScores fills the tables from a parsed document,
 * WriteScores appends one timing mode's records as text, and the score and time getters read the
 * game's current timing mode. The defaults (0, false, and -1 for the rival) stand for no record.
 */
#include "library/PlayableBase.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "core/Game.h"
#include "core/GameHelpers.h"
#include "library/CatalogueJson.h"

using nlohmann::json;

PlayableBase::PlayableBase() {
    // Zero initialisation would not do for this table: -1 marks no record, which leaves 0 usable
    // as a stored value.
    for (auto& row : m_BestRivalsBeaten) std::fill(std::begin(row), std::end(row), -1);
}

bool PlayableBase::IsOfficial() const { return !m_IsUgc; }
bool PlayableBase::HasSelectableDifficulty() const { return true; }
std::string PlayableBase::GetName() const { return m_Name; }
std::string PlayableBase::GetPackName() const { return m_PackName; }
bool PlayableBase::IsUgc() const { return m_IsUgc; }

int PlayableBase::CurrentTiming() {
    const Game* game = Game::Get();
    // The clamp makes the setting fit as a table index: 7 becomes 2, -1 becomes 0.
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

// Looks up the timing mode, then the score key, then the difficulty name. A missing timing mode or
// entry leaves its records as they were, but within a found entry a missing difficulty sets the
// score to 0 and the full combo to false.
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
                // Falls to -1 when this suffix has no rival, so one from a lower suffix does not
                // stay: bestTime2 with rival 3, then bestTime4 alone, ends with the time of 4 and
                // -1.
                m_BestRivalsBeaten[d][t] = rival ? CatalogueNumberToInt32(*rival).value_or(-1) : -1;
            }
        }
    }
}

bool PlayableBase::WriteScores(int t, std::string& out) const {
    if (t < 0 || t >= kTimingCount) return false;
    bool any = false;
    for (int d = 0; d < kDifficultyCount && !any; ++d)
        any = m_Score[d][t] != 0.0f || m_FullCombo[d][t] || m_BestTime[d][t] != 0.0f || m_BestRivalsBeaten[d][t] != -1;
    if (!any) return false;
    // The difficulties in the order of their names, as the json library keeps members.
    static const std::array<int, kDifficultyCount> kByName = [] {
        std::array<int, kDifficultyCount> order{};
        for (int d = 0; d < kDifficultyCount; ++d) order[d] = d;
        std::sort(order.begin(), order.end(), [](int a, int b) { return DifficultyName(a) < DifficultyName(b); });
        return order;
    }();
    out += '{';
    // Once one difficulty has a record all five are written, those without one as {}.
    for (int i = 0; i < kDifficultyCount; ++i) {
        const int d = kByName[i];
        if (i) out += ',';
        AppendJsonKey(out, DifficultyName(d));
        out += '{';
        bool first = true;
        // Expects the name with its quotes and colon.
        auto member = [&](const char* quotedName) {
            if (!first) out += ',';
            first = false;
            out += quotedName;
        };
        // The members must stay in alphabetical order to match the json library's. Suffix 4 is the
        // last one ReadScores tries, so what is written here takes precedence there.
        if (m_BestRivalsBeaten[d][t] != -1) {
            member("\"bestRivalBeaten4\":");
            out += std::to_string(m_BestRivalsBeaten[d][t]);
        }
        if (m_BestTime[d][t] != 0.0f) {
            member("\"bestTime4\":");
            AppendJsonNumber(out, static_cast<double>(m_BestTime[d][t]));
        }
        if (m_FullCombo[d][t]) {
            member("\"fullcombo\":");
            out += "true";
        }
        if (m_Score[d][t] != 0.0f) {
            member("\"score\":");
            AppendJsonNumber(out, static_cast<double>(m_Score[d][t]));
        }
        out += '}';
    }
    out += '}';
    return true;
}
