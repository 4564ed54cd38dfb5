// Ranked missions: the ladder of rivals, the rivals' set-up from it or from the
// mission's rating, and the player's rank moved by the stake and the settlement.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "campaign/Progress.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "race/Car.h"
#include "race/RivalStatPoints.h"
#include "story/LoadoutItem.h"

namespace {

// A rank moved by a delta: summed in 64 bits, held to the int range.
int32_t MovedRank(int32_t rank, int64_t delta, int64_t floor) {
    // The caller picks the floor: 0 when a place is scored, the int minimum when the stake moves.
    // Rank 5 with delta -20 and floor 0 gives 0.
    const int64_t moved = std::max(int64_t{rank} + delta, floor);
    return static_cast<int32_t>(std::min<int64_t>(moved, std::numeric_limits<int32_t>::max()));
}

// Must not exceed the number of names, as ladder place i takes name i, and must be above 1, as the
// climb divides by one less.
constexpr int kLadderSize = 100;

}  // namespace

// The ladder uses the names in this order from the front, so moving or inserting one renames every
// rival after it.
const std::vector<std::string>& RankedRivalNames() {
    static const std::vector<std::string> kNames = {
        "VoidSkipper",   "nullpilot",     "K4rbonFrost",  "Driftwire",    "SableOrbit",   "hexlane",
        "QuillRunner",   "Static_Monk",   "ZeroPulse",    "Ferrowick",    "glintshard",   "Mothvane",
        "RuneSlider",    "xXCinderXx",    "Palewave",     "Tetherfox",    "NeonHalyard",  "brassquake",
        "Orbweaver9",    "Lumenrift",     "Scarabyte",    "Wavecrest_K",  "Halcyonix",    "gravelghost",
        "Sprocketeer",   "Vantablip",     "EchoMantle",   "CobaltKite",   "murkglider",   "Petrichord",
        "Flintlocke",    "Quasarelle",    "Redshifter",   "tidebreaker",  "Umbralis",     "Kestrelix",
        "Junoflare",     "Hollowbeam",    "Pyrrhic_Sun",  "Mistral404",   "ozoneweaver",  "Graviton_Jay",
        "Skylarkov",     "Ironpetal",     "Chromadrift",  "Bitrotten",    "Solstrand",    "Vexalot",
        "Marrowlight",   "Tundrafax",     "Obsidianne",   "Pulsewidth",   "CinderMoth",   "Rimeskate",
        "Arcflash_V",    "Thistlebolt",   "Nebulynx",     "Gantrytop",    "Wispwright",   "Duneskimmer",
        "Glowmarrow",    "Zephyrcode",    "Cryptkeel",    "Basalt_Ray",   "Fathomline",   "Ivorytorque",
        "Moonsprocket",  "Rustbloom",     "Shardwalker",  "Ventrilox",    "Borealith",    "Quantaloop",
        "Sleetrunner",   "Ashgrove_K",    "Harmonyx",     "Embervault",   "Torquewyrm",   "Velvetjolt",
        "Prismatik",     "Lodestarr",     "Cyanoquill",   "Gildedhex",    "Slipstreamer", "Aetherfin",
        "Monolitho",     "Riftcaller",    "Saltmarsh_9",  "Ionblossom",   "Hazeflicker",  "Keystrokes",
        "Auroch_Pulse",  "Zincmantis",    "Vortellan",    "Crestfall",    "Nimbuscore",   "Ravelight",
        "Spindrift",     "Ochrewing",     "Tesselate",    "Apexmarten",   "Frostline_Q",  "Glimmerhook",
        "Pallasite",     "Wyrmgate",      "Quillbeam",    "Sunderlamp",   "Braidrunner",  "Cometwhisk",
        "Driftmoss",     "Halogenic",     "Juniperdash",  "Kilnfire",     "Lattice_Nox",  "Mercurine",
        "Nodewalker",    "Opaline_Rex",   "Pewterjack",   "Quartzling",   "Rivetstorm",   "Stellaphon"};
    return kNames;
}

// Scores one race place for the player's rank or a ladder rating. Returns the table's delta even
// when the floor cut the real change: rank 5 in sixth place becomes 0 and -20 is returned. A place
// outside 1..6 scores 0.
int ApplyRankDeltaForPlace(int place, int32_t& rank) {
    static constexpr int kDeltas[6] = {20, 10, 5, -5, -10, -20};
    const int delta = place >= 1 && place <= 6 ? kDeltas[place - 1] : 0;
    rank = MovedRank(rank, delta, 0);
    return delta;
}

// Builds the ladder from weakest to strongest: accuracy, class and points follow from the place,
// while the split of the points and the item are drawn. All entries share one generator, so an
// added or dropped draw changes every later entry, and so does an item that changes whether or how
// often one is drawn.
void MissionNode::GenerateRankedRivals() {
    m_RankedEntries.resize(kLadderSize);
    // Seed 0 and the raw output modulo k: the same ladder on every run.
    std::mt19937 draw(0);
    const std::vector<std::string>& names = RankedRivalNames();
    // These pointers are borrowed from the campaign's items and end up in the entries, so the
    // ladder must not outlive them. Without a game or campaign the list stays empty and no entry
    // is given an item.
    std::vector<LoadoutItem*> usable;
    if (const Game* game = Game::Get(); game && game->m_CurrentCampaign)
        for (const auto& item : game->m_CurrentCampaign->m_Items)
            if (item && item->m_RankedRivalsCanUse && item->m_Slot == ItemSlot_Passive) usable.push_back(item.get());
    std::vector<LoadoutItem*> candidates;
    for (int i = 0; i < kLadderSize; ++i) {
        RankedEntry& entry = m_RankedEntries[static_cast<size_t>(i)];
        // Dividing by one less than the size lets t run from exactly 0 to exactly 1. The square
        // root makes strength climb fast at the bottom and slowly at the top: place 25 already has
        // d of about 0.5.
        const float t = static_cast<float>(i) / static_cast<float>(kLadderSize - 1);
        const float d = std::sqrt(t);
        entry.accuracy = 0.6f + 0.39999998f * d;
        entry.rating = 100 + 10 * i;
        entry.name = names[static_cast<size_t>(i)];
        const int e = static_cast<int>(std::ceil(4.0f * d));
        // Place 0 has e = 0 and is lifted to class 1. Place 25 has 4d of about 2.01, so e and its
        // class are 3, its cap is 4 and it has 6 points to spend.
        entry.rigClass = std::clamp(e, 1, 4);
        const int cap = entry.rigClass + 1;
        int points = static_cast<int>(std::ceil(10.0f * d));
        if (int k = std::min(cap, points); k > 0) {
            // The standard fixes the numbers mt19937 gives but not how uniform_int_distribution
            // maps them, so the modulo keeps the ladder equal across standard libraries. k + 1
            // lets the full k be drawn.
            const int acceleration = static_cast<int>(draw() % static_cast<uint32_t>(k + 1));
            entry.stats[3] = static_cast<float>(acceleration);
            points -= acceleration;
        }
        // k is worked out again because the first draw may have used up the points; with none left
        // no number is drawn. Of 6 points under a cap of 4, a first draw of 3 leaves at most 3
        // here.
        if (int k = std::min(cap, points); k > 0) {
            const int grip = static_cast<int>(draw() % static_cast<uint32_t>(k + 1));
            entry.stats[1] = static_cast<float>(grip);
            points -= grip;
        }
        // The rest goes here whole, so the three stats add up to the entry's points.
        entry.stats[2] = static_cast<float>(points);
        candidates.clear();
        for (LoadoutItem* item : usable)
            if (item->m_RivalDifficultyLowerBound <= d && d <= item->m_RivalDifficultyUpperBound) candidates.push_back(item);
        // An empty list would make the modulo divide by zero.
        if (!candidates.empty()) {
            entry.passiveItem = candidates[draw() % static_cast<uint32_t>(candidates.size())];
            // One below e: place 25 gets level 2, and the max keeps place 0 from getting -1.
            entry.itemLevel = std::max(e - 1, 0);
        }
    }
}

// Finds a car's ladder entry through the index the stake gave it. The pointer and the index hold
// only while the ladder is neither resized nor sorted again, which PrepareUpNext does at the next
// start.
const RankedEntry* MissionNode::RankedEntryOf(const Car& rig) const {
    // The pace car and the extra racer come after the chosen rivals and get no
    // entry from the stake: they race as ordinary rivals.
    if (!m_RankedRivals || rig.m_RankedIndex < 0 || rig.m_RankedIndex >= static_cast<int>(m_RankedEntries.size()))
        return nullptr;
    return &m_RankedEntries[static_cast<size_t>(rig.m_RankedIndex)];
}

void MissionNode::ApplyToRival(Car& rig) {
    const int tier = CurrentMissionTier();
    const RankedEntry* entry = RankedEntryOf(rig);
    rig.m_AIDifficulty = entry ? entry->accuracy : GetRivalAccuracy(tier);
    // Requirements prepare the rig last, so the accuracy set above does not overwrite what they
    // set.
    for (const auto& requirement : RequirementsFor(tier)) requirement->PrepareRig(rig);
}

// Returns stat points and class, but also writes the rival's items into the rig. A ladder entry
// decides everything by itself; `playerRating` and `rigClass` count only for ordinary rivals.
RigSetup MissionNode::GetRivalSetup(Car& rig, float playerRating, float rigClass) const {
    RigSetup setup;
    if (const RankedEntry* entry = RankedEntryOf(rig)) {
        rig.m_EquippedItems[0] = entry->passiveItem;
        rig.m_EquippedItemLevels[0] = entry->itemLevel;
        rig.m_AIDifficulty = entry->accuracy;
        std::copy(std::begin(entry->stats), std::end(entry->stats), setup.points);
        setup.rigClass = static_cast<float>(entry->rigClass);
        return setup;
    }
    GetDebugChannel() << "\t mission difficulty " << m_DifficultyRating << "\n";
    const int tier = CurrentMissionTier();
    float r = m_DifficultyRating;
    // Rivals close half the gap to a stronger player: a mission rated 10 against a player rated 16
    // gives 13. A weaker player never lowers the rating.
    if ((tier >= 2 || m_UsePlayersRigStats) && playerRating > r) r += (playerRating - r) * 0.5f;
    const std::array<float, 4> points = RivalStatPointsForTrack(r);
    std::copy(points.begin(), points.end(), setup.points);
    setup.rigClass = rigClass;
    // Clears every slot first, so a car used in an earlier race keeps none of its old items.
    std::fill(std::begin(rig.m_EquippedItems), std::end(rig.m_EquippedItems), nullptr);
    const Game* game = Game::Get();
    const Campaign* campaign = game ? game->m_CurrentCampaign : nullptr;
    LoadoutItem* item = campaign && !m_RivalPassiveItem.empty() ? campaign->FindItemByName(m_RivalPassiveItem) : nullptr;
    if (item) {
        rig.m_EquippedItems[0] = item;
        // The levels are stored for tiers 1 to 3 at indices 0 to 2; at another tier the item has
        // level 0.
        rig.m_EquippedItemLevels[0] = tier >= 1 && tier <= 3 ? m_RivalPassiveItemLevel[tier - 1] : 0;
    } else if (!m_RivalPassiveItem.empty() && !m_RivalItemLogged) {
        // The set-up works on one car at a time, so the flag keeps a bad name to one log line per
        // mission instead of one per rival.
        m_RivalItemLogged = true;
        Logger::Get() << "mission " << m_Name << ": rivalPassiveItem \"" << m_RivalPassiveItem
                      << "\" names no item of the campaign: the rivals race without one\n";
    }
    return setup;
}

// Takes the stake of 10 ahead of the result and ties the computer cars to their ladder entries. It
// needs the indices PrepareUpNext drew, and must come before ApplyToRival and GetRivalSetup, which
// look the entries up.
void MissionNode::OnRankedRaceLost() {
    if (!m_RankedRivals) return;
    const int tier = CurrentMissionTier();
    if (tier < 0 || tier > 3) {
        Logger::Get() << "ranked mission " << m_Name << ": tier " << tier << " has no rank, no stake taken\n";
        return;
    }
    // No floor: the settlement gives the 10 back.
    m_Ranks[tier] = MovedRank(m_Ranks[tier], -10, std::numeric_limits<int32_t>::min());
    Game* game = Game::Get();
    if (!game) return;
    // Cars and drawn rivals are paired by position. The shorter list sets the count, so cars
    // beyond the drawn rivals are not given an index here.
    const size_t n = std::min(game->m_ComputerCars.size(), m_RankedIndices.size());
    for (size_t i = 0; i < n; ++i)
        if (Car* car = game->m_ComputerCars[i]) car->m_RankedIndex = m_RankedIndices[i];
}

// Settles the race: returns the stake, scores the player's place, moves the ladder ratings and
// saves. With rank 200 the stake left 190; second place gives 200 and then 210.
void MissionNode::OnRankedRaceWon(bool failed) {
    // A failed race settles too: only a wrecked first player keeps the stake lost.
    (void)failed;
    Game* game = Game::Get();
    if (!m_RankedRivals || !game) return;
    const Car& player = game->m_PlayerRigs[0];
    if (player.m_Wrecked) {
        Logger::Get() << "ranked mission " << m_Name << ": the player was wrecked, the stake is lost\n";
        return;
    }
    const int tier = CurrentMissionTier();
    if (tier < 0 || tier > 3) {
        Logger::Get() << "ranked mission " << m_Name << ": tier " << tier << " has no rank, nothing settled\n";
        return;
    }
    m_Ranks[tier] = MovedRank(m_Ranks[tier], 10, std::numeric_limits<int32_t>::min());
    // Taken after the stake is back, so only the place counts as a gain. Measured from 190, a
    // fourth place ending at 195 would look like a rise.
    const int32_t before = m_Ranks[tier];
    m_RatingChange = ApplyRankDeltaForPlace(player.m_FinalPlace, m_Ranks[tier]);
    // One message: each value streamed into the channel would be a message of its own.
    GetScreenChannel() << (m_RatingChange > 0 ? "+" : "") + std::to_string(m_RatingChange);
    // A gain at tier 2 sets tiers 0 and 1 to the new rank as well; a loss leaves them alone.
    if (m_Ranks[tier] > before)
        for (int t = 0; t < tier; ++t) m_Ranks[t] = m_Ranks[tier];
    const int64_t end = game->m_SongEndSample;
    // Cars without an entry are skipped. The new ratings may leave the ladder out of order, and it
    // must not be sorted here because the cars' indices still point into it.
    for (const Car* car : game->m_ComputerCars)
        if (car && RankedEntryOf(*car))
            ApplyRankDeltaForPlace(car->GetRacePosition(end), m_RankedEntries[static_cast<size_t>(car->m_RankedIndex)].rating);
    SaveProgress(false);
}

// Orders table rows from the highest value down, with row -1 standing for the player. Equal values
// compare false both ways, as std::sort requires, and a row outside the ladder goes last.
bool MissionNode::CompareRankedRows(int a, int b) const {
    const int tier = CurrentMissionTier();
    auto value = [&](int row) -> int64_t {
        if (row == -1) return tier >= 0 && tier <= 3 ? m_Ranks[tier] : 0;
        if (row < 0 || row >= static_cast<int>(m_RankedEntries.size())) return std::numeric_limits<int64_t>::min();
        return m_RankedEntries[static_cast<size_t>(row)].rating;
    };
    return value(a) > value(b);
}
