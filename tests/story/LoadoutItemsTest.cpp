// Equipment rows over a fixture catalogue: stepping through a slot's items,
// equipping, buying and upgrading with their questions, sounds, saves and
// words; the item card and the item list.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>

#include "story/ItemDisplay.h"
#include "story/ItemListUI.h"
#include "story/LoadoutTestSupport.h"
#include "support/LogCapture.h"

namespace {

// Each test starts from the same small catalogue with the panels open: alpha (three levels) and
// beta (one level) can be picked in the passive slot, while shield sits in another slot and locked
// is not unlocked. The first equipment row therefore has three entries: no item, alpha and beta.
// Tests drive that row directly or through key presses and clicks, then compare the sounds, the
// narrator's words, the credits and the saved progress.
class LoadoutItemsTest : public ::testing::Test, public LoadoutFixture {
protected:
    void SetUp() override {
        // The pointer is kept while more items are added, so AddItem has to return references that
        // later additions do not move.
        a = &AddItem(Default(), "alpha", ItemSlot_Passive, 3);
        AddItem(Default(), "shield", ItemSlot_Defense, 1);
        AddItem(Default(), "locked", ItemSlot_Passive, 1, true);
        b = &AddItem(Default(), "beta", ItemSlot_Passive, 1);
        SetUpPanels().Open();
        // Whatever opening the panels spoke or played is dropped here, so a test compares only
        // what its own steps cause.
        narrator.requests.clear();
        Sounds();
    }
    EquipmentMenuItem& Row() { return panels[0].m_EquipmentRows[0]; }
    LoadoutItem* Equipped() { return G().m_PlayerCars[0].m_EquippedItems[0]; }
    // Confirm on the highlighted entry, and the answer when a question came.
    void Confirm(bool answerYes) {
        // A question opens only when the entry asks for a purchase or an upgrade. Without one, no
        // key is pressed, since a stray Return or Escape would go to the panel itself.
        Row().Activate();
        if (!panels[0].m_AskYesNo.IsOpen()) return;
        Press(answerYes ? sf::Keyboard::Return : sf::Keyboard::Escape);
    }
    LoadoutItem* a = nullptr;
    LoadoutItem* b = nullptr;
};

}  // namespace

TEST_F(LoadoutItemsTest, CyclingRunsThroughTheSlotsUnlockedItemsWithNoItemBetweenLastAndFirst) {
    struct Step {
        bool backward;
        LoadoutItem** want;  // null: "no item"
    };
    // A variable holding null lets the loop dereference want in the same way for no item as for
    // alpha and beta.
    LoadoutItem* none = nullptr;
    // From no item, three steps forward give alpha, beta, no item, and stepping back from there
    // gives beta. Shield and locked must not turn up in either direction.
    const Step steps[] = {{false, &a}, {false, &b}, {false, &none}, {true, &b}, {true, &a}, {true, &none}, {true, &b}};
    for (const Step& step : steps) {
        Row().Cycle(step.backward);
        EXPECT_EQ(Row().Highlighted(), *step.want);
        EXPECT_EQ(Sounds(), std::vector<std::string>{"SettingAdjust"});
    }
    // The last step back leaves the unpurchased beta highlighted, so its price is spoken. The
    // words after "press " are skipped, because the button's name stands there.
    EXPECT_EQ(LastSpoken().rfind("selected The beta. +5 Health. press ", 0), 0u) << LastSpoken();
    EXPECT_NE(LastSpoken().find(" to purchase this item for 100 credits. "), std::string::npos);
}

struct Answered {
    const char* what;
    int credits;
    bool purchased;  // alpha bought before
    bool equipped;   // alpha equipped before
    bool yes;
    const char* question;  // empty: none asked
    std::vector<std::string> sounds;
    // Null means that the speech is not checked for this case, not that silence is expected.
    const char* said;
    int creditsAfter;
    // Level as an index from 0: a fresh purchase is 0, and the first upgrade makes it 1.
    int levelAfter;
    bool purchasedAfter;
};

// The price test includes equality: 100 credits buy an item for 100 and leave 0, while 99 are
// refused without a question. The upgrade to the second level costs 200, so 1000 becomes 800.
TEST_F(LoadoutItemsTest, ConfirmingBuysUpgradesOrRefusesAsTheCreditsAndTheItemSay) {
    const Answered cases[] = {
        {"purchase, YES", 1000, false, false, true, "PURCHASE FOR 100 CREDITS?", {"UnlockSound"},
         "purchased and equipped. ", 900, 0, true},
        {"exactly the price", 100, false, false, true, "PURCHASE FOR 100 CREDITS?", {"UnlockSound"},
         "purchased and equipped. ", 0, 0, true},
        {"one credit short", 99, false, false, true, "", {"Refusal"}, "not enough credits. ", 99, 0, false},
        {"NO", 1000, false, false, false, "PURCHASE FOR 100 CREDITS?", {"MenuSelection"}, nullptr, 1000, 0, false},
        {"upgrade the equipped item", 1000, true, true, true, "UPGRADE FOR 200 CREDITS?", {"UnlockSound"},
         "upgraded. ", 800, 1, true},
    };
    for (const Answered& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so everything an earlier one may have changed is set again:
        // ownership, level, equipped item, credits and highlight.
        a->m_Purchased = c.purchased;
        a->m_Level = 0;
        G().m_PlayerCars[0].m_EquippedItems[0] = c.equipped ? a : nullptr;
        Default().m_Credits = c.credits;
        Row().m_Highlighted = a;
        // With the old file gone, a progress file found afterwards must come from this case. The
        // watcher starts after the removal, so the removal is not part of its counts.
        std::filesystem::remove(folder.Path() / "saves" / "progress.json");
        FileWrites writes(folder.Path() / "saves", "progress.json");
        ASSERT_TRUE(writes.Ok());
        narrator.requests.clear();
        Row().Activate();
        const bool asked = panels[0].m_AskYesNo.IsOpen();
        EXPECT_EQ(asked, *c.question != '\0');
        if (asked) {
            EXPECT_EQ(panels[0].m_AskYesNo.m_QuestionText.GetString(), c.question);
            // Drops the sounds made up to the question, so that the comparison below sees only the
            // answer's. A refusal opens no question, and its sound is kept for that comparison.
            Sounds();
            Press(c.yes ? sf::Keyboard::Return : sf::Keyboard::Escape);
        }
        EXPECT_EQ(Sounds(), c.sounds);
        if (c.said) EXPECT_EQ(LastSpoken(), c.said);
        EXPECT_EQ(Default().m_Credits, c.creditsAfter);
        EXPECT_EQ(a->m_Level, c.levelAfter);
        EXPECT_EQ(a->m_Purchased, c.purchasedAfter);
        // A change in credits stands for a completed purchase or upgrade: 1000 to 900 expects one
        // write, while NO leaves 1000 and expects no file at all.
        const bool saved = c.creditsAfter != c.credits;
        EXPECT_EQ(Equipped() == a, c.equipped || saved);
        // Each YES that spends is in the progress file at once, written once,
        // through the atomic writer.
        EXPECT_EQ(writes.Take(), (FileWrites::Counts{saved ? 1 : 0, 0}));
        const nlohmann::json progress = SavedProgress();
        EXPECT_EQ(progress.is_object(), saved);
        if (saved) {
            EXPECT_EQ(progress["campaign-Default"]["credits"], c.creditsAfter);
            // The file stores the level index under the item's name, so a newly bought alpha is
            // saved as 0 and an upgraded one as 1.
            EXPECT_EQ(progress["campaign-Default"]["purchases"]["alpha"], c.levelAfter);
        }
    }
}

TEST_F(LoadoutItemsTest, NoItemUnequipsAndTheLastLevelOrTheClassLimitAskNothing) {
    a->m_Purchased = true;
    G().m_PlayerCars[0].m_EquippedItems[0] = a;
    testsupport::LogCapture log;
    Row().m_Highlighted = nullptr;
    Confirm(true);
    EXPECT_EQ(Equipped(), nullptr);
    EXPECT_EQ(LastSpoken(), "unequipped. ");
    EXPECT_NE(log.Text().find("LOADOUT: equip item: none\n"), std::string::npos);
    narrator.requests.clear();
    // Nothing is equipped any more, so confirming no item a second time must stay silent.
    Confirm(true);
    EXPECT_TRUE(narrator.requests.empty());
    // The equipped item at the class's last level (class 3: index 1 is level 2 of 3).
    G().m_PlayerCars[0].m_EquippedItems[0] = a;
    a->m_Level = 1;
    // Alpha has a third level, but a class value of 2 allows only two, and index 1 is already the
    // second. The row neither asks nor speaks here.
    Default().m_RigClass = 2;
    Row().m_Highlighted = a;
    Row().Activate();
    EXPECT_FALSE(panels[0].m_AskYesNo.IsOpen());
    EXPECT_TRUE(narrator.requests.empty());
    // Its last level within the class: "item already at maximum level. ".
    Default().m_RigClass = 4;
    a->m_Level = 2;
    // Beta has a single level, so index 0 is its last, although class 4 would allow more. Unlike
    // the class limit, this one is spoken.
    b->m_Purchased = true;
    b->m_Level = 0;
    Row().m_Highlighted = b;
    G().m_PlayerCars[0].m_EquippedItems[0] = b;
    Row().Activate();
    EXPECT_FALSE(panels[0].m_AskYesNo.IsOpen());
    EXPECT_EQ(LastSpoken(), "item already at maximum level. ");
}

TEST_F(LoadoutItemsTest, PlayerTwosPanelOnlyRefuses) {
    G().m_NumPlayers = 2;
    EquipmentMenuItem& row = panels[1].m_EquipmentRows[0];
    // Alpha is unpurchased and the 1000 credits would cover its price, so the refusal comes from
    // the panel being player two's and not from a lack of money.
    row.m_Highlighted = a;
    row.Activate();
    EXPECT_FALSE(panels[1].m_AskYesNo.IsOpen());
    EXPECT_EQ(Sounds(), std::vector<std::string>{"Refusal"});
    EXPECT_TRUE(narrator.requests.empty());
    EXPECT_EQ(Default().m_Credits, 1000);
}

TEST_F(LoadoutItemsTest, TheFourHintsAndTheRowsNarration) {
    struct Hint {
        const char* what;
        LoadoutItem** highlighted;
        // Both flags describe alpha, even in the rows where no item is highlighted.
        bool equipped, purchased;
        const char* hint;
    };
    LoadoutItem* none = nullptr;
    const Hint hints[] = {
        {"no item, an item equipped", &none, true, true, "press [confirmbutton] to equip nothing. "},
        {"no item, nothing equipped", &none, false, true, ""},
        {"the equipped item", &a, true, true, "press [confirmbutton] to upgrade this item to level 2 for 200 credits. "},
        {"not purchased", &a, false, false, "press [confirmbutton] to purchase this item for 100 credits. "},
        {"purchased, not equipped", &a, false, true, "press [confirmbutton] to equip this item. "},
    };
    for (const Hint& h : hints) {
        SCOPED_TRACE(h.what);
        a->m_Purchased = h.purchased;
        G().m_PlayerCars[0].m_EquippedItems[0] = h.equipped ? a : nullptr;
        Row().m_Highlighted = *h.highlighted;
        EXPECT_EQ(Row().HintText(), h.hint);
    }
    // The last hint case leaves alpha purchased, which would turn the purchase hint expected below
    // into an equip hint.
    a->m_Purchased = false;
    G().m_PlayerCars[0].m_EquippedItems[0] = nullptr;
    Row().m_Highlighted = a;
    // The count of 3 includes the no item entry beside alpha and beta; the locked item is left
    // out.
    EXPECT_EQ(Row().GetNarrationText(),
              "passive item selection. selected: The alpha. +5 Health. press [confirmbutton] to purchase this item for "
              "100 credits. press left and right to select other items. 3 entries. ");
    Row().m_Highlighted = nullptr;
    EXPECT_EQ(Row().GetNarrationText(),
              "passive item selection. nothing selected. press left and right to select other items. 3 entries. ");
}

TEST_F(LoadoutItemsTest, DotsPickTheirEntryAndTheNewMarkerEndsWhenHighlighted) {
    b->m_NewMarker = true;
    LoadoutUI& panel = panels[0];
    panel.m_StatsMenu.SetSelected(6, false);
    panel.Draw();
    const ScreenRect r = Row().GetRect();
    // Three dots: no item, alpha, beta; 0.02 wide, 0.015 apart, centred.
    const float w = 2 * 0.015f + 3 * 0.02f;
    const float left = r.x + 0.3165f - w / 2.0f;
    const float y = r.y + 0.15f + 0.018f;
    struct Pick {
        float x;
        LoadoutItem** want;
    };
    LoadoutItem* none = nullptr;
    // Measured from the left end, the dots cover 0 to 0.02, 0.035 to 0.055 and 0.07 to 0.09. The
    // offsets 0.005, 0.045 and 0.075 each fall inside a different one.
    for (const Pick& pick : {Pick{left + 0.005f, &none}, Pick{left + 0.075f, &b}, Pick{left + 0.045f, &a}}) {
        // Another entry is highlighted first, so the expectation holds only if the click really
        // changes it.
        Row().m_Highlighted = *pick.want == a ? b : a;
        Click(pick.x, y);
        EXPECT_EQ(Row().Highlighted(), *pick.want);
    }
    EXPECT_FALSE(b->m_NewMarker);
}

TEST_F(LoadoutItemsTest, AReleaseOnTheDotsRightEdgeTakesTheLastDot) {
    // Window heights of 1000 pixels and no margin: the edge falls on a pixel.
    G().m_windowWidth = 1600;
    G().m_windowHeight = 1000;
    G().m_LayoutWidth = 1600;
    // Locking beta leaves two dots, no item and alpha, which makes alpha's the last one.
    b->m_Locked = true;
    LoadoutUI& panel = panels[0];
    panel.m_StatsMenu.SetSelected(6, false);
    panel.Draw();
    const ScreenRect r = Row().GetRect();
    const float w = 0.015f + 2 * 0.02f;
    const float right = r.x + 0.3165f + w / 2.0f;
    Row().m_Highlighted = nullptr;
    // Rounding keeps the pointer on the edge pixel; a float product just below the whole number
    // would otherwise be cut to the pixel inside the dot.
    mouse.x = static_cast<int>(std::lround(right * 1000.0f));
    mouse.y = static_cast<int>((r.y + 0.16f) * 1000.0f);
    sf::Event down{}, up{};
    down.type = sf::Event::MouseButtonPressed;
    up.type = sf::Event::MouseButtonReleased;
    Frame({});
    Frame({down, up});
    EXPECT_EQ(Row().Highlighted(), a);
}

TEST_F(LoadoutItemsTest, TheCardShowsTitleStatusAndEffects) {
    ItemDisplay card;
    card.SetItem(nullptr);
    canvas.Clear();
    card.Draw(0.1f, 0.1f, true, 1.0f, false, false);
    EXPECT_EQ(card.m_TitleText.GetString(), "- NONE -");
    EXPECT_EQ(card.m_StatusText.GetString(), "");
    EXPECT_EQ(card.m_AugmentCount, 0);

    // Level index 1 of three, class 2: 2/2.
    Default().m_RigClass = 2;
    a->m_Purchased = true;
    a->m_Level = 1;
    card.SetItem(a);
    card.Draw(0.1f, 0.1f, true, 1.0f, false, false);
    EXPECT_EQ(card.m_StatusText.GetString(), "2/2");
    EXPECT_EQ(card.m_AugmentLines[0].GetString(), "+10 Health");
    // An upgrade shows at the next draw.
    a->m_Level = 2;
    card.Draw(0.1f, 0.1f, true, 1.0f, false, false);
    EXPECT_EQ(card.m_AugmentLines[0].GetString(), "+15 Health");
    // More than three effects: the first three.
    a->m_Levels[2] = {ItemAugment{Augment_MoreHealth, 1}, ItemAugment{Augment_MoreShield, 2},
                      ItemAugment{Augment_MoreBoostCharges, 3}, ItemAugment{Augment_SuperBoost, 0}};
    card.SetItem(a);
    card.Draw(0.1f, 0.1f, true, 1.0f, false, false);
    EXPECT_EQ(card.m_AugmentCount, 3);
    EXPECT_EQ(card.m_AugmentLines[2].GetString(), "+3 Boost Charges");
    // A level the item does not have: no effect lines, the status and price still there.
    a->m_Level = 7;
    canvas.Clear();
    card.Draw(0.1f, 0.1f, true, 1.0f, false, false);
    EXPECT_EQ(card.m_AugmentCount, 0);
    EXPECT_EQ(canvas.TextsOf(card.m_StatusText).size(), 1u);
    EXPECT_EQ(canvas.TextsOf(card.m_PriceText).size(), 1u);
    EXPECT_EQ(card.m_PriceText.GetString(), "PURCHASED");
    // Not purchased; keep status leaves the text.
    ItemDisplay unbought;
    unbought.SetItem(b);
    unbought.Draw(0.1f, 0.1f, false, 1.0f, false, false);
    EXPECT_EQ(unbought.m_StatusText.GetString(), "NOT PURCHASED");
}

// Pointing a card at an item (main thread) leaves its texts alone: the thread
// that draws it (the render thread) fills them at its next frame.
TEST_F(LoadoutItemsTest, TheCardFillsItsTextsOnTheThreadThatDrawsIt) {
    ItemDisplay card;
    // Joining before returning makes the texts safe to read from the test's thread.
    auto frame = [&] {
        std::thread render([&] { card.Draw(0.1f, 0.1f, true, 1.0f, false, false); });
        render.join();
    };
    card.SetItem(a);
    EXPECT_EQ(card.m_TitleText.GetString(), "");
    EXPECT_EQ(card.m_AugmentCount, 0);
    frame();
    EXPECT_EQ(card.m_TitleText.GetString(), "THE ALPHA");
    EXPECT_EQ(card.m_AugmentLines[0].GetString(), "+5 Health");
    EXPECT_EQ(card.m_PriceText.GetString(), "100 CREDITS");
    card.SetItem(nullptr);
    // The old title stays until a frame is drawn, even though the card already points at no item.
    EXPECT_EQ(card.m_TitleText.GetString(), "THE ALPHA");
    frame();
    EXPECT_EQ(card.m_TitleText.GetString(), "- NONE -");
    EXPECT_EQ(card.m_AugmentCount, 0);
    // The main thread re-points the card while frames draw it.
    std::atomic<bool> done{false};
    std::thread render([&] {
        while (!done.load()) card.Draw(0.1f, 0.1f, true, 1.0f, false, false);
    });
    // The last round has i = 499, which is odd, so the card ends up pointing at beta. No text is
    // read while the other thread is drawing.
    for (int i = 0; i < 500; ++i) card.SetItem(i % 2 ? b : a);
    done = true;
    render.join();
    // The drawing thread may have stopped before it saw the last SetItem, so one more frame is
    // needed before the title is compared.
    frame();
    EXPECT_EQ(card.m_TitleText.GetString(), "THE BETA");
}

TEST_F(LoadoutItemsTest, TheItemListStaysWithinItsCardsAndAFalseChoiceKeepsItOpen) {
    ItemListUI list;
    list.SetItems({a, b});
    list.SetRect({0.2f, 0.2f, 0.7f, 0.5f}, 2);
    SetModalFocus(&list, true);
    int chosen = 0, closed = 0;
    // Captured by reference, so setting it to true later changes what the same callback returns.
    bool answer = false;
    list.m_ChooseCallback = [&](LoadoutItem* item) {
        EXPECT_EQ(item, b);
        ++chosen;
        return answer;
    };
    list.m_CloseCallback = [&] { ++closed; };
    Press(sf::Keyboard::Up);
    EXPECT_EQ(list.m_SelectedIndex, 0);
    EXPECT_TRUE(Sounds().empty());
    Press(sf::Keyboard::Down);
    // The second Down finds the selection already on the last card, so only one CursorMove is
    // heard for the two presses.
    Press(sf::Keyboard::Down);
    EXPECT_EQ(list.m_SelectedIndex, 1);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"CursorMove"});
    Press(sf::Keyboard::Return);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(GetModalFocus(), &list);
    answer = true;
    Press(sf::Keyboard::Return);
    EXPECT_EQ(closed, 1);
    // The list is a local of this test, so the focus must not go on pointing at it after it
    // closes.
    EXPECT_NE(GetModalFocus(), &list);
}
