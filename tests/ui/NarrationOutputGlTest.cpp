// Narration through the desktop clipboard, read back by another X client, and
// through the espeak-ng voice into the speech buffer and out of the null device.
#include <gtest/gtest.h>

#include <SFML/Graphics/RenderWindow.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/CoreTestSupport.h"
#include "platform/Clipboard.h"
#include "platform/EspeakSpeech.h"
#include "platform/NullAudioDevice.h"
#include "platform/SpeechRing.h"
#include "platform/X11Connection.h"
#include "support/TestSupport.h"
#include "ui/Narrator.h"

namespace {

constexpr const char* kXclip = "/usr/bin/xclip";

// SFML answers other clients' clipboard requests only while the window's events
// are polled, so this thread keeps polling until xclip has its answer.
std::string ReadClipboardWithXclip(Game& game) {
    auto reader = std::async(std::launch::async, [] {
        return testsupport::RunProgram({kXclip, "-o", "-selection", "clipboard"}, ".", true).output;
    });
    while (reader.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        sf::Event event;
        while (game.m_Window->pollEvent(event)) {
        }
    }
    return reader.get();
}

int Peak(const std::vector<int16_t>& samples) {
    int peak = 0;
    for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

// Collects what the null device plays until `done` says so; false when it never
// does within a generous bound (the device plays in real time).
template <typename Done>
bool CollectPlayed(std::vector<int16_t>& played, Done done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::vector<int16_t> more = platform::NullDeviceCapture().Take();
        played.insert(played.end(), more.begin(), more.end());
    }
    return true;
}

}  // namespace

TEST(NarrationOutputGl, ClipboardNarrationPutsEveryTextOnTheDesktopClipboard) {
    if (!platform::HasDisplay()) GTEST_SKIP() << "no X display";
    if (!std::filesystem::exists(kXclip)) GTEST_SKIP() << "xclip is not installed";
    ScopedGame game;
    game->SetUpScreen();
    if (!game->m_Window) GTEST_SKIP() << "no window";
    platform::ResetClipboardForTests();
    platform::SetClipboardMainThread();
    Narrator narrator;
    Narrator::SetInstance(&narrator);
    game->m_Narration = 1;
    game->m_ClipboardNarration = true;
    game->m_LastInputDevice = 0;

    struct Case {
        const char* text;
        bool polite;
        bool otherThread;
        const char* clipboard;
    };
    const Case cases[] = {
        {"START button, press [confirmbutton] to activate", false, false, "START button, press enter to activate"},
        // Right after a plain text, and polite: still not dropped.
        {"polite, [backbuttonterse] to go back", true, false, "polite, escape to go back"},
        {"loaded [confirmbutton]", true, true, "loaded enter"},
        {"caf\xC3 \xE2\x9C\x93", false, false, "caf\xEF\xBF\xBD \xE2\x9C\x93"},
    };
    for (const Case& c : cases) {
        if (c.otherThread) {
            std::thread([&] { narrator.Narrate(c.text, false, false, c.polite); }).join();
            // The main loop's step sets what other threads queued.
            platform::ApplyQueuedClipboardText();
        } else {
            narrator.Narrate(c.text, false, false, c.polite);
        }
        EXPECT_EQ(ReadClipboardWithXclip(*game), c.clipboard) << c.text;
    }
    // Nothing went to the voice.
    EXPECT_TRUE(narrator.TakeQueued().empty());
    Narrator::SetInstance(nullptr);
    platform::ResetClipboardForTests();
}

TEST(NarrationOutputGl, EspeakFillsTheSpeechBufferAndAnInterruptEmptiesIt) {
    ScopedGame game;
    game->m_Narration = 1;
    platform::SpeechRing ring;
    auto espeak = std::make_unique<platform::EspeakSpeech>(ring);
    platform::EspeakSpeech* voice = espeak.get();
    Narrator narrator;
    Narrator::SetInstance(&narrator);
    narrator.SetUpWithoutThread(std::move(espeak));
    if (!voice->HasVoice()) {
        Narrator::SetInstance(nullptr);
        GTEST_SKIP() << "no espeak-ng data: " << voice->LastError();
    }

    narrator.Narrate("Welcome to the arcade track list, twelve songs", false, false, false);
    narrator.ServiceQueue();
    const size_t first = ring.Pending();
    EXPECT_GT(first, 11025u);  // more than half a second
    EXPECT_TRUE(narrator.m_Speaking.load());
    std::vector<int16_t> head(2205);
    ASSERT_EQ(ring.Read(head.data(), head.size()), head.size());
    std::vector<int16_t> rest(first);
    const size_t restCount = ring.Read(rest.data(), 11025);
    int peak = 0;
    for (size_t i = 0; i < restCount; ++i) peak = std::max(peak, std::abs(static_cast<int>(rest[i])));
    EXPECT_GT(peak, 1000);  // not silence

    narrator.Narrate("back", false, true, false);
    narrator.ServiceQueue();
    const size_t second = ring.Pending();
    EXPECT_GT(second, 0u);
    EXPECT_LT(second, first - 2205 - restCount);
    // Only the interrupting text is left to play.
    std::vector<int16_t> all(first);
    EXPECT_EQ(ring.Read(all.data(), all.size()), second);
    narrator.ServiceQueue();
    EXPECT_FALSE(narrator.m_Speaking.load());
    Narrator::SetInstance(nullptr);
}

TEST(NarrationOutputGl, SpokenTextReachesTheNullDeviceAndAnInterruptCutsItShort) {
    ::setenv("KORVANE_AUDIO", "null", 1);
    ScopedGame game;
    game->m_Narration = 1;
    platform::SpeechOutput().Purge();
    auto espeak = std::make_unique<platform::EspeakSpeech>(platform::SpeechOutput());
    platform::EspeakSpeech* voice = espeak.get();
    Narrator narrator;
    Narrator::SetInstance(&narrator);
    narrator.SetUpWithoutThread(std::move(espeak));
    if (!voice->HasVoice()) {
        Narrator::SetInstance(nullptr);
        GTEST_SKIP() << "no espeak-ng data: " << voice->LastError();
    }
    // No song: only speech can make the device's output non-silent.
    game->SetUpAudio();
    struct Cleanup {
        Game& game;
        ~Cleanup() {
            game.TearDownAudio();
            Narrator::SetInstance(nullptr);
        }
    } cleanup{*game};
    ASSERT_TRUE(game->m_AudioRunning.load());
    platform::NullDeviceCapture().Clear();

    narrator.Narrate("Welcome to the arcade track list, twelve songs, sorted by artist", false, false, false);
    narrator.ServiceQueue();
    const size_t spoken = platform::SpeechOutput().Pending();
    std::vector<int16_t> played;
    // A quarter of a second of stereo output.
    EXPECT_TRUE(CollectPlayed(played, [&] { return played.size() >= 22050u && Peak(played) > 1000; }))
        << "peak " << Peak(played) << " over " << played.size() << " samples";

    narrator.Narrate("back", false, true, false);
    narrator.ServiceQueue();
    const size_t afterInterrupt = platform::SpeechOutput().Pending();
    EXPECT_LT(afterInterrupt + 11025, spoken);
    played.clear();
    ASSERT_TRUE(CollectPlayed(played, [] { return platform::SpeechOutput().Pending() == 0; }));
    // The long text does not come back: once the converter has played out the
    // last chunk it took (a few milliseconds), the device falls silent.
    std::vector<int16_t> after;
    ASSERT_TRUE(CollectPlayed(after, [&] { return after.size() >= 13230u; }));
    after.erase(after.begin(), after.begin() + 4410);
    EXPECT_EQ(Peak(after), 0);
    narrator.ServiceQueue();
    EXPECT_FALSE(narrator.m_Speaking.load());
}
