#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CoreTestSupport.h"
#include "ui/RecordingNarrator.h"

namespace {
std::vector<std::string> Spoken(const RecordingNarrator& narrator) {
    std::vector<std::string> texts;
    for (const auto& r : narrator.requests) texts.push_back(r.text);
    return texts;
}
}  // namespace

TEST(Narration, InterruptionAndTheLineBuffer) {
    ScopedGame game;
    RecordingNarrator narrator;
    game->m_Narration = 1;
    InterruptNarration() << "part one, " << "part two\n";
    Narrator::Get() << "no line end yet";
    EXPECT_EQ(narrator.requests, (std::vector<NarrationRequest>{{"...", true, false},
                                                                {"part one, part two\n", true, false}}));
    // Forced texts go through with narration off; plain ones do not.
    narrator.requests.clear();
    game->m_Narration = 0;
    Narrator::Get().Narrate("narration off. ", true, true, false);
    Narrator::Get().Narrate("dropped", false, false, false);
    EXPECT_EQ(Spoken(narrator), std::vector<std::string>{"narration off. "});
}

TEST(Narration, TheRealQueueHandsRequestsOverInOrder) {
    ScopedGame game;
    game->m_Narration = 1;
    Narrator::Get().TakeQueued();
    Narrator::Get().Narrate("one", false, false, true);
    Narrator::Get().Narrate("two", false, true, false);
    auto queued = Narrator::Get().TakeQueued();
    EXPECT_EQ(queued, (std::vector<NarrationRequest>{{"one", false, true}, {"two", true, false}}));
    EXPECT_TRUE(Narrator::Get().TakeQueued().empty());
}
