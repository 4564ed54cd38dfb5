#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "story/LoadoutItem.h"

// The campaigns' item catalogues and the words and records of items.json.

// Rebuilds every campaign's item list from the items.json of each pack that
// named the campaign, in the order the packs were found. Start-up loading only.
void LoadItems();
// The slot of a word of items.json ("passive", "active", "defense", "speed",
// exact case); ItemSlot_None for any other.
ItemSlot ParseItemSlot(const std::string& word);
// The word of a slot; empty for ItemSlot_None and anything else.
std::string ItemSlotName(int32_t slot);
// One effect object: "name" (Augment_Unknown unless it is a kind's name) and
// "value" (0 unless a number).
ItemAugment ParseItemAugment(const nlohmann::json& object);
