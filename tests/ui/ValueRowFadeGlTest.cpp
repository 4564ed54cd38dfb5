// How a disabled row draws its value: check-box, number and selection values
// fade to 0.4; key and button bindings stay readable.
#include <algorithm>
#include <memory>
#include <string>

#include "../graphics/GraphicsGlFixture.h"
#include "ui/BooleanItem.h"
#include "ui/ButtonMappingItem.h"
#include "ui/ControllerButtonMappingItem.h"
#include "ui/Menu.h"
#include "ui/SelectionItem.h"

namespace {

class ValueRowFadeGlTest : public GraphicsGlTest {
protected:
    void SetUp() override {
        GraphicsGlTest::SetUp();
        if (IsSkipped()) return;
        game().m_FontVT323.Load("Fonts/VT323-Regular.ttf", 1.0f);
        game().m_FontRobotoMonoLight.Load("Fonts/RobotoMono-Light.ttf", 1.0f);
        ASSERT_NE(game().m_FontRobotoMonoLight.Glyphs(), nullptr);
    }
    // The brightest channel of anything the row draws, on the opaque black a
    // frame starts from. The label is empty, so only the value shows.
    int BrightestOf(MenuItem& row) {
        gl().Run([&] {
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            row.DrawRow(0.05f, 0.2f);
        });
        int brightest = 0;
        for (const testsupport::Rgba& p : gl().ReadAll(0)) brightest = std::max({brightest, int(p.r), int(p.g), int(p.b)});
        return brightest;
    }
};

}  // namespace

TEST_F(ValueRowFadeGlTest, DisabledBindingRowsKeepTheirValueBright) {
    Menu menu(0.08f, 2);
    KeyBinding jump;
    jump.key = 0;
    ButtonMappingItem key;
    key.Init(&menu, "", "", jump, nullptr, nullptr);
    ControllerButtonMappingItem pad;
    pad.Init(&menu, "", "", 0, nullptr, nullptr);
    BooleanItem box;
    box.Init(&menu, "", "", true, nullptr);
    SelectionItem choice;
    choice.AddChoice("EASY", "");
    choice.Init(&menu, "", "", nullptr, nullptr);
    struct Case {
        const char* what;
        MenuItem* row;
        bool fades;
    };
    const Case cases[] = {{"key binding", &key, false},
                          {"pad binding", &pad, false},
                          {"check box", &box, true},
                          {"selection", &choice, true}};
    for (const Case& c : cases) {
        c.row->m_Disabled = false;
        const int enabled = BrightestOf(*c.row);
        ASSERT_GT(enabled, 100) << c.what << ": no value drawn";
        c.row->m_Disabled = true;
        const int disabled = BrightestOf(*c.row);
        if (c.fades) EXPECT_NEAR(disabled, enabled * 0.4, 6) << c.what;
        else EXPECT_EQ(disabled, enabled) << c.what;
    }
}
