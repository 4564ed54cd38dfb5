#pragma once
#include <string>

namespace platform {

// The system clipboard. SFML's clipboard is used on the main thread only; other
// threads' texts are queued and set by the main loop (ApplyQueuedClipboardText).
// Without a display the clipboard is a buffer inside the process.

// Marks the calling thread as the main thread. Until some thread is marked,
// every call goes straight to the clipboard.
void SetClipboardMainThread();

// 1 when the text was set (or queued for the main thread), 0 when the clipboard
// cannot be opened.
int SetClipboardText(const std::string& utf8);

// The clipboard's text, or "" (also off the main thread).
std::string GetClipboardText();

// Main loop, each iteration, before polling window events: sets the texts
// other threads queued, in order.
void ApplyQueuedClipboardText();

// Where the text goes.
class ClipboardBackend {
public:
    virtual ~ClipboardBackend() = default;
    virtual bool SetText(const std::string& utf8) = 0;
    virtual std::string GetText() = 0;
};

// Replaces the backend; nullptr restores the default (SFML with a display, the
// in-process buffer without).
void SetClipboardBackend(ClipboardBackend* backend);

// Tests: forget the main thread, the queue and the default backend's choice
// (so it is made again, e.g. after the display has gone).
void ResetClipboardForTests();

// In-process clipboard; also the test fake.
class MemoryClipboard : public ClipboardBackend {
public:
    bool SetText(const std::string& utf8) override {
        text = utf8;
        ++setCount;
        return available;
    }
    std::string GetText() override { return text; }
    std::string text;
    int setCount = 0;
    bool available = true;
};

}  // namespace platform
