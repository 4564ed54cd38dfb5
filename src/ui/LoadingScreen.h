#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "graphics/RenderText.h"
#include "ui/Screen.h"

class Game;

// The first screen of every run: a photosensitivity warning and an animated
// LOADING line while its thread loads the whole content of the game; once done
// and a key, left mouse button or pad button was pressed, it starts the title
// music and hands over to the title screen.
class LoadingScreen : public Screen {
public:
    LoadingScreen();
    // Waits for the loading thread: what it fills belongs to the Game, and the
    // thread writes this screen's flag last.
    ~LoadingScreen() override;

    void SetUp() override;
    // The five texts' fonts and strings (part of SetUp).
    void SetUpTexts();
    void Update() override;
    void Draw() override;
    const char* GetName() const override { return "LoadingScreen"; }
    bool HasRunningThread() const override { return m_ThreadRunning.load(std::memory_order_acquire); }

    bool IsDoneLoading() const { return m_DoneLoading.load(std::memory_order_acquire); }

    // The loading thread's body (named "loading").
    static void LoadingThread(LoadingScreen* screen);
    // The eleven loading steps in order, each after its log line; with
    // `stepMs`, each step's wall time in milliseconds (benchmarks).
    static void RunLoadingSteps(Game& game, std::vector<double>* stepMs = nullptr);
    // Step 4: the shared models, pictures and texts (CPU side only).
    static void LoadBitmapsAndFonts(Game& game);
    // Step 11: interface and cue instruments, race sound effects, water model.
    static void LoadStartupSounds(Game& game);
    // The LOADING line at a game-clock time: 0 to 3 dots, 500 ms each, 11 characters.
    static std::string LoadingLine(int32_t clockMs);

    // Set once the start-up loading thread of any loading screen has finished
    // its steps (test programs that replace the screen wait for it).
    static std::atomic<bool> s_LoadingDone;

    // Gives up waiting for the title music this long after the first request.
    static constexpr int32_t kTitleMusicWaitMs = 3000;

    std::thread m_Thread;
    std::atomic<bool> m_ThreadRunning{false};
    bool m_KeyPressed = false;
    std::atomic<bool> m_DoneLoading{false};
    RenderText m_LoadingText;
    RenderText m_PressAnyButtonText;
    RenderText m_WarningTitle;
    RenderText m_WarningLine1;
    RenderText m_WarningLine2;

private:
    // Main thread: the title music plays, or will never play.
    bool TitleMusicSettled(Game& game);

    int32_t m_MusicFirstRequestMs = -1;
    bool m_MusicGaveUp = false;
};
