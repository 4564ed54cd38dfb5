#pragma once
#include <atomic>

class Game;

// The start-up loading. The loading screen that shows its progress and waits
// for a key comes later; until then GameMain runs the thread and waits for it
// before the main loop starts.
class LoadingScreen {
public:
    // The loading thread's body: assets, then the song catalogue. Ends with
    // "loading thread done" and the done flag.
    static void LoadingThread(Game& game);
    // The asset step: interface sounds and the arcade list's shared texts and
    // pictures (after the fonts, which GameMain loads before the renderer).
    static void LoadBitmapsAndFonts(Game& game);
    // The menus' interface sounds and the search refusal effect.
    static void LoadInterfaceSounds(Game& game);

    static std::atomic<bool> s_LoadingDone;
};
