/*
 * Turns the items.json of each pack into the item lists of the campaigns. LoadItems walks the
 * campaigns and their pack folders, ReadItemsFile parses one pack, ReadItem builds one item, and
 * DeriveVariation then appends altered copies. All packs of a campaign append to the same list, so
 * a later pack's variations also see the items of earlier packs. Bad input is logged and skipped
 * at the smallest unit possible: a field, an item, a variation or a file. The two word tables tie
 * the file's words to enum values by position and also serve the public parse functions.
 */
#include "story/ItemCatalogue.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "campaign/Campaign.h"
#include "campaign/CampaignStartup.h"
#include "core/Game.h"
#include "core/JsonHelpers.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"

using json = nlohmann::json;

namespace {

// The index of a word is its Augment_ value, so order matters: "MoreHealthRegeneration" at index 1
// must be kind 1. A kind added to the enum needs its word here at the same place; with too few
// words the array ends in null pointers, which ParseItemAugment would compare with a string.
constexpr const char* kAugmentNames[Augment_Unknown] = {
    "MoreHealth",
    "MoreHealthRegeneration",
    "MoreBoostChargeRegeneration",
    "IncreasedTopSpeed",
    "IncreasedAcceleration",
    "IncreasedBoostAcceleration",
    "IncreasedHyperDuration",
    "IncreasedBoostTopSpeed",
    "ReducedMissDamage",
    "ReducedMissSpeedLoss",
    "MoreShield",
    "MoreBoostCharges",
    "MissingNotesDoesntResetBoostChargeProgress",
    "LessBoostChargeProgressMax",
    "ReducedTurnSlow",
    "ReducedTurnSlowWhileSteering",
    "IncreasedBoostPowerOnFullBoost",
    "LeechedBoostPower",
    "LeechedHealth",
    "LeechedSpeed",
    "Armor",
    "MoreSpeedFromButtons",
    "MissEvasionCooldown",
    "IncreasedDrafting",
    "BatteringRam",
    "SuperBoost",
    "SpawnCoins",
};

// Indexed by ItemSlot value in both directions, by ParseItemSlot and ItemSlotName, so the order
// must follow the enum.
constexpr const char* kSlotNames[ItemSlot_None] = {"passive", "active", "defense", "speed"};
// Taken from the array itself, so the limit in ReadPrices follows a change of its size.
constexpr size_t kPriceSlots = std::extent_v<decltype(LoadoutItem::m_Prices)>;

// Returns a reference in every case, so lookups need no null checks: a non-object or a missing key
// gives one shared JSON null that lives as long as the program. Otherwise the reference points
// into the object and is valid only while that object lives.
const json& ItemMember(const json& object, const char* key) {
    static const json none;
    if (!object.is_object()) return none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

// A key that is there with a type the reader cannot use: logged, left at its default.
void NoteWrongType(const std::string& pack, const json& element, const char* key, bool usable) {
    // A missing key and an explicit null both come back as null here, so neither is logged.
    if (usable || ItemMember(element, key).is_null()) return;
    Logger::Get() << "items.json of " << pack << ": \"" << key << "\" of an item is not "
                  << (std::string(key) == "price" ? "an array" : "a string") << ", left at its default\n";
}

// A number, or a boolean as 0 or 1; otherwise the default.
float BoundOr(const json& element, const char* key, float fallback) {
    const json& value = ItemMember(element, key);
    if (value.is_boolean()) return value.get<bool>() ? 1.0f : 0.0f;
    return JsonGetFloatOr(element, key, fallback);
}

// Adds in 64 bits and then clamps, because a signed 32-bit overflow would be undefined: 2147483000
// + 1000 gives 2147483647.
int32_t AddPrices(int32_t a, int32_t b) {
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Fills the price array from the front and records how many entries the file gave. Slots past that
// count keep the defaults of LoadoutItem.
void ReadPrices(LoadoutItem& item, const json& element, const std::string& pack) {
    const json& prices = ItemMember(element, "price");
    NoteWrongType(pack, element, "price", prices.is_array());
    if (!prices.is_array()) return;
    if (prices.size() > kPriceSlots)
        Logger::Get() << "items.json of " << pack << ": item " << item.m_Name << " has " << prices.size()
                      << " prices, the first " << kPriceSlots << " kept\n";
    // This minimum is what keeps the loop below inside m_Prices; the log line above only reports
    // the surplus.
    const size_t count = std::min(prices.size(), kPriceSlots);
    item.m_PriceCount = static_cast<int32_t>(count);
    // An entry that is not a number becomes 0 instead of being skipped, so later prices keep their
    // level: ["x", 500] gives 0 and 500.
    for (size_t i = 0; i < count; ++i) item.m_Prices[i] = prices[i].is_number() ? JsonNumberToInt(prices[i]) : 0;
}

// Builds the item on its own and hands it over only when complete, so a JSON exception on the way
// leaves nothing half read in the campaign's list. Most fields pass their current value as the
// fallback, which keeps the defaults in LoadoutItem.
std::unique_ptr<LoadoutItem> ReadItem(const json& element, const std::string& pack) {
    auto item = std::make_unique<LoadoutItem>();
    LoadoutItem& it = *item;
    const std::optional<std::string> name = JsonGetOptionalString(element, "name");
    const std::optional<std::string> title = JsonGetOptionalString(element, "title");
    NoteWrongType(pack, element, "name", name.has_value());
    NoteWrongType(pack, element, "title", title.has_value());
    // Set before the prices and levels are read, because their log messages name the item.
    it.m_Name = name.value_or("");
    it.m_Title = title.value_or("");
    ReadPrices(it, element, pack);
    it.m_LeaderboardID = static_cast<uint8_t>(JsonGetIntOr(element, "leaderboardID", it.m_LeaderboardID));
    it.m_Slot = ParseItemSlot(JsonGetOptionalString(element, "slot").value_or(""));
    it.ReadAugmentLevels(ItemMember(element, "augments"));
    if (it.m_Levels.empty()) {
        // Purchases, upgrades and descriptions read the current level.
        Logger::Get() << "items.json of " << pack << ": item " << it.m_Name
                      << " has no levels, given one empty level\n";
        // With this, level 0 exists in each item that ReadItem returns.
        it.m_Levels.emplace_back();
    }
    it.m_NeedsPurchase = JsonGetBoolOr(element, "needsPurchase", it.m_NeedsPurchase);
    it.m_Upgradeable = JsonGetBoolOr(element, "upgradeable", it.m_Upgradeable);
    it.m_RankedRivalsCanUse = JsonGetBoolOr(element, "RankedRivalsCanUse", it.m_RankedRivalsCanUse);
    it.m_RivalDifficultyLowerBound = BoundOr(element, "rivalDifficultyLowerBound", it.m_RivalDifficultyLowerBound);
    it.m_RivalDifficultyUpperBound = BoundOr(element, "rivalDifficultyUpperBound", it.m_RivalDifficultyUpperBound);
    return item;
}

// Copies of the first `count` items with one more effect on every level, for
// each item the variation's slots allow whose levels hold one effect at most.
void DeriveVariation(Campaign& campaign, const json& variation, size_t count) {
    // All JSON is read before the loop starts, so a JSON exception cannot leave only some of the
    // copies in the list.
    const ItemAugment augment = ParseItemAugment(variation);
    const std::string prefix = JsonGetOptionalString(variation, "prefix").value_or("");
    const std::string postfix = JsonGetOptionalString(variation, "postfix").value_or("");
    const int32_t price = JsonGetIntOr(variation, "price", 0);
    // The file may give one word or an array of words. An empty list allows every slot, while an
    // unknown word adds ItemSlot_None and so matches only items with that slot.
    std::vector<ItemSlot> slots;
    const json& slotValue = ItemMember(variation, "slot");
    if (slotValue.is_string()) slots.push_back(ParseItemSlot(slotValue.get<std::string>()));
    if (slotValue.is_array())
        for (const json& word : slotValue)
            if (word.is_string()) slots.push_back(ParseItemSlot(word.get<std::string>()));
    for (size_t i = 0; i < count; ++i) {
        // The reference outlives the push_back below: when the list grows it moves its pointers,
        // not the items they point to.
        const LoadoutItem& original = *campaign.m_Items[i];
        if (!slots.empty() && std::find(slots.begin(), slots.end(), original.m_Slot) == slots.end()) continue;
        // One level with two effects is enough to rule the item out. The extra effect therefore
        // brings a level to two at most, within the three that cards and descriptions show.
        if (std::any_of(original.m_Levels.begin(), original.m_Levels.end(),
                        [](const std::vector<ItemAugment>& level) { return level.size() >= 2; }))
            continue;
        auto copy = std::make_unique<LoadoutItem>(original);
        if (!prefix.empty()) {
            // The title gets a space between the parts and the name does not: prefix "Big" turns
            // title "Red Horn" into "Big Red Horn" and name "RedHorn" into "BigRedHorn".
            copy->m_Title = prefix + " " + copy->m_Title;
            copy->m_Name = prefix + copy->m_Name;
        }
        if (!postfix.empty()) {
            copy->m_Title = copy->m_Title + " " + postfix;
            copy->m_Name = copy->m_Name + postfix;
        }
        for (std::vector<ItemAugment>& level : copy->m_Levels) level.push_back(augment);
        // The surcharge goes on each price slot, also those past m_PriceCount: prices 500 and 800
        // with a surcharge of 200 become 700 and 1000.
        for (int32_t& p : copy->m_Prices) p = AddPrices(p, price);
        campaign.m_Items.push_back(std::move(copy));
    }
}

// One pack's items.json into the campaign's list.
void ReadItemsFile(Campaign& campaign, const std::string& pack) {
    Logger& log = Logger::Get();
    std::string text;
    if (!ReadPackFile(pack, "items.json", text)) {
        log << "failed to load items.json of " << pack << ": not found or unreadable\n";
        return;
    }
    json root;
    if (!ParsePackJson(text, "items.json", pack, root)) return;
    // A root that is not an object has no "items" member either, so it ends in the same message.
    // The return below also skips the pack's variations.
    const json& items = ItemMember(root, "items");
    if (!items.is_array()) {
        GetScreenChannel() << "items isnt array\n";
        log << "items.json of " << pack << ": \"items\" is not an array, file left out\n";
        return;
    }
    for (const json& element : items) {
        if (!element.is_object()) {
            log << "items.json of " << pack << ": an item that is not an object, left out\n";
            continue;
        }
        // Caught per element, so one bad item costs only itself and the rest of the pack still
        // loads.
        try {
            campaign.m_Items.push_back(ReadItem(element, pack));
        } catch (const json::exception& e) {
            log << "items.json of " << pack << ": an item left out: " << e.what() << "\n";
        }
    }
    // Fixed before the first variation runs, so variations do not build on each other's copies.
    // With 10 items and two variations each one works on the same 10, for 30 items at most.
    const size_t count = campaign.m_Items.size();
    const json& variations = ItemMember(root, "variations");
    if (!variations.is_array()) return;
    for (const json& variation : variations) {
        if (!variation.is_object()) {
            log << "items.json of " << pack << ": a variation that is not an object, left out\n";
            continue;
        }
        try {
            DeriveVariation(campaign, variation, count);
        } catch (const json::exception& e) {
            log << "items.json of " << pack << ": a variation left out: " << e.what() << "\n";
        }
    }
}

}  // namespace

ItemSlot ParseItemSlot(const std::string& word) {
    for (int32_t slot = 0; slot < ItemSlot_None; ++slot)
        if (word == kSlotNames[slot]) return static_cast<ItemSlot>(slot);
    return ItemSlot_None;
}

// Takes a plain integer, so the range is checked before it is used as an index.
std::string ItemSlotName(int32_t slot) {
    return slot >= 0 && slot < ItemSlot_None ? kSlotNames[slot] : "";
}

ItemAugment ParseItemAugment(const json& object) {
    ItemAugment augment;
    const std::string name = JsonGetOptionalString(object, "name").value_or("");
    const auto found = std::find_if(std::begin(kAugmentNames), std::end(kAugmentNames),
                                    [&name](const char* kind) { return name == kind; });
    // When no word matches, the search ends at the array's end, and that distance is the array's
    // size, Augment_Unknown. No separate case is needed.
    augment.kind = static_cast<int32_t>(found - std::begin(kAugmentNames));
    augment.value = JsonGetFloatOr(object, "value", 0.0f);
    return augment;
}

// Clears each list before reading, so a second call does not double the items. The old items go
// with it, so raw pointers to them, such as those ItemDisplay cards keep, must not be used
// afterwards.
void LoadItems() {
    Game* game = Game::Get();
    if (!game) return;
    for (const auto& campaign : game->m_Campaigns) {
        campaign->m_Items.clear();
        // A pack without a readable items.json leaves the later packs' items in.
        for (const std::string& pack : campaign->m_PackFolders) ReadItemsFile(*campaign, pack);
    }
}
