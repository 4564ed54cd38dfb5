// The editor bar drawn on the render thread while the main thread switches an
// editor's own drop-down on and off (the thread sanitizer reports a plain
// access to the flag on either side).
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "../graphics/GraphicsGlFixture.h"
#include "editors/SongEditor.h"
#include "support/TestSupport.h"
#include "ui/EditorMenuRows.h"
#include "ui/Menu.h"
#include "ui/MenuBar.h"

TEST_F(GraphicsGlTest, TheEditorBarDrawsWhileAnEditorSwitchesItsDropDown) {
    Game& g = game();
    g.BuildEditorMenuBar();
    // The editor adds its "Track Parameters" drop-down to the bar, shut.
    auto editor = std::make_unique<SongEditor>();
    MenuBar& bar = *g.m_EditorMenuBar;
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread renderRequest([&] {
        gl().Run([&] {
            while (!stop.load()) {
                bar.Draw();
                frames.fetch_add(1);
            }
        });
    });
    // Switched until the bar has drawn a good many frames; a bound, not a wait.
    const auto start = std::chrono::steady_clock::now();
    int switches = 0;
    while ((frames.load() < 50 || switches < 50) &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(testsupport::SlowedMs(10))) {
        editor->Activate();
        editor->Deactivate();
        ++switches;
        std::this_thread::yield();
    }
    stop = true;
    renderRequest.join();
    EXPECT_GE(frames.load(), 50);
    // Text the bar drew lets go of its GL objects while the context lives.
    editor.reset();
    g.m_EditorMenuRows.reset();
    g.m_EditorMenuBar.reset();
}
