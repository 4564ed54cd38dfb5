// The speaker box: where its parts go for each kind of speaker and through the
// pop-in, and what a new line sets by speaker (font, colour, name, portrait,
// sounds).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "story/DialogDisplay.h"
#include "story/DialogScreen.h"
#include "story/StorySpeakers.h"
#include "story/StoryTestSupport.h"

namespace {

// Only tests that build a DialogDisplay need this fixture; the layout test is a plain TEST because
// LayoutDialogBox gets all its input as arguments.
class DialogBoxTest : public ::testing::Test, public StoryFixture {};

// Each side has its own EXPECT, so one wrong side does not hide the others.
void ExpectRect(const ScreenRect& got, const ScreenRect& want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.w, want.w);
    EXPECT_FLOAT_EQ(got.h, want.h);
}

}  // namespace

TEST(DialogBoxLayout, PartsBySpeakerAndThePopIn) {
    // The right edge lies at 0.175 + 1.25 = 1.425, from which the right-hand portrait and the
    // right-hand name are measured.
    const ScreenRect box{0.175f, 0.74f, 1.25f, 0.26f};
    struct Case {
        const char* name;
        bool portrait, player;
        float textX, wrap;
        ScreenRect portraitRect;
        float nameX;
    };
    // The name's size is given rather than measured, so the expected places do not depend on a
    // font.
    const float nameW = 0.1f, nameH = 0.03f;
    // Portraits keep 0.03 from the box edge: 0.175 + 0.03 = 0.205 on the left, 1.425 - 0.03 - 0.2
    // = 1.195 on the right. Text beside the left one starts at 0.205 + 0.2 + 0.03 = 0.435.
    const Case cases[] = {
        {"no portrait", false, false, 0.325f, 0.95f, {}, 0.175f + 1.25f - 0.032f - nameW},
        {"the player on the left", true, true, 0.435f, 0.96f, {0.205f, 0.77f, 0.2f, 0.2f}, 0.207f},
        {"another speaker on the right", true, false, 0.205f, 0.96f, {1.195f, 0.77f, 0.2f, 0.2f},
         0.175f + 1.25f - 0.032f - nameW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At 1000 ms the pop-in, about 333 ms long, is over, so the panel must equal the box
        // exactly.
        const DialogBoxLayout layout = LayoutDialogBox(box, 0.1f, c.portrait, c.player, 1000, nameW, nameH);
        EXPECT_FLOAT_EQ(layout.textX, c.textX);
        EXPECT_FLOAT_EQ(layout.wrapWidth, c.wrap);
        // The text block, 0.1 high, is centred on the box's height: 0.74 + 0.13 - 0.05 = 0.82.
        EXPECT_FLOAT_EQ(layout.textY, 0.74f + 0.13f - 0.05f);
        EXPECT_EQ(layout.hasPortrait, c.portrait);
        if (c.portrait) ExpectRect(layout.portrait, c.portraitRect);
        ExpectRect(layout.panel, box);
        EXPECT_FLOAT_EQ(layout.nameX, c.nameX);
        EXPECT_FLOAT_EQ(layout.nameY, 0.74f - 0.038f);
        ExpectRect(layout.nameBackground, {c.nameX - 0.0075f, 0.74f - 0.038f - 0.0075f, nameW + 0.015f, nameH + 0.015f});
    }
    // The swell: h x 0.1 x k x sin(10 k) on every side, at most a tenth of the height.
    float largest = 0.0f;
    // Running on to 400 ms also covers the settled box. At 0 ms k is 1 and sin(10) is about -0.54,
    // so the panel starts smaller than the box.
    for (int ms = 0; ms <= 400; ms += 5) {
        const DialogBoxLayout layout = LayoutDialogBox(box, 0.1f, false, false, ms, nameW, nameH);
        const float k = 1.0f - std::clamp(static_cast<float>(ms) / 333.333f, 0.0f, 1.0f);
        const float grow = 0.26f * 0.1f * k * std::sin(10.0f * k);
        EXPECT_NEAR(layout.panel.x, box.x - grow, 1e-6f) << ms;
        EXPECT_NEAR(layout.panel.h, box.h + 2.0f * grow, 1e-6f) << ms;
        largest = std::max(largest, std::fabs(grow));
    }
    EXPECT_LE(largest, 0.026f);
    // The peak comes near 67 ms, where k is about 0.8 and the swell about 0.0206; a coarser step
    // could miss it and fail here.
    EXPECT_GT(largest, 0.02f);
}

TEST_F(DialogBoxTest, ALineBySpeaker) {
    DialogScreen::LoadPortraits();
    Game& g = G();
    struct Case {
        const char* speaker;
        FontInfo* font;
        uint32_t color;
        const char* name;
        bool portrait, player;
        int bus;
    };
    // Speaker names match by exact case: "Drevik" gets none of the settings of "drevik".
    // "ruzeziblank" shows that being the player does not depend on having a portrait.
    const Case cases[] = {
        {"brivosmug", &g.m_FontPressStart2P, 0xFFA966EBu, "Brivo", true, false, 2},
        {"doctor", &g.m_FontPressStart2P, 0xFFAAAAAAu, "Mark II Okana General Practitioner", false, false, 0},
        {"drevik", &g.m_FontRajdhaniBold2, 0xFF4CF2C6u, "Drevik", true, false, 3},
        {"ruzezi", &g.m_FontRajdhaniBold2, 0xFFFFFFFFu, "Ruzezi Vantor", true, true, 0},
        {"ruzeziblank", &g.m_FontRajdhaniBold2, 0xFFFFFFFFu, "Ruzezi Vantor", false, true, 0},
        {"Drevik", &g.m_FontRajdhaniBold2, 0xFFFFFFFFu, "", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speaker);
        DialogDisplay box;
        box.InvokeSetUp();
        // Takes away whatever set-up played, so the count below belongs to the line alone.
        TakePlays();
        box.StartLine("Hello there", c.speaker, true);
        const DialogBase::LineState line = box.CopyLine();
        EXPECT_EQ(box.m_Text.m_Font, c.font);
        EXPECT_EQ(box.m_Text.m_Color, c.color);
        EXPECT_EQ(line.displayName, c.name);
        EXPECT_EQ(box.m_Name.GetString(), c.name);
        EXPECT_EQ(line.portrait != nullptr, c.portrait);
        EXPECT_EQ(line.isPlayer, c.player);
        EXPECT_EQ(box.m_Text.m_SoundBus, c.bus);
        // A talking character sounds a blip and starts the static; the player does not.
        const std::vector<std::string> played = PlayedNames(TakePlays());
        EXPECT_EQ(played.size(), c.player ? 0u : 3u);
        EXPECT_EQ(line.talkSounds[0] != -1, !c.player);
        EXPECT_EQ(line.closingBlipPlayed, c.player);
    }
    // Without a portrait asked for, and with an empty text: none, and silence.
    DialogDisplay box;
    // With a portrait asked for and some text, "drevik" has both a portrait and three sounds in
    // the table above, so the flag and the empty text are what remove them here.
    box.StartLine("", "drevik", false);
    EXPECT_EQ(box.CopyLine().portrait, nullptr);
    EXPECT_TRUE(PlayedNames(TakePlays()).empty());
    box.Draw();
    EXPECT_TRUE(box.m_Text.IsIdle()) << "an empty line leaves the box idle";
    DialogScreen::ClearPortraitCache();
}
