/*
 * Covers the path of spoken text from cleaning to sound: invalid UTF-8 is dropped or replaced,
 * rate steps become words per minute, and espeak-ng's samples go into a ring that a reader
 * empties. Purging the ring cuts off old speech, and IsSpeaking follows what is still waiting in
 * it. The recording version keeps the requests in a list instead, so its checks need no voice. The
 * espeak test is skipped where no voice can be loaded.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/EspeakSpeech.h"
#include "platform/PlatformLog.h"
#include "platform/RecordingSpeech.h"
#include "platform/SpeechRing.h"

TEST(PlatformSpeech, InvalidUtf8BytesAreDropped) {
    struct Case {
        std::string in, out;
    };
    // Literals such as "a\xFF" "b" are split because b is a hex digit and would otherwise become
    // part of the escape. The NUL row gives its length, since a string built from the bare literal
    // would stop at the NUL.
    const Case cases[] = {
        {"plain text", "plain text"},
        {"caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x8E\xB5", "caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x8E\xB5"},
        {"a\xFF" "b", "ab"},                        // never valid
        {"a\xC0\xAF" "b", "ab"},                    // overlong '/'
        {"a\xE0\x80\xAF" "b", "ab"},                // overlong, three bytes
        {"a\xED\xA0\x80" "b", "ab"},                // surrogate
        {"a\xF4\x90\x80\x80" "b", "ab"},            // past U+10FFFF
        {"a\xE2\x9C", "a"},                         // cut at the end
        {"a\xE2" "b", "ab"},                        // cut in the middle
        {std::string("a\0b", 3), "ab"},             // NUL would end the text early
        {"\x80\x80ok", "ok"},                       // stray continuation bytes
    };
    for (const Case& c : cases) EXPECT_EQ(platform::DropInvalidUtf8(c.in), c.out) << c.in;
}

// One U+FFFD stands for each rejected piece, not for each bad sequence as a reader sees it. A
// valid start that is cut short is one piece (E2 9C gives one), while a lead byte that cannot be
// followed by the next byte is rejected alone, and so is each stray byte after it (ED A0 80 gives
// three). NUL is still dropped, not replaced.
TEST(PlatformSpeech, InvalidUtf8BecomesReplacementCharacters) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain \xC3\xA9 \xF0\x9F\x8E\xB5", "plain \xC3\xA9 \xF0\x9F\x8E\xB5"},
        {"a\xFF" "b", "a" + r + "b"},
        {"a\xC0\xAF" "b", "a" + r + r + "b"},        // overlong: lead and stray byte
        {"a\xED\xA0\x80" "b", "a" + r + r + r + "b"},  // surrogate
        {"a\xE2\x9C", "a" + r},                      // cut at the end: one piece
        {"a\xF0\x9F\x8E" "b", "a" + r + "b"},        // cut in the middle: one piece
        {std::string("a\0b", 3), "ab"},
        {"\x80\x80ok", r + r + "ok"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::ReplaceInvalidUtf8(c.in), c.out) << c.in;
}

TEST(PlatformSpeech, RateStepsBecomeWordsPerMinute) {
    // The values fit 175 * 3^(step/10), rounded and held to 80..450. Step 7 gives 377.6, so 378;
    // step 9 would give 470 and is held to 450; step -10 would give 58 and is raised to 80.
    const std::pair<int, int> cases[] = {{0, 175}, {1, 195}, {5, 303}, {7, 378}, {9, 450}, {10, 450}, {-10, 80}, {-5, 101}};
    for (auto [step, wpm] : cases) EXPECT_EQ(platform::SpeechRateWordsPerMinute(step), wpm) << step;
}

TEST(PlatformSpeech, RingSkipsPurgedGenerations) {
    platform::SpeechRing ring(8);
    const int16_t first[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(ring.Push(first, 5), 5u);
    EXPECT_EQ(ring.Pending(), 5u);
    EXPECT_TRUE(ring.IsSpeaking());
    int16_t out[8] = {};
    EXPECT_EQ(ring.Read(out, 2), 2u);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(ring.Pending(), 3u);

    ring.Purge();
    EXPECT_FALSE(ring.IsSpeaking());
    const int16_t second[2] = {-7, 9};
    EXPECT_EQ(ring.Push(second, 2), 2u);
    // Three purged samples still lie ahead of these two, but Pending counts only the current
    // generation.
    EXPECT_EQ(ring.Pending(), 2u);
    EXPECT_EQ(ring.Read(out, 8), 2u);  // 3, 4, 5 are skipped
    EXPECT_EQ(out[0], -7);
    EXPECT_EQ(out[1], 9);
    EXPECT_FALSE(ring.IsSpeaking());

    // A full ring takes what fits and no more.
    const int16_t many[10] = {};
    // All 8 places can be filled: none is kept free to tell a full ring from an empty one.
    EXPECT_EQ(ring.Push(many, 10), 8u);
    EXPECT_EQ(ring.Read(out, 8), 8u);
}

TEST(PlatformSpeech, RingHandsOverBetweenThreads) {
    platform::SpeechRing ring(256);
    // Below 32767, so the int16_t counters on both sides never overflow.
    const int kTotal = 20000;
    std::thread writer([&] {
        int16_t next = 0;
        int sent = 0;
        while (sent < kTotal) {
            // 37 does not divide the ring's 256 places, so the wrap falls at changing points
            // inside a chunk.
            int16_t chunk[37];
            int n = std::min(37, kTotal - sent);
            for (int i = 0; i < n; ++i) chunk[i] = static_cast<int16_t>(next + i);
            size_t pushed = ring.Push(chunk, n);
            // Moves on only by what the ring accepted. After a short push the rest of the chunk is
            // built again from next, so the reader sees no gap and no repeat.
            next = static_cast<int16_t>(next + pushed);
            sent += static_cast<int>(pushed);
            if (pushed == 0) std::this_thread::yield();
        }
    });
    int16_t expected = 0;
    int got = 0;
    while (got < kTotal) {
        int16_t buf[64];
        size_t n = ring.Read(buf, 64);
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(buf[i], static_cast<int16_t>(expected++));
        got += static_cast<int>(n);
        if (n == 0) std::this_thread::yield();
    }
    // Joined before the last check, so nothing can still be pushed when Pending is read.
    writer.join();
    EXPECT_EQ(ring.Pending(), 0u);
}

TEST(PlatformSpeech, EspeakSpeaksIntoTheRing) {
    platform::SpeechRing ring;
    platform::EspeakSpeech speech(ring);
    if (!speech.Init()) GTEST_SKIP() << "no espeak-ng voice: " << speech.LastError();
    EXPECT_EQ(ring.SampleRate(), 22050);
    EXPECT_FALSE(speech.IsSpeaking());

    speech.Speak("Race start", false, 5, 100);
    // Read straight after Speak with no waiting: the samples must be in the ring by the time the
    // call returns.
    size_t spoken = ring.Pending();
    // 4410 is 22050 / 5.
    EXPECT_GT(spoken, 4410u);  // more than a fifth of a second
    EXPECT_TRUE(speech.IsSpeaking());
    std::vector<int16_t> pcm(spoken);
    EXPECT_EQ(ring.Read(pcm.data(), pcm.size()), spoken);
    int peak = 0;
    for (int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
    // Rules out a run of silence, which would satisfy the length check.
    EXPECT_GT(peak, 1000);
    EXPECT_FALSE(speech.IsSpeaking());

    // Faster speech is shorter; a purge drops what is left of the old text.
    speech.Speak("one two three four five", false, -10, 100);
    size_t slow = ring.Pending();
    speech.Speak("one two three four five", true, 9, 100);
    size_t fast = ring.Pending();
    EXPECT_LT(fast, slow);
    // Has room for both utterances, so a count equal to fast shows that the purged slow samples
    // were skipped and not merely cut off by the buffer.
    std::vector<int16_t> rest(slow + fast);
    EXPECT_EQ(ring.Read(rest.data(), rest.size()), fast);

    // Broken text must not end the narrator.
    speech.Speak("\xFF\xFE\xC0", true, 5, 55);
    // The length of 4 keeps the NUL and the lone lead byte in the text. The readable "ok" must
    // still produce sound.
    speech.Speak(std::string("ok\0\xE2", 4), true, 5, 55);
    EXPECT_TRUE(speech.IsSpeaking());

    speech.Shutdown();
    EXPECT_FALSE(speech.IsSpeaking());
    // After Shutdown a request is ignored and leaves nothing in the ring.
    speech.Speak("dropped", false, 5, 100);
    EXPECT_EQ(ring.Pending(), 0u);
}

TEST(PlatformSpeech, RecordingSpeechRecordsRequests) {
    platform::RecordingSpeech speech;
    speech.Speak("before init", false, 5, 80);
    EXPECT_TRUE(speech.spoken.empty());
    ASSERT_TRUE(speech.Init());
    speech.Speak("Pause menu", true, 3, 55);
    speech.Speak("Resume", false, 9, 100);
    const std::vector<platform::RecordingSpeech::Utterance> expected = {{"Pause menu", true, 3, 55},
                                                                        {"Resume", false, 9, 100}};
    EXPECT_EQ(speech.spoken, expected);
    // Set by hand, since the recorder makes no sound that could set it.
    speech.speaking = true;
    EXPECT_TRUE(speech.IsSpeaking());

    platform::RecordingSpeech voiceless;
    // Stands for a machine without a voice: Init fails, and later requests are dropped just as
    // they are before Init.
    voiceless.initResult = false;
    EXPECT_FALSE(voiceless.Init());
    voiceless.Speak("nothing", false, 5, 100);
    EXPECT_TRUE(voiceless.spoken.empty());
}
