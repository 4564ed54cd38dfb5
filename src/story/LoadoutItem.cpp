/*
 * Holds what an item does with its own data: reading its levels, pricing and allowing upgrades,
 * and putting itself into words. Levels count from 0 in the data and from 1 in the text.
 * ItemAugment::Describe words one effect, and LoadoutItem::Describe joins title, equipped state,
 * level and effects into one string. The rig class caps the levels, both for upgrades and in the
 * text.
 */
#include "story/LoadoutItem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "campaign/Campaign.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"
#include "story/ItemCatalogue.h"

namespace {

// Toward zero, held to the int range: a file may give any float.
int32_t TruncatedAmount(float v) {
    // Tested first because NaN fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(v)) return 0;
    // The largest int becomes 2147483648 as a float, one past the range. The comparison must
    // therefore include equality, or that value would reach the cast.
    if (v >= static_cast<float>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (v <= static_cast<float>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// The current campaign's rig class; before one is chosen, the highest unlocked.
int32_t CurrentRigClass() {
    Game* game = Game::Get();
    const int32_t* inUse = game ? game->CurrentRigTier() : nullptr;
    if (inUse && *inUse >= 1 && *inUse <= 4) return *inUse;
    const Campaign* campaign = game ? RelaxedLoad(game->m_CurrentCampaign) : nullptr;
    return campaign ? std::clamp(campaign->HighestUnlockedRigClass(), 1, 4) : 1;
}

// Writes a value, then its text; the products are taken in floats first, so
// 0.15 reads as 15.
template <typename T>
std::string ValueText(T value, const char* words) {
    std::ostringstream out;
    // The stream's default of six significant digits drops float noise and trailing zeros, where
    // std::to_string would write 15.000000.
    out << value << words;
    return out.str();
}

std::string PercentText(float v, const char* words) { return ValueText(v * 100.0f, words); }

// A kind whose sign picks one of two texts: the magnitude goes first.
std::string SignedPercent(float v, bool positive, const char* positiveWords, const char* negativeWords) {
    // The words carry the sign, so the number loses it: -0.1 reads "10% reduced Top Speed".
    return positive ? PercentText(v, positiveWords) : PercentText(std::fabs(v), negativeWords);
}

}  // namespace

// Fractions such as 0.15 are shown as percentages, rates and cooldowns as they stand, and health,
// shield and charges as whole numbers cut toward zero, so 25.9 reads "+25 Health".
std::string ItemAugment::Describe() const {
    const float v = value;
    switch (kind) {
        case Augment_MoreHealth: return "+" + std::to_string(TruncatedAmount(v)) + " Health";
        case Augment_MoreHealthRegeneration: return ValueText(v, " Health regenerated per second");
        case Augment_MoreBoostChargeRegeneration: return ValueText(v, " Boost Charge regenerated per second");
        case Augment_IncreasedTopSpeed:
            return SignedPercent(v, v >= 0.0f, "% increased Top Speed", "% reduced Top Speed");
        case Augment_IncreasedAcceleration:
            return SignedPercent(v, v >= 0.0f, "% increased Acceleration", "% reduced Acceleration");
        case Augment_IncreasedBoostAcceleration: return PercentText(v, "% increased SPEED BOOST Acceleration");
        case Augment_IncreasedHyperDuration: return PercentText(v, "% increased HYPER DRIFT duration");
        case Augment_IncreasedBoostTopSpeed: return PercentText(v, "% increased Boost Top Speed");
        case Augment_ReducedMissDamage: return PercentText(v, "% reduced Damage from missing Notes");
        case Augment_ReducedMissSpeedLoss: return PercentText(v, "% reduced Speed Lost from missing Notes");
        case Augment_MoreShield: return "+" + std::to_string(TruncatedAmount(v)) + " Damage Shield";
        case Augment_MoreBoostCharges: return "+" + std::to_string(TruncatedAmount(v)) + " Boost Charges";
        case Augment_MissingNotesDoesntResetBoostChargeProgress:
            return "Boost Charge charging is not interrupted by missing notes";
        case Augment_LessBoostChargeProgressMax:
            // Zero takes the second text here and in the two turning kinds, while speed and
            // acceleration count it as an increase.
            return SignedPercent(v, v > 0.0f, "% fewer notes required to charge Boost Charges",
                                 "% more notes required to charge Boost Charges");
        case Augment_ReducedTurnSlow:
            return SignedPercent(v, v > 0.0f, "% reduced speed loss from turning",
                                 "% increased speed loss from turning");
        case Augment_ReducedTurnSlowWhileSteering:
            return SignedPercent(v, v > 0.0f, "% reduced speed loss from turning while boosting",
                                 "% increased speed loss from turning while boosting");
        case Augment_IncreasedBoostPowerOnFullBoost:
            return PercentText(v, "% increased boost power when meter is full");
        case Augment_LeechedBoostPower: return ValueText(v, "/sec boost power leeched from nearby rivals");
        case Augment_LeechedHealth: return ValueText(v, "/sec health leeched from nearby rivals");
        case Augment_LeechedSpeed: return ValueText(v, "/sec speed % leeched from nearby rivals");
        case Augment_Armor: return PercentText(v, "% reduced penalty for missing notes");
        case Augment_MoreSpeedFromButtons: return PercentText(v, "% more speed from notes");
        case Augment_MissEvasionCooldown: return "Evade missing a note. " + ValueText(v, " second cooldown");
        case Augment_IncreasedDrafting: return PercentText(v, "% increased effect of drafting");
        case Augment_BatteringRam: return "Cannot be blocked by rivals";
        case Augment_SuperBoost: return "Spend all boost power on an instant speed boost";
        case Augment_SpawnCoins: return "Spawn coins worth " + ValueText(v, " credits");
        default: return "";
    }
}

// Appends one level for each array in the file, and the position in m_Levels is the level number.
// An entry that is not an array gives no level, so later ones move down: [[a], 5, [b]] puts b at
// level 1.
void LoadoutItem::ReadAugmentLevels(const nlohmann::json& augments) {
    if (!augments.is_array()) {
        if (!augments.is_null()) Logger::Get() << "item " << m_Name << ": \"augments\" is not an array, left out\n";
        return;
    }
    for (const nlohmann::json& entry : augments) {
        if (!entry.is_array()) {
            Logger::Get() << "item " << m_Name << ": an \"augments\" entry that is not an array, left out\n";
            continue;
        }
        // Added before its effects are read, so an entry with only unknown effects still takes its
        // place as an empty level.
        std::vector<ItemAugment>& level = m_Levels.emplace_back();
        for (const nlohmann::json& object : entry) {
            const ItemAugment augment = ParseItemAugment(object);
            if (augment.kind != Augment_Unknown) level.push_back(augment);
        }
    }
}

// Slot 0 is the purchase and slot n the step to level n: a purchased item at level 0 costs
// m_Prices[1], at level 2 m_Prices[3]. Beyond that there is no price and the result is 0, so the
// index never passes 3.
int32_t LoadoutItem::NextPrice() const {
    if (!m_Purchased) return m_Prices[0];
    return m_Level >= 0 && m_Level <= 2 ? m_Prices[m_Level + 1] : 0;
}

// Levels count from 0, so class 3 allows an upgrade from level 1 (2 < 3) but not from level 2 (3 <
// 3). The sum is taken in 64 bits so that it cannot overflow.
bool LoadoutItem::CanUpgrade() const { return m_Upgradeable && int64_t{m_Level} + 1 < CurrentRigClass(); }

std::string LoadoutItem::Describe(int player) const {
    std::string text = m_Title + ". ";
    const Game* game = Game::Get();
    // Player and slot are checked before they index the cars and their equipped items;
    // ItemSlot_None has no entry there.
    if (game && (player == 0 || player == 1) && m_Slot >= 0 && m_Slot < ItemSlot_None &&
        game->m_PlayerCars[player].m_EquippedItems[m_Slot] == this)
        text += "equipped. ";
    if (m_Purchased) {
        // The cap is the smaller of rig class and level count: level 1 with class 3 and two levels
        // reads "level 2 out of 2".
        const int64_t levels = static_cast<int64_t>(m_Levels.size());
        text += "level " + std::to_string(int64_t{m_Level} + 1) + " out of " +
                std::to_string(std::min<int64_t>(CurrentRigClass(), levels)) + ". ";
    }
    if (const std::vector<ItemAugment>* level = Level(m_Level)) {
        // Three effects at most, the same number the item's card shows.
        const size_t shown = std::min<size_t>(level->size(), 3);
        for (size_t i = 0; i < shown; ++i) text += (*level)[i].Describe() + ". ";
    }
    return text;
}
