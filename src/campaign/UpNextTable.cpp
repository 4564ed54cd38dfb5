// The mission start's draws before the song loads: a random-track mission's
// song, a ranked mission's racing rivals, and the UP NEXT table the song-loading
// screen shows for them.
#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <SFML/Graphics/Color.hpp>

#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/Logger.h"
#include "graphics/Draw2D.h"
#include "graphics/RenderText.h"
#include "graphics/ScreenRect.h"
#include "library/PlayableCard.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"
#include "race/Car.h"
#include "story/LoadoutItem.h"

namespace {

// The table's texts: made on the main thread at the mission start, drawn on
// the render thread while the song loads; the lock keeps a new start from
// emptying the lists under a frame.
struct UpNextTextStore {
    // Guards all the texts below. The four columns run in parallel: the same index in each belongs
    // to the same table row.
    std::mutex mutex;
    RenderText title;
    RenderText headers[4];
    std::vector<std::unique_ptr<RenderText>> columns[4];
};

UpNextTextStore& UpNextStore() {
    static UpNextTextStore* texts = new UpNextTextStore;  // lives for the whole process
    return *texts;
}

constexpr float kUpNextColumnX[4] = {0.314f, 0.663f, 0.769f, 0.857f};
const char* const kUpNextHeaders[4] = {"NAME", "RATING", "CLASS", "UPGRADES"};
const sf::Color kUpNextPlayerGreen(136, 255, 136, 255);

// PrepareUpNext asks twice, for the song and for the rivals. A given seed starts both draws from
// the same sequence, while without one each gets its own random start.
uint32_t UpNextSeed(std::optional<uint32_t> seed) { return seed ? *seed : std::random_device{}(); }

std::unique_ptr<RenderText> MakeUpNextText(FontInfo* font, const std::string& text, const sf::Color& colour) {
    auto made = std::make_unique<RenderText>(font, 0.018f, 2);
    made->SetColors(colour, colour);
    made->SetString(text);
    return made;
}

// "NAME", "RATING", "CLASS" and "UPGRADES" of one row.
std::array<std::string, 4> UpNextRowTexts(const MissionNode& mission, int row, int tier) {
    // Row -1 is the player and needs a Game, which PrepareUpNext checks before it calls this;
    // another row must be a valid ladder index.
    std::ostringstream upgrades;
    if (row == -1) {
        Game& game = *Game::Get();
        const int32_t* rigClass = game.CurrentRigTier();
        const int32_t* points = game.m_PlayerRigs[0].m_StatPoints;
        upgrades << points[0] << "/" << points[1] << "/" << points[2] << "/" << points[3];
        const Campaign* campaign = game.m_CurrentCampaign;
        // The player's levels are stored from 0 and shown from 1.
        if (const LoadoutItem* passive = campaign ? campaign->m_Loadout[0] : nullptr)
            upgrades << " " << passive->m_Title << " (" << int64_t{passive->m_Level} + 1 << ")";
        return {"Ruzezi", std::to_string(tier >= 0 && tier <= 3 ? mission.m_Ranks[tier] : 0),
                ToRomanNumeral(rigClass ? *rigClass : 0), upgrades.str()};
    }
    const RankedEntry& entry = mission.m_RankedEntries[static_cast<size_t>(row)];
    // The stats are floats holding whole numbers, which a stream prints without decimals: 3.0
    // shows as 3.
    upgrades << entry.stats[0] << "/" << entry.stats[1] << "/" << entry.stats[2] << "/" << entry.stats[3];
    if (entry.passiveItem) upgrades << " " << entry.passiveItem->m_Title << " (" << entry.itemLevel << ")";
    return {entry.name, std::to_string(entry.rating), ToRomanNumeral(entry.rigClass), upgrades.str()};
}

}  // namespace

// Draws the song first, as the title names it, then the rivals, then builds the texts. It must run
// before the stake, which hands the drawn indices to the cars. Without a Game the draws still
// count and only the texts are left out.
void MissionNode::PrepareUpNext(std::optional<uint32_t> seed) {
    Logger& log = Logger::Get();
    if (m_RandomTrack) {
        auto eligible = [](const SongData& song) { return !song.m_IsUgc && !song.IsLocked() && !song.IsHidden(); };
        auto recent = [&](const SongData& song) {
            return std::find(m_RecentSongs.begin(), m_RecentSongs.end(), song.GetKey()) != m_RecentSongs.end();
        };
        int64_t n = 0;
        for (const auto& song : g_SongList)
            if (song && eligible(*song)) ++n;
        // Recent songs are taken off by number, which relies on each recent key belonging to one
        // eligible song: 10 eligible and 3 recent leave 7. Signed 64-bit counting lets the result
        // drop below zero without wrapping.
        n -= static_cast<int64_t>(m_RecentSongs.size());
        // Cleared first so that a song from an earlier start cannot pass for this draw's result.
        m_SubstituteSong = nullptr;
        // With every eligible song raced lately (or none eligible) there is
        // nothing to draw from: straight to the fallback.
        if (n > 0) {
            std::mt19937 draw(UpNextSeed(seed));
            const int64_t d = static_cast<int64_t>(draw() % static_cast<uint64_t>(n));
            int64_t counted = 0;
            for (const auto& song : g_SongList) {
                if (!song || !eligible(*song) || recent(*song)) continue;
                // Only fresh songs advance the count, so d = 2 picks the third of them.
                if (counted++ == d) {
                    m_SubstituteSong = song.get();
                    break;
                }
            }
        }
        if (!m_SubstituteSong) {
            m_SubstituteSong = FindSongByName("Dorareza");
            if (m_SubstituteSong) log << "mission " << m_Name << ": no fresh song to draw, racing Dorareza\n";
            else log << "mission " << m_Name << ": no fresh song to draw and no song named Dorareza: no substitute\n";
        }
    }
    // An ordinary mission leaves the old table texts in place; DrawRankedRivalTable does not draw
    // them for it.
    if (!m_RankedRivals) return;

    const int tier = CurrentMissionTier();
    const int32_t rank = tier >= 0 && tier <= 3 ? m_Ranks[tier] : 0;
    m_RankedIndices.clear();
    // Settled races move the ratings, so the order is renewed before each draw. The stable sort
    // keeps equal ratings in their earlier order, so a given seed picks the same rivals from the
    // same ladder.
    std::stable_sort(m_RankedEntries.begin(), m_RankedEntries.end(),
                     [](const RankedEntry& a, const RankedEntry& b) { return a.rating < b.rating; });
    // Counts the entries rated under the player's rank: with ratings 100, 110, 120 and so on, rank
    // 200 gives 10. A rank above them all gives the ladder's size.
    int64_t below = std::find_if(m_RankedEntries.begin(), m_RankedEntries.end(),
                                 [&](const RankedEntry& e) { return e.rating >= rank; }) -
                    m_RankedEntries.begin();
    // Holds the ladder indices still free; each one drawn is erased, so no rival is picked twice.
    std::vector<int32_t> pool(m_RankedEntries.size());
    for (size_t i = 0; i < pool.size(); ++i) pool[i] = static_cast<int32_t>(i);
    const int64_t rivals = std::max<int64_t>(m_NumRivals, 0);
    std::mt19937 draw(UpNextSeed(seed));
    for (int64_t j = 0; j < rivals; ++j) {
        if (pool.empty()) {
            log << "ranked mission " << m_Name << ": " << rivals << " rivals but only " << m_RankedIndices.size()
                << " ladder entries to race\n";
            break;
        }
        // The window reaches as many places down as there are rivals and as many up, less one.
        // With 5 rivals and `below` at 10 it covers places 5 to 14, rated 150 to 240 on an
        // unchanged ladder.
        int64_t c = below + static_cast<int64_t>(draw() % static_cast<uint64_t>(2 * rivals)) - rivals;
        // At the ladder's ends the window sticks out, and those draws land on the first or last
        // free entry. The pool is not empty here, so the bounds are in order.
        c = std::clamp<int64_t>(c, 0, static_cast<int64_t>(pool.size()) - 1);
        m_RankedIndices.push_back(pool[static_cast<size_t>(c)]);
        pool.erase(pool.begin() + c);
        // Erasing an entry under the player's spot moves the rest down by one. With `below` at 10
        // and place 7 taken, old place 10 now sits at 9, so the window stays centred.
        if (c < below) --below;
    }
    // Only this copy is sorted for display. m_RankedIndices keeps the drawn order, by which the
    // stake pairs entries with cars.
    std::vector<int> rows(m_RankedIndices.begin(), m_RankedIndices.end());
    rows.push_back(-1);
    std::sort(rows.begin(), rows.end(), [this](int a, int b) { return CompareRankedRows(a, b); });

    Game* game = Game::Get();
    if (!game) return;
    const SongData* song = m_RandomTrack ? m_SubstituteSong : m_Song;
    UpNextTextStore& texts = UpNextStore();
    // Held to the end of the method, so a frame sees either the old table or the complete new one.
    std::lock_guard<std::mutex> lock(texts.mutex);
    for (auto& column : texts.columns) column.clear();
    for (int i = 0; i < 4; ++i) {
        texts.headers[i].SetFont(&game->m_FontRobotoMonoLight, 0.018f, 2);
        texts.headers[i].SetString(kUpNextHeaders[i]);
    }
    texts.title.SetFont(&game->m_FontRajdhaniBold, 0.02f, 2);
    texts.title.SetString("UP NEXT: " + (song ? ToUpper(song->GetName()) : std::string()));
    const sf::Color white(255, 255, 255, 255);
    for (int row : rows) {
        const std::array<std::string, 4> values = UpNextRowTexts(*this, row, tier);
        // Green marks only the player's name and rating; the class and upgrades stay white.
        const sf::Color named = row == -1 ? kUpNextPlayerGreen : white;
        texts.columns[0].push_back(MakeUpNextText(&game->m_FontRajdhaniBold, values[0], named));
        texts.columns[1].push_back(MakeUpNextText(&game->m_FontRobotoMonoLight, values[1], named));
        texts.columns[2].push_back(MakeUpNextText(&game->m_FontRobotoMonoLight, values[2], white));
        texts.columns[3].push_back(MakeUpNextText(&game->m_FontRobotoMonoLight, values[3], white));
    }
}

std::string UpNextTitle() {
    UpNextTextStore& texts = UpNextStore();
    std::lock_guard<std::mutex> lock(texts.mutex);
    return texts.title.GetString();
}

// Turns the stored columns into rows. The first column sets the row count, and a shorter column
// would leave its cells empty.
std::vector<std::array<std::string, 4>> UpNextRows() {
    UpNextTextStore& texts = UpNextStore();
    std::lock_guard<std::mutex> lock(texts.mutex);
    std::vector<std::array<std::string, 4>> rows(texts.columns[0].size());
    for (int i = 0; i < 4; ++i)
        for (size_t row = 0; row < rows.size() && row < texts.columns[i].size(); ++row)
            rows[row][static_cast<size_t>(i)] = texts.columns[i][row]->GetString();
    return rows;
}

void MissionNode::DrawRankedRivalTable() const {
    Game* game = Game::Get();
    if (!m_RankedRivals || !game) return;
    // Only the corners of these two rectangles are used, as the ends of the line above the
    // headers.
    const ScreenRect from = MakeScreenRect(2, 0.314f, 0.587f, 0.0f, 0.0f);
    const ScreenRect to = MakeScreenRect(2, 1.294f, 0.587f, 0.0f, 0.0f);
    game->SetPackedColor(255, 255, 255, 255);
    DrawLineOnWindow(*game, from.x, from.y, to.x, to.y, 1.0f, false, nullptr);
    UpNextTextStore& texts = UpNextStore();
    // Held while drawing, so PrepareUpNext waits instead of freeing a text in use.
    std::lock_guard<std::mutex> lock(texts.mutex);
    for (int i = 0; i < 4; ++i) texts.headers[i].Draw(kUpNextColumnX[i], 0.597f, 1.0f);
    texts.title.Draw(0.314f, 0.556f, 1.0f);
    for (int i = 0; i < 4; ++i) {
        const auto& column = texts.columns[i];
        // Rows are 0.03 apart from 0.627 down, so the third is drawn at 0.687.
        for (size_t row = 0; row < column.size(); ++row)
            column[row]->Draw(kUpNextColumnX[i], 0.627f + 0.03f * static_cast<float>(row), 1.0f);
    }
}
