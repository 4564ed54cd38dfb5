#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// The loadout slots; the words of items.json and the progress file are
// ItemSlotName's. An item of ItemSlot_None has no row in the loadout panel.
enum ItemSlot : int32_t {
    ItemSlot_Passive = 0,
    ItemSlot_Active = 1,
    ItemSlot_Defense = 2,
    ItemSlot_Speed = 3,
    ItemSlot_None = 4,
};

// The effect kinds an item level can carry, in the order of their names in
// items.json; Augment_Unknown stands for a name that is none of them.
enum AugmentType : int32_t {
    Augment_MoreHealth = 0,
    Augment_MoreHealthRegeneration = 1,
    Augment_MoreBoostChargeRegeneration = 2,
    Augment_IncreasedTopSpeed = 3,
    Augment_IncreasedAcceleration = 4,
    Augment_IncreasedBoostAcceleration = 5,
    Augment_IncreasedHyperDuration = 6,
    Augment_IncreasedBoostTopSpeed = 7,
    Augment_ReducedMissDamage = 8,
    Augment_ReducedMissSpeedLoss = 9,
    Augment_MoreShield = 10,
    Augment_MoreBoostCharges = 11,
    Augment_MissingNotesDoesntResetBoostChargeProgress = 12,
    Augment_LessBoostChargeProgressMax = 13,
    Augment_ReducedTurnSlow = 14,
    Augment_ReducedTurnSlowWhileSteering = 15,
    Augment_IncreasedBoostPowerOnFullBoost = 16,
    Augment_LeechedBoostPower = 17,
    Augment_LeechedHealth = 18,
    Augment_LeechedSpeed = 19,
    Augment_Armor = 20,
    Augment_MoreSpeedFromButtons = 21,
    Augment_MissEvasionCooldown = 22,
    Augment_IncreasedDrafting = 23,
    Augment_BatteringRam = 24,
    Augment_SuperBoost = 25,
    Augment_SpawnCoins = 26,
    Augment_Unknown = 27,
};

// One effect of an item level: its AugmentType and its amount, whose unit
// depends on the kind.
struct ItemAugment {
    int32_t kind = Augment_Unknown;
    float value = 0.0f;

    // The text the item card and the narration show for the effect; empty for
    // an unknown kind.
    std::string Describe() const;
};

// An item of a campaign's catalogue: its prices, its upgrade levels, each a
// list of effects, and the player's purchase state. The campaign owns it; both
// players share its state.
class LoadoutItem {
public:
    // The effects of a level, or null for a level the item does not have.
    const std::vector<ItemAugment>* Level(int32_t level) const {
        if (level < 0 || static_cast<size_t>(level) >= m_Levels.size()) return nullptr;
        return &m_Levels[static_cast<size_t>(level)];
    }

    // Appends a level per array of "augments"; effects of unknown kinds are dropped.
    void ReadAugmentLevels(const nlohmann::json& augments);
    // The price of the next step: the purchase, then the upgrades to levels 2..4
    // (0 past the last).
    int32_t NextPrice() const;
    // Upgradeable, and the next level is within the current campaign's rig class.
    bool CanUpgrade() const;
    // The spoken description for player 0 or 1: title, whether that player's rig
    // has it equipped, its level and up to three effects of the current level.
    std::string Describe(int player) const;

    bool m_Upgradeable = true;
    // The purchase price, then the upgrades from level 1 to 2, 2 to 3 and 3 to 4.
    int32_t m_Prices[4] = {};
    // How many prices the file gave (four at most are kept).
    int32_t m_PriceCount = 0;
    // The key of unlocks, missions and the progress file.
    std::string m_Name;
    // "title" of items.json: the name players read.
    std::string m_Title;
    int32_t m_Slot = ItemSlot_None;
    uint8_t m_LeaderboardID = 255;
    // Locked items are not offered in the loadout panel.
    bool m_Locked = true;
    // When clear, unlocking the item also buys it.
    bool m_NeedsPurchase = true;
    std::vector<std::vector<ItemAugment>> m_Levels;
    bool m_Purchased = false;
    // Counted from 0.
    int32_t m_Level = 0;
    bool m_RankedRivalsCanUse = true;
    // The part of the rivals' 0..1 difficulty scale whose ranked rivals may carry it.
    float m_RivalDifficultyLowerBound = 0.0f;
    float m_RivalDifficultyUpperBound = 1.0f;
    // Unlocked and not yet highlighted in the loadout panel: its marks pulse.
    bool m_NewMarker = false;
};
