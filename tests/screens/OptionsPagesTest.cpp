// The options pages reached from the options screen: each announces itself and
// Escape, the pad's Back or B lead back to the options screen on its own row.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "screens/AccessibilityScreen.h"
#include "screens/ButtonMappingScreen.h"
#include "screens/MouseScreen.h"
#include "screens/ScreensTestSupport.h"
#include "screens/SettingsScreen.h"

namespace {

// Opens each options page in the front-end fixture, compares the last text asked of the narrator,
// then leaves by one of three inputs and checks the row handed to the settings screen. Each page
// is visited three times, once per way out.
class OptionsPagesTest : public ::testing::Test, public FrontEndFixture {};

}  // namespace

TEST_F(OptionsPagesTest, EachPageAnnouncesAndGoesBackToItsRow) {
    struct Case {
        const char* name;
        // A factory, since GoToScreen takes ownership of the page and each of the three visits
        // needs a new one.
        std::function<std::unique_ptr<Screen>()> make;
        std::string spoken;
        // Not simply the constructor's argument: ButtonMappingScreen built with 3 returns to row
        // 3, but AccessibilityScreen built with 0 expects -1.
        int row;
    };
    const Case cases[] = {
        {"AccessibilityScreen", [] { return std::make_unique<AccessibilityScreen>(0); }, "Accessibility Options, vertical menu with 29 items, selected NARRATION checkbox, checked, Provide spoken audio to describe the user interface, press enter to toggle", -1},
        {"ButtonMappingScreen", [] { return std::make_unique<ButtonMappingScreen>(1); }, "keyboard settings, vertical menu with 34 items, selected USE DEFAULTS button, press enter to activate", 1},
        {"ButtonMappingScreen", [] { return std::make_unique<ButtonMappingScreen>(3); }, "controller settings, vertical menu with 32 items, selected USE DEFAULTS button, press enter to activate", 3},
        {"MouseScreen", [] { return std::make_unique<MouseScreen>(); }, "arcade-style controller settings, vertical menu with 22 items, selected ENABLE MOUSE AXIS INPUT checkbox, not checked, Enable support for controllers that use mouse axes., press enter to toggle", 4},
    };
    game->m_Narration = 1;
    for (const Case& c : cases) {
        for (int way = 0; way < 3; ++way) {
            SCOPED_TRACE(std::string(c.name) + " way " + std::to_string(way));
            // Drops what the previous visit queued, so the text compared below belongs to this
            // page.
            ui.narrator.requests.clear();
            game->GoToScreen(c.make());
            ASSERT_EQ(Current(), c.name);
            ASSERT_FALSE(ui.narrator.requests.empty());
            EXPECT_EQ(ui.narrator.requests.back().text, c.spoken);
            // A frame without input comes first, to show that the page doesn't close by itself and
            // that the input below is what leaves it.
            Frame();
            EXPECT_EQ(Current(), c.name) << "nothing pressed, nothing happens";
            if (way == 0) Press(sf::Keyboard::Escape);
            if (way == 1) Pad(0);
            if (way == 2) Pad(3);
            // Must stop the test on a mismatch, as the next line reads the current screen as a
            // SettingsScreen.
            ASSERT_EQ(Current(), "SettingsScreen");
            EXPECT_EQ(ScreenAs<SettingsScreen>().m_ReturnItem, c.row);
        }
    }
}
