/*
 * Checks where text streamed into the debug, screen and narrated channels ends up: in the game's
 * message queue, with the narrator, or in neither. Each check drains the queue, so the next one
 * sees only its own messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CoreTestSupport.h"
#include "core/MessageChannel.h"
#include "ui/RecordingNarrator.h"

namespace {

// Empties the queue as it reads, returning the texts in the order they were taken out.
std::vector<std::string> TakeMessages(Game& game) {
    std::vector<std::string> texts;
    std::unique_ptr<ScreenMessage> message;
    while (game.m_ScreenMessages.try_dequeue(message)) texts.push_back(message->text);
    return texts;
}

}  // namespace

TEST(MessageChannels, EachChannelShowsAndSpeaksAsItShould) {
    ScopedGame game;
    RecordingNarrator narrator;
    game->m_Narration = 1;

    // Debug text must not reach the player's screen, so the queue stays empty.
    GetDebugChannel() << "deleting screen: " << 42 << "\n";
    EXPECT_TRUE(TakeMessages(*game).empty());

    GetScreenChannel() << "done ";
    EXPECT_EQ(TakeMessages(*game), std::vector<std::string>{"done "});
    EXPECT_TRUE(narrator.requests.empty());

    GetNarratedChannel() << "bloom on";
    EXPECT_EQ(TakeMessages(*game), std::vector<std::string>{"bloom on"});
    ASSERT_EQ(narrator.requests.size(), 1u);
    EXPECT_EQ(narrator.requests[0], (NarrationRequest{"bloom on", false, false}));

    // Narration off (and not yet chosen): still shown, not spoken.
    for (int off : {0, 2}) {
        narrator.requests.clear();
        game->m_Narration = off;
        GetNarratedChannel() << "scroll speed";
        EXPECT_EQ(TakeMessages(*game), std::vector<std::string>{"scroll speed"});
        EXPECT_TRUE(narrator.requests.empty());
    }

    // The screen channel never narrates, even after the narrated getter ran.
    game->m_Narration = 1;
    GetScreenChannel() << "quiet";
    EXPECT_TRUE(narrator.requests.empty());
}

TEST(MessageChannels, EveryStreamedValueIsARecordOfItsOwn) {
    ScopedGame game;
    GetScreenChannel() << "button timing: " << -15;
    // A channel posts at each << instead of gathering a line, so five values make five messages.
    // 0x3C00 is 1.0 as a half float and prints as "1", just as true does.
    GetScreenChannel() << 2.5f << true << 1.25 << HalfFloat{0x3C00} << 12345678901LL;
    EXPECT_EQ(TakeMessages(*game),
              (std::vector<std::string>{"button timing: ", "-15", "2.5", "1", "1.25", "1", "12345678901"}));
}

TEST(MessageChannels, PostedMessagesCarryTheGameClock) {
    platform::FakeClock clock(10'000'000);
    platform::ScopedClockSource guard(&clock);
    // Built after the fake clock is in place, because game time counts from here: 5 s later the
    // stamp is 5000, not 15000.
    ScopedGame game;
    clock.AdvanceMs(5000);
    game->PostScreenMessage("at five seconds", false);
    std::unique_ptr<ScreenMessage> message;
    ASSERT_TRUE(game->m_ScreenMessages.try_dequeue(message));
    EXPECT_EQ(message->postedMs, 5000);
    // Posting stores only the raw text; layout and display text are still to be made.
    EXPECT_FALSE(message->laidOut);
    EXPECT_EQ(message->displayText.m_String, "");
}
