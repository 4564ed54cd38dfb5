// Control placeholders by input device and setting, and the terminal's text,
// model and picture messages: their height in the list and when they are done.
#include <gtest/gtest.h>

#include <SFML/Window/Keyboard.hpp>

#include <string>

#include "core/Controller.h"
#include "core/InputBindings.h"
#include "graphics/Bitmap.h"
#include "story/DialogBase.h"
#include "story/StoryTestSupport.h"
#include "story/TerminalText.h"

namespace {

// Checks how placeholders in a message turn into the names of bound controls, and how tall
// terminal messages grow and where they are stacked. The constructor fixes the key and pad
// bindings; a test then picks the input device, the number of rhythm inputs and the tap setting,
// and expands a text. The message test advances the fixture's fake clock instead, since the height
// of pictures and models depends on their age.
class PlaceholderTest : public ::testing::Test, public StoryFixture {
protected:
    PlaceholderTest() {
        Game& g = G();
        g.m_KeyBindings[KeySlot::Boost0].key = sf::Keyboard::B;
        g.m_KeyBindings[KeySlot::DedicatedHyper0].key = sf::Keyboard::H;
        // The first left slot is empty, so [STEERING] has to fall back to the second one, J. The
        // right side is bound in its first slot.
        g.m_KeyBindings[KeySlot::MoveLeft0].key = -1;
        g.m_KeyBindings[KeySlot::MoveLeft1].key = sf::Keyboard::J;
        g.m_KeyBindings[KeySlot::MoveRight0].key = sf::Keyboard::L;
        // [key4] depends on the number of rhythm inputs: it gives this F when there are 4 and the
        // G below when the number is 0.
        g.m_KeyBindings[KeySlot::Button0 + 2].key = sf::Keyboard::F;
        g.m_KeyBindings[KeySlot::Button0 + 4].key = sf::Keyboard::G;
        g.m_ControllerBindings[ControllerSlot::Boost0] = 4;
        g.m_ControllerBindings[ControllerSlot::DedicatedHyper0] = 5;
        g.m_ControllerBindings[ControllerSlot::MoveLeft0] = 30;  // unset
        g.m_ControllerBindings[ControllerSlot::MoveLeft1] = 10;
        g.m_ControllerBindings[ControllerSlot::MoveRight0] = 11;
        g.m_NoteColor[5] = 3;
        g.m_NoteColor[6] = 2;
    }
    // Builds the expected name through the binding's own ToString, so the cases need not spell out
    // how a key is called.
    static std::string Key(int key) {
        KeyBinding binding;
        binding.key = key;
        return binding.ToString(false);
    }
};

}  // namespace

TEST_F(PlaceholderTest, ByDeviceAndSetting) {
    const std::string boostKey = Key(sf::Keyboard::B), boostButton = Controller::ButtonDisplayName(4);
    struct Case {
        int device, level;
        bool tap;
        const char* text;
        std::string expected;
    };
    // Device 0 names keys, 1 names pad buttons, and 2 leaves control placeholders as written,
    // though [jumps] is still replaced there. [HYPER] gives the boost control unless the tap
    // setting is on, which selects the dedicated one. An unknown [key9] and an unclosed [key stay
    // untouched.
    const Case cases[] = {
        {0, 0, false, "Press [BOOST]!", "Press " + boostKey + "!"},
        {1, 0, false, "Press [BOOST]!", "Press " + boostButton + "!"},
        {2, 0, false, "Press [BOOST]!", "Press [BOOST]!"},
        {0, 0, false, "[[BOOST]]", "[" + boostKey + "]"},
        {0, 0, false, "[HYPER]", boostKey},
        {0, 0, true, "[HYPER]", Key(sf::Keyboard::H)},
        {1, 0, true, "[HYPER]", Controller::ButtonDisplayName(5)},
        {0, 0, false, "[STEERING]", Key(sf::Keyboard::J) + " and " + Key(sf::Keyboard::L)},
        {1, 0, false, "[STEERING]",
         std::string(Controller::ButtonDisplayName(10)) + " and " + Controller::ButtonDisplayName(11)},
        {2, 0, false, "[STEERING]", "[STEERING]"},
        {0, 0, false, "[SHOP] [SHOP]", "SPACE SPACE"},
        {1, 0, false, "[SHOP]", "Y"},
        {2, 0, false, "[SHOP]", "[SHOP]"},
        {2, 2, false, "[jumps] [jumps]", "notes notes"},
        {0, 0, false, "[jumps]", "jumps"},
        {0, 4, false, "[key4]", Key(sf::Keyboard::F)},
        {0, 0, false, "[key4] [key9] [key", Key(sf::Keyboard::G) + " [key9] [key"},
        {2, 0, false, "[key4]", "[key4]"},
        {1, 0, false, "[blue] and [orange]", "RED and ORANGE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " device " + std::to_string(c.device));
        G().m_LastInputDevice = c.device;
        G().m_NumberOfRhythmInputs = c.level;
        G().m_TapToBoostEnabled = c.tap;
        EXPECT_EQ(ExpandControlPlaceholders(c.text), c.expected);
    }
}

TEST_F(PlaceholderTest, InsertedTextIsNotScannedAgain) {
    // A boost key named "[" makes "[BOOST]jumps]" read "[jumps]" after one pass.
    G().m_KeyBindings[KeySlot::Boost0].key = sf::Keyboard::LBracket;
    G().m_LastInputDevice = 0;
    // The test rests on this name: with any other, the result of the first pass would not look
    // like a placeholder.
    ASSERT_EQ(Key(sf::Keyboard::LBracket), "[");
    // A second scan would turn this into "jumps".
    EXPECT_EQ(ExpandControlPlaceholders("[BOOST]jumps]"), "[jumps]");
}

TEST_F(PlaceholderTest, TerminalMessagesGrowAndFinish) {
    auto text = std::make_unique<TerminalText>();
    // A text message has its full height of 0.04 from the start, while pictures and models grow to
    // 0.4.
    EXPECT_FLOAT_EQ(text->GetFade(), 0.04f);

    auto image = std::make_unique<TerminalText>();
    image->m_Image = std::make_shared<Bitmap>();
    auto model = std::make_unique<TerminalText>();
    model->m_Model = G().GetRigModel(0);
    ASSERT_NE(model->m_Model, nullptr);
    // An index without a rig model gives null rather than a fallback.
    EXPECT_EQ(G().GetRigModel(7), nullptr);
    EXPECT_EQ(G().GetRigModel(65535), nullptr);
    struct Step {
        int ms;
        float fade;
        bool done;
    };
    // The ms are added to the time already passed: 0, 99, 100, 550, 999, 1000, 6000. The height
    // grows by 0.04 per full 100 ms, so 550 gives 5 * 0.04 = 0.2, and it stops at 0.4 after one
    // second, when the message is done.
    const Step steps[] = {{0, 0.0f, false}, {99, 0.0f, false}, {1, 0.04f, false}, {450, 0.2f, false},
                          {449, 0.36f, false}, {1, 0.4f, true}, {5000, 0.4f, true}};
    for (TerminalText* message : {image.get(), model.get()}) {
        // Started at the current time, because the clock has already moved on when the second
        // message has its turn.
        message->m_Created = G().GetClockMilliseconds();
        int elapsed = 0;
        for (const Step& step : steps) {
            // The trace argument also does the adding, so elapsed is right only while this line
            // stays.
            SCOPED_TRACE(elapsed += step.ms);
            clock.AdvanceMs(static_cast<uint64_t>(step.ms));
            EXPECT_NEAR(message->GetFade(), step.fade, 1e-6f);
            message->Draw();
            EXPECT_EQ(message->m_Done.load(), step.done);
        }
    }

    // The list stacks them from the top of the screen down: newest lowest.
    G().AddTerminalText(std::make_unique<TerminalText>("first", nullptr, 0.02f));
    // The picture is past its growth by now and takes the full 0.4; the pointer is empty after the
    // move.
    G().AddTerminalText(std::move(image));
    G().AddTerminalText(std::make_unique<TerminalText>("last", nullptr, 0.02f));
    G().UpdateTerminalTexts();
    std::lock_guard<std::mutex> lock(G().m_TerminalTextMutex);
    ASSERT_EQ(G().m_TerminalTexts.size(), 3u);
    // Each y is the previous one less the message's own height, starting from 1: 1 - 0.04 = 0.96,
    // then 0.96 - 0.4 = 0.56, then 0.56 - 0.04 = 0.52.
    EXPECT_NEAR(G().m_TerminalTexts[0]->m_Y, 0.96f, 1e-6f);
    EXPECT_NEAR(G().m_TerminalTexts[1]->m_Y, 0.56f, 1e-6f);
    EXPECT_NEAR(G().m_TerminalTexts[2]->m_Y, 0.52f, 1e-6f);
}
