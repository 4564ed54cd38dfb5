#pragma once
#include <atomic>

// The done and skip flags of a story line, at the start of both the dialog box
// and a terminal message. The render thread sets done; the story screen reads
// both and clears them.
struct DialogLineFlags {
    // The line's text is complete.
    std::atomic<bool> m_Done{false};
    // Advance by itself once done.
    std::atomic<bool> m_Skip{false};
};
