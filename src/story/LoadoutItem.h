#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One effect of an item level: a kind of items.json's augment list and its amount.
struct ItemAugment {
    int32_t kind = -1;
    float value = 0.0f;
};

// An item a rig can carry: its upgrade levels, each a list of effects, and for
// the player's own items whether it is bought and at which level.
class LoadoutItem {
public:
    // The effects of a level, or null for a level the item does not have.
    const std::vector<ItemAugment>* Level(int32_t level) const {
        if (level < 0 || static_cast<size_t>(level) >= m_Levels.size()) return nullptr;
        return &m_Levels[static_cast<size_t>(level)];
    }

    std::string m_Name;
    // "title" of items.json: the name players read.
    std::string m_Title;
    std::vector<std::vector<ItemAugment>> m_Levels;
    bool m_Purchased = false;
    int32_t m_Level = 0;
};
