#include "platform/Clipboard.h"

#include <SFML/System/String.hpp>
#include <SFML/Window/Clipboard.hpp>
#include <X11/Xlib.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/X11Connection.h"

namespace platform {

namespace {

class SfmlClipboard : public ClipboardBackend {
public:
    bool SetText(const std::string& utf8) override {
        sf::Clipboard::setString(sf::String::fromUtf8(utf8.begin(), utf8.end()));
        return true;
    }
    std::string GetText() override {
        std::basic_string<sf::Uint8> bytes = sf::Clipboard::getString().toUtf8();
        return std::string(bytes.begin(), bytes.end());
    }
};

std::mutex g_Mutex;  // guards everything below
ClipboardBackend* g_Backend = nullptr;
ClipboardBackend* g_DefaultBackend = nullptr;
std::optional<std::thread::id> g_MainThread;
// Texts of other threads, oldest first, for the main loop to set in order.
std::deque<std::string> g_Queued;

ClipboardBackend& BackendLocked() {
    if (g_Backend) return *g_Backend;
    if (!g_DefaultBackend) {
        // SFML aborts the process when it cannot reach a display, so only use it
        // when one answers.
        static SfmlClipboard sfml;
        static MemoryClipboard memory;
        bool display = false;
        {
            X11Session session;
            if (session) {
                // SFML falls back to Latin-1 when the server has no UTF8_STRING
                // atom yet (a fresh server without a window manager); make sure
                // it exists before SFML looks.
                XInternAtom(session.Display(), "UTF8_STRING", False);
                display = true;
            }
        }
        g_DefaultBackend = display ? static_cast<ClipboardBackend*>(&sfml) : &memory;
    }
    return *g_DefaultBackend;
}

bool OnMainThreadLocked() { return !g_MainThread || *g_MainThread == std::this_thread::get_id(); }

}  // namespace

void SetClipboardMainThread() {
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_MainThread = std::this_thread::get_id();
}

int SetClipboardText(const std::string& utf8) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (!OnMainThreadLocked()) {
        g_Queued.push_back(utf8);
        return 1;
    }
    // Texts queued earlier come first, so the newest one stays on the clipboard.
    ClipboardBackend& backend = BackendLocked();
    for (const std::string& text : g_Queued) backend.SetText(text);
    g_Queued.clear();
    return backend.SetText(utf8) ? 1 : 0;
}

std::string GetClipboardText() {
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (!OnMainThreadLocked()) return "";
    // A text still queued is what the clipboard is about to hold.
    if (!g_Queued.empty()) return g_Queued.back();
    return BackendLocked().GetText();
}

void ApplyQueuedClipboardText() {
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (g_Queued.empty() || !OnMainThreadLocked()) return;
    // Each in turn: a clipboard screen reader reads every one.
    ClipboardBackend& backend = BackendLocked();
    for (const std::string& text : g_Queued) backend.SetText(text);
    g_Queued.clear();
}

void SetClipboardBackend(ClipboardBackend* backend) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Backend = backend;
    g_Queued.clear();
}

void ResetClipboardForTests() {
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_MainThread.reset();
    g_Queued.clear();
    g_DefaultBackend = nullptr;
}

}  // namespace platform
