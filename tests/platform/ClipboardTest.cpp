/*
 * Checks clipboard calls made on the main thread, from another thread and without a display. The
 * main thread is the one that calls SetClipboardMainThread; its writes go straight to the backend,
 * while writes from elsewhere wait until it calls ApplyQueuedClipboardText. The module's state is
 * process-wide, so the fixture resets it before and after a test.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/Clipboard.h"
#include "platform/X11Connection.h"

namespace {
class ClipboardFixture : public ::testing::Test {
protected:
    void SetUp() override { platform::ResetClipboardForTests(); }
    void TearDown() override {
        // The backend is a local of the test body and already destroyed here, so the pointer to it
        // is dropped first.
        platform::SetClipboardBackend(nullptr);
        platform::ResetClipboardForTests();
    }
};
}  // namespace

TEST_F(ClipboardFixture, MainThreadSetsAndGetsDirectly) {
    platform::MemoryClipboard memory;
    platform::SetClipboardBackend(&memory);
    platform::SetClipboardMainThread();
    EXPECT_EQ(platform::SetClipboardText("https://example.org/track"), 1);
    EXPECT_EQ(memory.text, "https://example.org/track");
    EXPECT_EQ(platform::GetClipboardText(), "https://example.org/track");
    memory.available = false;
    EXPECT_EQ(platform::SetClipboardText("x"), 0);
}

TEST_F(ClipboardFixture, OtherThreadsQueueForTheMainLoop) {
    platform::MemoryClipboard memory;
    platform::SetClipboardBackend(&memory);
    platform::SetClipboardMainThread();
    int results[2] = {};
    std::string seenOffMain = "unset";
    std::thread([&] {
        results[0] = platform::SetClipboardText("first");
        results[1] = platform::SetClipboardText("second \xE2\x9C\x93");
        seenOffMain = platform::GetClipboardText();
    }).join();
    EXPECT_EQ(results[0], 1);
    EXPECT_EQ(results[1], 1);
    EXPECT_EQ(seenOffMain, "");
    EXPECT_EQ(memory.setCount, 0);
    // Nothing has reached the backend yet; the main thread already reads the newest queued text,
    // while the worker read an empty string.
    EXPECT_EQ(platform::GetClipboardText(), "second \xE2\x9C\x93");
    platform::ApplyQueuedClipboardText();
    // Both in turn (a clipboard screen reader reads each), the newest last.
    EXPECT_EQ(memory.setCount, 2);
    EXPECT_EQ(memory.text, "second \xE2\x9C\x93");
    // The first call emptied the queue, so this one writes nothing.
    platform::ApplyQueuedClipboardText();
    EXPECT_EQ(memory.setCount, 2);
}

TEST_F(ClipboardFixture, NoDisplayMeansAnInProcessBuffer) {
    // The connection is a singleton that outlives the test, hence the second reset at the end.
    platform::X11Connection::Instance().ResetForTests(true);
    platform::SetClipboardMainThread();
    EXPECT_EQ(platform::SetClipboardText("snippet"), 1);
    EXPECT_EQ(platform::GetClipboardText(), "snippet");
    platform::X11Connection::Instance().ResetForTests(false);
}
