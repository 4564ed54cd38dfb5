// The teletype text on a settable clock: its reveal step by step through the
// markup, its layout, its typing sounds and the markup stripped for narration.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "story/StoryTestSupport.h"
#include "story/TeletypeText.h"

namespace {

class TeletypeTest : public ::testing::Test, public StoryFixture {
protected:
    void Begin(TeletypeText& text, const std::string& markup, int speed) {
        text.Start(markup);
        text.SetSpeed(speed);
        text.SetDefaultSpeed(speed);
    }
};

struct Step {
    int ms;  // clock advance before the update
    int revealed;
    bool finished;
};

struct RevealCase {
    const char* name;
    const char* text;
    int speed;
    std::vector<Step> steps;
};

}  // namespace

TEST_F(TeletypeTest, RevealThroughTheMarkup) {
    const RevealCase cases[] = {
        // Types "ab", holds 500 ms, types "cd"; done only once the target passes the count.
        {"pause between two words", "ab <pause:500> cd", 1000,
         {{0, 0, false}, {2, 2, false}, {400, 2, false}, {99, 2, false}, {2, 2, false}, {2, 4, false}, {0, 4, false},
          {1, 4, true}}},
        {"a pause at the end delays finished", "ab <pause:300>", 1000,
         {{2, 2, false}, {300, 2, false}, {1, 2, false}, {1, 2, true}}},
        {"a pause without argument ends at the next update", "ab <pause> cd", 1000,
         {{2, 2, false}, {0, 2, false}, {2, 4, false}, {1, 4, true}}},
        {"a short pause ignores its argument", "ab <shortpause:900> cd", 1000,
         {{2, 2, false}, {200, 2, false}, {1, 2, false}, {2, 4, false}}},
        {"setspeed without argument restores the default", "<setspeed:10> ab <setspeed> cd", 1000,
         {{0, 0, false}, {100, 1, false}, {100, 2, false}, {2, 4, false}}},
        {"only the first leading tag runs", "<setspeed:10> <setspeed:1000> abc", 1000,
         {{0, 0, false}, {100, 1, false}, {100, 2, false}}},
        {"speed 0 never finishes", "ab", 0, {{1000, 0, false}, {60000, 0, false}}},
        // The decision of the credits: an empty text finishes at the update after the clearing one.
        {"an empty text", "", 1000, {{0, 0, false}, {0, 0, true}, {1000, 0, true}}},
        {"unknown tags hide; <> and <abc show", "<> <abc <foo> <sound:boom> x", 1000,
         {{6, 6, false}, {1, 7, false}, {1, 7, true}}},
    };
    for (const RevealCase& c : cases) {
        SCOPED_TRACE(c.name);
        TeletypeText text;
        Begin(text, c.text, c.speed);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            clock.AdvanceMs(static_cast<uint64_t>(c.steps[i].ms));
            text.Update();
            EXPECT_EQ(text.Revealed(), c.steps[i].revealed);
            EXPECT_EQ(text.IsFinished(), c.steps[i].finished);
        }
    }
}

TEST_F(TeletypeTest, TagsTakeNoRoomAndTheLayoutWraps) {
    FontInfo& font = G().m_FontRajdhaniBold2;
    const float blank = font.GetTextWidth(" ", 0.1f, 2);
    const float ab = font.GetTextWidth("ab", 0.1f, 2);
    ASSERT_GT(blank, 0.0f);
    {
        TeletypeText text;
        Begin(text, "ab <pause:500> cd", 50);
        text.Update();
        ASSERT_EQ(text.m_Words.size(), 3u);
        EXPECT_TRUE(text.m_Words[1]->m_IsTag);
        EXPECT_FLOAT_EQ(text.m_Words[2]->m_X, ab + blank);
        EXPECT_FLOAT_EQ(text.m_Words[2]->m_Y, 0.0f);
    }
    {
        TeletypeText text;
        Begin(text, "ab  cd", 50);  // two blanks: an empty word between
        text.Update();
        ASSERT_EQ(text.m_Words.size(), 3u);
        EXPECT_FLOAT_EQ(text.m_Words[2]->m_X, ab + 2.0f * blank);
    }
    {
        // A line fits "ab cd " but not a third word; the first word never fits.
        TeletypeText text;
        text.m_WrapWidth = 2.0f * (ab + blank) + 0.001f;
        text.m_LineHeight = 0.2f;
        Begin(text, "ab cd ef", 50);
        text.Update();
        EXPECT_FLOAT_EQ(text.m_Words[2]->m_X, 0.0f);
        EXPECT_FLOAT_EQ(text.m_Words[2]->m_Y, 0.2f);
        EXPECT_FLOAT_EQ(text.TextHeight(), 0.3f);

        TeletypeText narrow;
        narrow.m_WrapWidth = ab;  // "ab" plus a blank is wider
        narrow.m_LineHeight = 0.2f;
        Begin(narrow, "ab", 50);
        narrow.Update();
        EXPECT_FLOAT_EQ(narrow.m_Words[0]->m_Y, 0.2f);
        EXPECT_FLOAT_EQ(narrow.TextHeight(), 0.3f);
    }
}

TEST_F(TeletypeTest, TypingSoundsAndTheDataSurge) {
    TeletypeText text;
    text.AddSound("DigitalText1");
    text.AddSound("DigitalText2");
    text.m_SoundBus = 3;
    text.m_SoundRate = 1.0f;
    Begin(text, "abcdefgh", 1000);
    clock.AdvanceMs(8);
    text.Update();
    std::vector<StoryPlay> plays = TakePlays();
    // One flag shared by every text flips per character: every other one sounds.
    ASSERT_EQ(plays.size(), 4u);
    for (const StoryPlay& play : plays) {
        EXPECT_TRUE(play.name == "DigitalText1" || play.name == "DigitalText2") << play.name;
        EXPECT_EQ(play.bus, 3);
        EXPECT_FLOAT_EQ(play.volume, 1.0f);
        EXPECT_FLOAT_EQ(play.rate, 1.0f);
    }

    TeletypeText surge;
    Begin(surge, "<sound:dataSurge> x <sound:other>", 1000);
    surge.Update();
    plays = TakePlays();
    ASSERT_EQ(plays.size(), 2u);  // the static discharge plays two copies
    for (const StoryPlay& play : plays) {
        EXPECT_EQ(play.name, "staticDischarge");
        EXPECT_FLOAT_EQ(play.volume, 0.5f);
        EXPECT_EQ(play.bus, 0);
        EXPECT_NEAR(play.rate, 1.0f, 0.0101f);
    }
    clock.AdvanceMs(10);
    surge.Update();
    EXPECT_TRUE(TakePlays().empty()) << "another sound name plays nothing";
}

TEST(TeletypeMarkup, StripTeletypeTags) {
    const std::pair<const char*, const char*> cases[] = {
        {"one <pause:500> two", "one two "},
        {"<setspeed:10> Hi <foo> there <sound:dataSurge>", "Hi there "},
        {"a  b", "a  b "},
        {"<> <abc", "<> <abc "},
        {"", ""},
    };
    for (const auto& [text, stripped] : cases) EXPECT_EQ(StripTeletypeTags(text), stripped) << text;
    const TeletypeTag tag = TeletypeText::ParseTag("<pause:12x:y>");
    EXPECT_EQ(tag.m_Kind, TeletypeTag::Pause);
    EXPECT_EQ(tag.m_Value, 12);
    EXPECT_EQ(tag.m_Argument, "12x:y");
    EXPECT_EQ(TeletypeText::ParseTag("<Pause:5>").m_Kind, TeletypeTag::None);  // names are exact
}
