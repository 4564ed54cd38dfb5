/*
 * Writes content packs into a temporary folder, runs the campaign scan and the item load over
 * them, and compares the resulting items, log text and screen messages with what each items.json
 * should give. The order matters: the asset folder and the pack names must be in the Game before
 * DigUpCampaigns, and that must run before LoadItems, because items are stored in the campaigns it
 * finds. The state all of this shares is the Game held by a ScopedGame. The last tests need no
 * files: they parse single effects from JSON and build an item by hand to check its spoken text,
 * prices and upgrade limit.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <tuple>
#include <optional>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/CampaignStartup.h"
#include "core/CoreTestSupport.h"
#include "story/ItemCatalogue.h"
#include "story/LoadoutItem.h"
#include "support/LogCapture.h"
#include "support/PackFixture.h"
#include "support/TestSupport.h"

using nlohmann::json;

namespace {

// A game whose asset folder is a fresh folder; packs name their campaign in
// their missions.json and may carry an items.json.
class ItemCatalogueTest : public ::testing::Test {
protected:
    // m_AssetFolder carries its own trailing slash, which the temporary folder's path lacks.
    void SetUp() override { m_Game->m_AssetFolder = m_Dir.Str() + "/"; }

    // Packs are found in the order of their product names.
    void AddPack(const std::string& product, const std::string& folder, const std::string& campaign,
                 const std::optional<std::string>& items) {
        // Each pack gets a missions.json, since that is what ties it to a campaign; std::nullopt
        // means the pack has no items.json at all, which differs from a broken one.
        testsupport::PackFiles files = {{"Songs/missions.json", json{{"campaign", campaign}}.dump()}};
        if (items) files.emplace_back("Songs/items.json", *items);
        // A failed ASSERT leaves only this helper, not the calling test, so the pack is then not
        // registered and later checks fail as well.
        ASSERT_TRUE(testsupport::WritePack(m_Dir.Path() / "DLC", folder, files));
        m_Game->m_DlcFolderByName[product] = folder;
    }
    // Campaigns come first, since LoadItems fills the lists of those already found.
    void Load() {
        DigUpCampaigns();
        LoadItems();
    }
    // An unknown campaign gives an empty list, the same as a campaign without items, so expect at
    // least one name when the campaign itself matters.
    std::vector<std::string> Names(const std::string& campaign) {
        std::vector<std::string> names;
        if (const Campaign* c = m_Game->FindCampaignByName(campaign))
            for (const auto& item : c->m_Items) names.push_back(item->m_Name);
        return names;
    }

    testsupport::TempDir m_Dir;
    ScopedGame m_Game;
};

// An item of one level holding one effect.
json Item(const char* name, const char* slot) {
    // "augments" is an array of levels and each level an array of effects, hence the two nested
    // arrays. They are spelled out because bare braces leave the JSON library to choose between
    // array and object.
    const json health = json::object({{"name", "MoreHealth"}, {"value", 5}});
    return json::object({{"name", name}, {"slot", slot}, {"augments", json::array({json::array({health})})}});
}

// Both keys are written even when there are no variations; the array is then empty.
std::string ItemsFile(const std::vector<json>& items, const std::vector<json>& variations = {}) {
    return json::object({{"items", items}, {"variations", variations}}).dump();
}

using Items = std::vector<std::unique_ptr<LoadoutItem>>;

// Reads all four price places whatever m_PriceCount says, so a test also sees the places past the
// count.
std::vector<int32_t> Prices(const LoadoutItem& item) { return {item.m_Prices, item.m_Prices + 4}; }

}  // namespace

// One pack's items.json per case: what the list holds, what was logged and
// whether the player was told.
TEST(ItemsFile, OneFileCases) {
    // "logged" is searched for as part of the log, so other lines may surround it, while "shown"
    // is the one screen message expected, or null when there must be none.
    struct Case {
        const char* name;
        const char* text;
        std::function<void(const Items&)> check;
        const char* logged = "";
        const char* shown = nullptr;
    };
    const std::vector<Case> cases = {
        {"keys and their defaults",
         R"({"items": [{"name": "plain", "augments": [[{"name": "MoreHealth", "value": 5}]]},
                       {"name": "full", "title": "Full", "price": [10, 20, 30, 40], "leaderboardID": 300,
                        "slot": "defense", "needsPurchase": false, "upgradeable": false, "RankedRivalsCanUse": false,
                        "rivalDifficultyLowerBound": true, "rivalDifficultyUpperBound": 0.5}]})",
         [](const Items& items) {
             // The size is asserted before any indexing; a failure leaves the lambda instead of
             // reading past the end.
             ASSERT_EQ(items.size(), 2u);
             const LoadoutItem& plain = *items[0];
             EXPECT_EQ(plain.m_Slot, ItemSlot_None);
             EXPECT_EQ(plain.m_PriceCount, 0);
             EXPECT_EQ(plain.m_LeaderboardID, 255);
             EXPECT_TRUE(plain.m_Locked && plain.m_NeedsPurchase && plain.m_Upgradeable && plain.m_RankedRivalsCanUse);
             EXPECT_FALSE(plain.m_Purchased || plain.m_NewMarker);
             EXPECT_EQ(plain.m_RivalDifficultyLowerBound, 0.0f);
             EXPECT_EQ(plain.m_RivalDifficultyUpperBound, 1.0f);
             ASSERT_EQ(plain.m_Levels.size(), 1u);
             ASSERT_EQ(plain.m_Levels[0].size(), 1u);
             EXPECT_EQ(plain.m_Levels[0][0].kind, Augment_MoreHealth);
             EXPECT_EQ(plain.m_Levels[0][0].value, 5.0f);
             const LoadoutItem& full = *items[1];
             EXPECT_EQ(full.m_Title, "Full");
             EXPECT_EQ(full.m_Slot, ItemSlot_Defense);
             // The ID is held in one byte, so 300 becomes 300 - 256 = 44.
             EXPECT_EQ(full.m_LeaderboardID, 300 % 256);
             EXPECT_FALSE(full.m_NeedsPurchase || full.m_Upgradeable || full.m_RankedRivalsCanUse);
             // The file gives true for this number, and true reads as 1.
             EXPECT_EQ(full.m_RivalDifficultyLowerBound, 1.0f);
             EXPECT_EQ(full.m_RivalDifficultyUpperBound, 0.5f);
             EXPECT_EQ(full.m_PriceCount, 4);
             EXPECT_EQ(Prices(full), (std::vector<int32_t>{10, 20, 30, 40}));
             ASSERT_EQ(full.m_Levels.size(), 1u);  // given one though it has none
             EXPECT_TRUE(full.m_Levels[0].empty());
         },
         "item full has no levels, given one empty level"},
        {"a price of two numbers", R"({"items": [{"name": "two", "price": [15, 25], "augments": [[], [], []]}]})",
         [](const Items& items) {
             ASSERT_EQ(items.size(), 1u);
             LoadoutItem& item = *items[0];
             EXPECT_EQ(item.m_PriceCount, 2);
             // The first price buys the item; once it is owned, the price for the next level is
             // the one at m_Level + 1. So 15, then 25 at level 0, then nothing at index 2, which
             // gives 0 although a third level exists.
             EXPECT_EQ(item.NextPrice(), 15);
             item.m_Purchased = true;
             EXPECT_EQ(item.NextPrice(), 25);
             item.m_Level = 1;  // from level 2 to 3
             EXPECT_EQ(item.NextPrice(), 0);
         }},
        {"a fraction, a string among the prices, and more than four",
         R"({"items": [{"name": "a", "price": [99.9]}, {"name": "b", "price": [1, "x", 3, 4, 5, 6]}]})",
         [](const Items& items) {
             ASSERT_EQ(items.size(), 2u);
             // Prices are cut, not rounded: 99.9 gives 99.
             EXPECT_EQ(items[0]->NextPrice(), 99);
             EXPECT_EQ(items[1]->m_PriceCount, 4);
             // The string keeps its place as 0, so 3 and 4 stay third and fourth; 5 and 6 fall off
             // the end.
             EXPECT_EQ(Prices(*items[1]), (std::vector<int32_t>{1, 0, 3, 4}));
         },
         "item b has 6 prices, the first 4 kept"},
        {"slot words are exact",
         R"({"items": [{"slot": "speed"}, {"slot": "Speed"}, {"slot": "passive"}, {"slot": "active"}, {"slot": 3}]})",
         [](const Items& items) {
             // Only the lower-case word matches; "Speed" and the number 3 both end as no slot, and
             // the item itself is still kept.
             std::vector<int32_t> slots;
             for (const auto& item : items) slots.push_back(item->m_Slot);
             EXPECT_EQ(slots, (std::vector<int32_t>{ItemSlot_Speed, ItemSlot_None, ItemSlot_Passive, ItemSlot_Active,
                                                    ItemSlot_None}));
         }},
        {"levels: unknown kinds dropped, entries that are no arrays left out",
         R"({"items": [{"name": "u", "augments": [[{"name": "Teleport", "value": 3}]]},
                       {"name": "l", "augments": [[{"name": "MoreHealth", "value": 5}], 7,
                                                  [{"name": "Armor", "value": 0.5}, 4]]}]})",
         [](const Items& items) {
             ASSERT_EQ(items.size(), 2u);
             ASSERT_EQ(items[0]->m_Levels.size(), 1u);
             // Dropping the unknown effect leaves its level in place, so the item's level count
             // does not change.
             EXPECT_TRUE(items[0]->m_Levels[0].empty());
             // The 7 takes no level, so the third entry of the file becomes level index 1. The
             // stray 4 inside that entry is dropped too.
             ASSERT_EQ(items[1]->m_Levels.size(), 2u);
             ASSERT_EQ(items[1]->m_Levels[1].size(), 1u);
             EXPECT_EQ(items[1]->m_Levels[1][0].kind, Augment_Armor);
             EXPECT_EQ(items[1]->m_Levels[1][0].value, 0.5f);
         },
         "item l: an \"augments\" entry that is not an array, left out"},
        {"elements that are no objects",
         R"({"items": [1, {"name": "kept"}, "x"], "variations": [3, {"name": "Armor", "postfix": "+"}]})",
         [](const Items& items) {
             // One real item plus one copy from the one real variation; the numbers and the string
             // in both arrays add nothing.
             ASSERT_EQ(items.size(), 2u);
             EXPECT_EQ(items[1]->m_Name, "kept+");
         },
         "an item that is not an object, left out"},
        {"variation slots pick their items",
         R"({"items": [{"name": "s", "title": "S", "slot": "speed", "augments": [[{"name": "MoreHealth", "value": 1}]]},
                       {"name": "d", "slot": "defense"}, {"name": "p", "slot": "passive"},
                       {"name": "two", "slot": "speed",
                        "augments": [[], [{"name": "MoreHealth", "value": 1}, {"name": "MoreShield", "value": 2}]]}],
             "variations": [{"name": "Armor", "value": 0.1, "prefix": "Hard", "slot": ["speed", 5, "passive"]},
                            {"name": "LeechedHealth", "value": 2, "postfix": "II"}]})",
         [](const Items& items) {
             // Originals come first, then the copies of each variation in file order. "Hard" takes
             // speed and passive items and ignores the 5 in its slot list; the second variation
             // names no slot and takes all kinds. "two" is passed over because one of its levels
             // holds two effects. "Hardp" holds just one, yet there is no "HardpII": a file's
             // variations do not work on copies made by that same file.
             std::vector<std::string> names;
             for (const auto& item : items) names.push_back(item->m_Name);
             EXPECT_EQ(names, (std::vector<std::string>{"s", "d", "p", "two", "Hards", "Hardp", "sII", "dII", "pII"}));
             ASSERT_EQ(items.size(), 9u);
             // Titles are joined with a space, names without one: "Hard S" but "Hards".
             EXPECT_EQ(items[4]->m_Title, "Hard S");
             EXPECT_EQ(items[4]->m_Slot, ItemSlot_Speed);
             ASSERT_EQ(items[4]->m_Levels.size(), 1u);
             // The item's own effect stays first and the variation's is added after it.
             ASSERT_EQ(items[4]->m_Levels[0].size(), 2u);
             EXPECT_EQ(items[4]->m_Levels[0][1].kind, Augment_Armor);
             EXPECT_EQ(items[4]->m_Levels[0][1].value, 0.1f);
         }},
        {"prefix and postfix, an unknown kind and a price on four prices",
         R"({"items": [{"name": "base", "title": "Base", "price": [1, 2, 3, 4], "augments": [[], []]}],
             "variations": [{"name": "Nothing", "prefix": "Pre", "postfix": "Post", "price": 100}]})",
         [](const Items& items) {
             ASSERT_EQ(items.size(), 2u);
             const LoadoutItem& copy = *items[1];
             EXPECT_EQ(copy.m_Title, "Pre Base Post");
             // Names are the keys used by FindItemByName, so the joined form has to stay exact.
             EXPECT_EQ(copy.m_Name, "PrebasePost");
             // The variation's price is added to each of the four prices, 1 + 100 up to 4 + 100.
             EXPECT_EQ(Prices(copy), (std::vector<int32_t>{101, 102, 103, 104}));
             EXPECT_EQ(copy.m_PriceCount, 4);
             ASSERT_EQ(copy.m_Levels.size(), 2u);
             // A variation of unknown kind is still added to each level, unlike an unknown effect
             // in an item's own list, but it has no text to show.
             for (const auto& level : copy.m_Levels) {
                 ASSERT_EQ(level.size(), 1u);
                 EXPECT_EQ(level[0].kind, Augment_Unknown);
                 EXPECT_EQ(level[0].Describe(), "");
             }
             // The copy has prices of its own; the base item must not change with it.
             EXPECT_EQ(Prices(*items[0]), (std::vector<int32_t>{1, 2, 3, 4}));
         }},
        {"\"items\" that is not an array", R"({"items": {"name": "x"}})",
         [](const Items& items) { EXPECT_TRUE(items.empty()); }, "\"items\" is not an array, file left out",
         "items isnt array\n"},
        {"not JSON", R"({"items": [)", [](const Items& items) { EXPECT_TRUE(items.empty()); },
         "failed to load items.json of Pack.zip: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Game and folder for each case, so no campaign or item carries over to the next.
        ScopedGame game;
        testsupport::TempDir dir;
        game->m_AssetFolder = dir.Str() + "/";
        const testsupport::PackFiles files = {{"Songs/missions.json", R"({"campaign": "Shop"})"},
                                              {"Songs/items.json", c.text}};
        ASSERT_TRUE(testsupport::WritePack(dir.Path() / "DLC", "Pack.zip", files));
        game->m_DlcFolderByName["Pack"] = "Pack.zip";
        // Capture begins before the campaign scan, so lines logged by the scan are in the text
        // too.
        testsupport::LogCapture log;
        DigUpCampaigns();
        // Clears messages left by the scan, so the comparison below sees those of LoadItems alone.
        TakeScreenMessages(*game);
        LoadItems();
        const std::string text = log.Text();
        EXPECT_NE(text.find(c.logged), std::string::npos) << text;
        // The whole list is compared, so an extra message fails the case as much as a lacking one.
        EXPECT_EQ(TakeScreenMessages(*game), c.shown ? std::vector<std::string>{c.shown} : std::vector<std::string>{});
        Campaign* shop = game->FindCampaignByName("Shop");
        // The checks read through this pointer, so the case must stop here if the campaign was not
        // found.
        ASSERT_TRUE(shop);
        c.check(shop->m_Items);
    }
}

// Every pack that named the campaign adds its items in the order found; a pack
// without a readable file leaves the others in, and a later file's variations
// see the earlier files' items.
TEST_F(ItemCatalogueTest, PacksOfACampaign) {
    Load();  // "Default" alone, from no pack: no items
    EXPECT_TRUE(m_Game->m_Campaigns.front()->m_Items.empty());

    // This file lies in the asset folder's own Songs, outside any pack. "base" appears in neither
    // list below, so it is not a source of items.
    testsupport::WriteFile(m_Dir.Path() / "Songs" / "items.json", ItemsFile({Item("base", "speed")}));
    // The product names A to E set the order. The folder names would sort differently, with Broken
    // and Folder ahead of Zipped.zip, so reading by folder would put f1 before z1.
    AddPack("A", "NoItems", "Story", std::nullopt);
    // z1 starts with one effect and z2 with an empty level. After "+" the copies hold two and one,
    // which decides whether pack D can vary them again.
    AddPack("B", "Zipped.zip", "Story",
            ItemsFile({Item("z1", "speed"), json::object({{"name", "z2"}, {"augments", json::array({json::array()})}})},
                      {json::object({{"name", "MoreShield"}, {"value", 1}, {"postfix", "+"}})}));
    // A file that does not parse, placed between two good ones, to show that the packs after it
    // are still read.
    AddPack("C", "Broken", "Story", "{");
    AddPack("D", "Folder", "Story",
            ItemsFile({Item("f1", "defense")}, {json::object({{"name", "Armor"}, {"prefix", "x"}})}));
    // A pack may also add to "Default", the campaign that exists without any pack.
    AddPack("E", "Other", "Default", ItemsFile({Item("o", "active")}));
    testsupport::LogCapture log;
    Load();
    LoadItems();  // rebuilt, not appended

    // The later file varies the earlier file's copies too, but not "z1+": it
    // holds two effects a level.
    EXPECT_EQ(Names("Story"),
              (std::vector<std::string>{"z1", "z2", "z1+", "z2+", "f1", "xz1", "xz2", "xz2+", "xf1"}));
    EXPECT_EQ(Names("Default"), std::vector<std::string>{"o"});
    const std::string text = log.Text();
    // Having no items.json is logged as a failure to load, but the campaign still gets the items
    // of its other packs.
    EXPECT_NE(text.find("failed to load items.json of NoItems: not found or unreadable\n"), std::string::npos);
    // The match stops at the colon, because what follows depends on the kind of failure.
    EXPECT_NE(text.find("failed to load items.json of Broken: "), std::string::npos);
    const LoadoutItem* twice = m_Game->FindCampaignByName("Story")->FindItemByName("xz2+");
    ASSERT_TRUE(twice);
    ASSERT_EQ(twice->m_Levels.size(), 1u);
    // Effects stand in the order they were added: the shield from pack B's variation, then the
    // armour from pack D's.
    ASSERT_EQ(twice->m_Levels[0].size(), 2u);
    EXPECT_EQ(twice->m_Levels[0][0].kind, Augment_MoreShield);
    EXPECT_EQ(twice->m_Levels[0][1].kind, Augment_Armor);
}

// Every kind's name read from a file, and its text.
TEST(ItemAugmentText, EachKindByName) {
    // Rows must follow the order of the kinds, with rows of one kind side by side. Whole-number
    // texts cut toward zero (5.9 gives 5, -2.7 gives -2), and the sign picks between "increased"
    // and "reduced". For LessBoostChargeProgressMax, 0 already takes the "more" wording.
    const std::vector<std::tuple<const char*, double, const char*>> cases = {
        {"MoreHealth", 5.9, "+5 Health"},
        {"MoreHealthRegeneration", 0.5, "0.5 Health regenerated per second"},
        {"MoreBoostChargeRegeneration", 2, "2 Boost Charge regenerated per second"},
        {"IncreasedTopSpeed", 0.15, "15% increased Top Speed"},
        {"IncreasedTopSpeed", -0.1, "10% reduced Top Speed"},
        {"IncreasedAcceleration", 0.3, "30% increased Acceleration"},
        {"IncreasedAcceleration", -0.05, "5% reduced Acceleration"},
        {"IncreasedBoostAcceleration", 0.25, "25% increased SPEED BOOST Acceleration"},
        {"IncreasedHyperDuration", 0.5, "50% increased HYPER DRIFT duration"},
        {"IncreasedBoostTopSpeed", 0.125, "12.5% increased Boost Top Speed"},
        {"ReducedMissDamage", 0.2, "20% reduced Damage from missing Notes"},
        {"ReducedMissSpeedLoss", 0.35, "35% reduced Speed Lost from missing Notes"},
        {"MoreShield", -2.7, "+-2 Damage Shield"},
        {"MoreBoostCharges", 1, "+1 Boost Charges"},
        {"MissingNotesDoesntResetBoostChargeProgress", 1, "Boost Charge charging is not interrupted by missing notes"},
        {"LessBoostChargeProgressMax", 0.1, "10% fewer notes required to charge Boost Charges"},
        {"LessBoostChargeProgressMax", 0, "0% more notes required to charge Boost Charges"},
        {"ReducedTurnSlow", 0.4, "40% reduced speed loss from turning"},
        {"ReducedTurnSlow", -0.25, "25% increased speed loss from turning"},
        {"ReducedTurnSlowWhileSteering", 0.6, "60% reduced speed loss from turning while boosting"},
        {"ReducedTurnSlowWhileSteering", -0.75, "75% increased speed loss from turning while boosting"},
        {"IncreasedBoostPowerOnFullBoost", 1, "100% increased boost power when meter is full"},
        {"LeechedBoostPower", 1.5, "1.5/sec boost power leeched from nearby rivals"},
        {"LeechedHealth", 3, "3/sec health leeched from nearby rivals"},
        {"LeechedSpeed", 0.25, "0.25/sec speed % leeched from nearby rivals"},
        {"Armor", 0.1, "10% reduced penalty for missing notes"},
        {"MoreSpeedFromButtons", 0.07, "7% more speed from notes"},
        {"MissEvasionCooldown", 12, "Evade missing a note. 12 second cooldown"},
        {"IncreasedDrafting", 0.45, "45% increased effect of drafting"},
        {"BatteringRam", 1, "Cannot be blocked by rivals"},
        {"SuperBoost", 1, "Spend all boost power on an instant speed boost"},
        {"SpawnCoins", 2.5, "Spawn coins worth 2.5 credits"},
        {"moreHealth", 5, ""},
    };
    // Counts along with the table: it moves on by one when a row's kind differs, and the row must
    // then match. A kind left out or out of order therefore fails at its row.
    int kind = 0;
    for (const auto& [name, value, text] : cases) {
        const ItemAugment augment = ParseItemAugment({{"name", name}, {"value", value}});
        EXPECT_EQ(augment.Describe(), text) << name << " " << value;
        // The table runs in kind order; the last name is none of them.
        if (augment.kind != kind) ++kind;
        EXPECT_EQ(augment.kind, kind) << name;
        // The value is kept even when the name is unknown: "moreHealth" still holds 5.
        EXPECT_EQ(augment.value, static_cast<float>(value)) << name;
    }
    // Ending on Augment_Unknown proves the table reached every kind before it.
    EXPECT_EQ(kind, Augment_Unknown);
    // Wrong types do not raise here: a number as name gives the unknown kind, and the string "5"
    // is not converted but gives 0.
    const ItemAugment bad = ParseItemAugment({{"name", 3}, {"value", "5"}});
    EXPECT_EQ(bad.kind, Augment_Unknown);
    EXPECT_EQ(bad.value, 0.0f);
    // Each slot's name must parse back to the same slot, ItemSlot_None included.
    for (int32_t slot = ItemSlot_Passive; slot <= ItemSlot_None; ++slot)
        EXPECT_EQ(ParseItemSlot(ItemSlotName(slot)), slot);
    EXPECT_EQ(ItemSlotName(ItemSlot_None), "");
    // A number outside the slots is answered like ItemSlot_None instead of indexing a table.
    EXPECT_EQ(ItemSlotName(-1), "");
}

// The spoken description, the upgrade cap and the prices follow the player's
// rig, the campaign's rig class and the item's state.
TEST(LoadoutItemState, DescriptionUpgradeAndPrice) {
    ScopedGame game;
    Campaign& campaign = *game->m_CurrentCampaign;
    // The rig class limits how many levels count: with class 2 the item's three levels are spoken
    // as "out of 2".
    campaign.m_RigClass = 2;
    // The campaign owns the item; the reference stays good because the item lives on the heap
    // behind its unique_ptr.
    LoadoutItem& item = *campaign.m_Items.emplace_back(std::make_unique<LoadoutItem>());
    item.m_Title = "Plating";
    item.m_Slot = ItemSlot_Defense;
    item.m_Levels = {{{Augment_MoreHealth, 5.0f}}, {}, {}};
    item.m_Prices[0] = 40;
    item.m_Prices[1] = 60;
    item.m_Purchased = true;
    // Only player 0 has the item equipped, so Describe(0) says "equipped" and Describe(1) does
    // not. The rig holds a plain pointer and the campaign must outlive that use.
    game->m_PlayerCars[0].m_EquippedItems[ItemSlot_Defense] = &item;
    EXPECT_EQ(item.Describe(0), "Plating. equipped. level 1 out of 2. +5 Health. ");
    EXPECT_EQ(item.Describe(1), "Plating. level 1 out of 2. +5 Health. ");
    // Owned at level 0, so the next price is the second one.
    EXPECT_EQ(item.NextPrice(), 60);
    EXPECT_TRUE(item.CanUpgrade());

    item.m_Level = 1;  // the class's last level
    EXPECT_FALSE(item.CanUpgrade());
    // m_Level counts from 0 and speech from 1. The second level is empty, so no effect follows.
    EXPECT_EQ(item.Describe(0), "Plating. equipped. level 2 out of 2. ");
    campaign.m_RigClass = -1;  // none chosen yet: the highest unlocked counts
    // Class 4 would allow four levels, but the item has three, so the smaller number is spoken and
    // one upgrade remains.
    campaign.m_RigClassUnlocked = 4;
    EXPECT_TRUE(item.CanUpgrade());
    EXPECT_EQ(item.Describe(1), "Plating. level 2 out of 3. ");
    // The item's own flag wins even though a level is still left.
    item.m_Upgradeable = false;
    EXPECT_FALSE(item.CanUpgrade());

    // An item not yet bought is described without its level, and its price is the first one again.
    item.m_Purchased = false;
    item.m_Level = 0;
    // Four effects, of which three are spoken: SuperBoost, the last, has a text of its own but
    // does not appear in the description.
    item.m_Levels[0] = {
        {Augment_MoreHealth, 1}, {Augment_MoreShield, 2}, {Augment_Armor, 0.5f}, {Augment_SuperBoost, 1}};
    EXPECT_EQ(item.Describe(1), "Plating. +1 Health. +2 Damage Shield. 50% reduced penalty for missing notes. ");
    EXPECT_EQ(item.NextPrice(), 40);
}
