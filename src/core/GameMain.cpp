#include "core/GameMain.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "audio/Announcer.h"
#include "audio/AudioPositionRecord.h"
#include "audio/PlayInstrument.h"
#include "core/CrashEnder.h"
#include "core/CrashReport.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/Logger.h"
#include "core/LoopWatchdog.h"
#include "core/MainLoop.h"
#include "graphics/BackgroundImages.h"
#include "platform/Clipboard.h"
#include "platform/PlatformLog.h"
#include "platform/CrashGuard.h"
#include "platform/Keyboard.h"
#include "platform/SystemInfo.h"
#include "platform/Time.h"
#include "campaign/Progress.h"
#include "ui/LoadingScreen.h"
#include "ui/Screen.h"

namespace {

constexpr int kBannerWidth = 54;

void WriteBanner(int argc, char** argv) {
    Logger& log = Logger::Get();
    const std::string hashes(kBannerWidth, '#');
    constexpr std::string_view kStart = " KORVANE START ";
    std::string title(kBannerWidth, '#');
    title.replace(20, kStart.size(), kStart);
    log << "\n";
    log << hashes + "\n";
    log << title + "\n";
    log << hashes + "\n";
    log << "version: " << VersionText() << "\n";
    log << "ITCH\n";
    log << "built on: " << platform::BuildDate() << "\n";
    log << "command line: ";
    for (int i = 0; i < argc; ++i) log << argv[i];
    log << "\n";

    if (platform::IsWindowsVersionAtLeast(10, 0, 0))
        log << "windows 10 ?\n";
    else if (platform::IsWindowsVersionAtLeast(6, 2, 0))
        log << "windows 8 ?\n";
    else if (platform::IsWindowsVersionAtLeast(6, 1, 0))
        log << "windows 7\n";
}

// Writes version.txt; false when it cannot be written.
bool WriteVersionFile() {
    int fd = ::open("version.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const char* text = VersionText();
    size_t len = std::strlen(text);
    bool ok = ::write(fd, text, len) == static_cast<ssize_t>(len);
    if (::close(fd) != 0) ok = false;
    return ok;
}

// Answers a build-script word; -1 means "start normally".
int AnswerCommandWord(const std::string& word) {
    if (word == "devbuild" || word == "steambuild" || word == "demobuild") return 0;
    if (word == "itchbuild") return 1;
    if (word == "writeversion") {
        if (!WriteVersionFile()) {
            Logger::Get() << "could not write version.txt\n";
            return 2;
        }
        return 0;
    }
    if (word == "sleep") platform::SleepMs(6000);
    return -1;
}

// The game's seven fonts, in this order; files are read now, glyphs come later on
// the render thread.
void LoadGameFonts(Game& game) {
    game.m_FontVT323.Load("Fonts/VT323-Regular.ttf", 1.0f);
    game.m_FontRajdhaniBold.Load("Fonts/Rajdhani-Bold.ttf", 1.0f);
    game.m_FontRajdhaniBold2.Load("Fonts/Rajdhani-Bold.ttf", 1.0f);
    game.m_FontRajdhaniRegular.Load("Fonts/Rajdhani-Regular.ttf", 1.0f);
    game.m_FontRobotoMonoLight.Load("Fonts/RobotoMono-Light.ttf", 1.0f);
    game.m_FontRobotoMonoLightItalic.Load("Fonts/RobotoMono-LightItalic.ttf", 1.0f);
    game.m_FontPressStart2P.Load("Fonts/PressStart2P-Regular.ttf", 0.75f);
}

// The banners over a finished race: font, size and mode, string, flags, colours.
void SetUpResultBanners(Game& game) {
    struct Banner {
        RenderText& text;
        const char* string;
        sf::Color fill;
        sf::Color outline;
    };
    const Banner banners[] = {
        {game.m_SuccessText, "SUCCESS", sf::Color::White, sf::Color::White},
        {game.m_FailedText, "FAILED", sf::Color(255, 0, 0, 255), sf::Color(0, 0, 0, 0)},
        {game.m_TryAgainText, "TRY AGAIN", sf::Color(255, 255, 255, 255), sf::Color(0, 0, 0, 0)},
    };
    for (const Banner& banner : banners) {
        banner.text.SetFont(&game.m_FontRajdhaniBold2, 0.087f, 1);
        banner.text.SetString(banner.string);
        banner.text.m_Centered = true;
        banner.text.m_DoBloom = true;
        banner.text.SetColors(banner.fill, banner.outline);
    }
}

// The judgement popups, made with the banners.
void SetUpJudgementTexts(Game& game) {
    struct Popup {
        RenderText& text;
        const char* string;
        sf::Color fill;
    };
    const Popup popups[] = {
        {game.m_SyncText, "SYNCHRONIZED", sf::Color(255, 255, 255, 255)},
        {game.m_GreatText, "GREAT", sf::Color(120, 255, 120, 255)},
        {game.m_GoodEarlyText, "GOOD", sf::Color(255, 220, 90, 255)},
        {game.m_GoodLateText, "GOOD", sf::Color(255, 220, 90, 255)},
        {game.m_BadText, "BAD", sf::Color(255, 90, 90, 255)},
        {game.m_MissText, "MISS", sf::Color(255, 0, 0, 255)},
        {game.m_TooLateText, "TOO LATE", sf::Color(255, 0, 0, 255)},
    };
    for (const Popup& popup : popups) {
        popup.text.SetFont(&game.m_FontRajdhaniBold, 0.04f, 1);
        popup.text.SetString(popup.string);
        popup.text.m_Centered = true;
        popup.text.SetColors(popup.fill, sf::Color(0, 0, 0, 0));
    }
}

}  // namespace

const char* VersionText() { return KORVANE_VERSION_TEXT; }

int GameMain(int argc, char** argv) { return GameMain(argc, argv, {}); }

int RunGameMainGuarded(int argc, char** argv, const std::function<void(Game&)>& beforeLoop) {
    return RunMainThreadGuarded([&] { return GameMain(argc, argv, beforeLoop); },
                                [](const platform::CrashInfo& info) { MainThreadCrashFilter(info); });
}

int RunMainThreadGuarded(const std::function<int()>& body,
                         const std::function<void(const platform::CrashInfo&)>& report) {
    int result = 0;
    // A fault can leave a lock held that the report or the other threads' shutdown
    // needs (malloc's, or the display's when it struck inside an X call): the
    // process ends 3 s after the fault however far they got.
    CrashEnder ender(3000);
    const bool finished = platform::RunGuarded(
        "main thread", [&] { result = body(); },
        [&](const platform::CrashInfo& info) {
            ender.Wake();
            report(info);
        });
    // After a fault the shutdown never ran: stop the input thread before the
    // process exit tears down what it uses.
    if (g_Game && g_Game->m_InputPollingThread.joinable()) {
        g_QuitInputThread = true;
        g_Game->m_InputPollingThread.join();
    }
    // Likewise the audio thread, which mixes from the Game and the mixer's globals.
    if (g_Game && g_Game->m_AudioOutputThread.joinable()) g_Game->TearDownAudio();
    if (!finished) EndAfterCrash();
    return result;
}

void EndAfterCrash() {
    // The render thread may still be drawing: the exit's destructors would take the
    // window, the GL context and the Game from under it, and the process would die
    // of that now and then. Once the report is in the log file, end here. The
    // first caller ends the process; a second one waits for that.
    static std::atomic<bool> s_Ending{false};
    if (s_Ending.exchange(true))
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    // The faulting thread may hold the log's lock: then the line is lost, not the end.
    if (Logger::Get().TryLog("ending after the crash report\n", 500)) Logger::Flush(2000);
    std::fflush(nullptr);
    std::_Exit(0);
}

int GameMain(int argc, char** argv, const std::function<void(Game&)>& beforeLoop) {
    // SFML's clipboard is used from this thread only; others queue their texts.
    platform::SetClipboardMainThread();
    // What the platform layer cannot do goes to the game's log.
    platform::SetLogSink([](const std::string& line) { Logger::Get().Log(line); });
    g_Game = new Game();
    Game* game = g_Game;
    WriteBanner(argc, argv);

    if (argc >= 2) {
        int answer = AnswerCommandWord(argv[1]);
        if (answer >= 0) return answer;
    }

    g_NewestPlaybackPosition.store(&g_PlaybackPositions[0], std::memory_order_release);
    game->Initialize(nullptr);
    game->SetUpAudio();
    g_AutoPlay = false;
    g_Handicap = false;
    game->SetUpScreen();
    Logger::Get() << "Loading fonts\n";
    LoadGameFonts(*game);
    SetUpResultBanners(*game);
    SetUpJudgementTexts(*game);
    game->StartRenderer();
    game->GoToScreen(std::make_unique<LoadingScreen>());
    // Joined by the shutdown once told to quit, so it never outlives the Game.
    game->m_InputPollingThread = std::thread(&Game::InputPollingThread, game);
    if (beforeLoop) beforeLoop(*game);
    bool quitRequested = RunMainLoop(*game);

    ShutdownGame(game, quitRequested);
    return 0;
}

bool WaitForAudioThread(Game& game, uint32_t timeoutMs) {
    if (!game.m_AudioOutputThread.joinable()) return true;
    uint32_t start = platform::TickCount32();
    while (!game.m_AudioThreadFinished.load()) {
        if (platform::TickCount32() - start >= timeoutMs) return false;
        platform::SleepMs(5);
    }
    game.m_AudioOutputThread.join();
    return true;
}

namespace {

// Each step of the shutdown names itself to the main thread's watchdog, so a
// stall there is reported with its step rather than the main loop's last label.
// Each step has the watchdog's whole time: only a step that stalls is stuck, not
// a shutdown of several slow steps (a render thread join, then the audio's).
void ShutdownStep(const char* label) {
    g_MainThreadWatchdog.Hear();
    g_MainThreadWatchdog.SetState(label);
    if (g_MainLoopStepRecord) g_MainLoopStepRecord->push_back(label);
}

}  // namespace

void ShutdownGame(Game* game, bool quitRequested) {
    Logger& log = Logger::Get();
    if (quitRequested) {
        ShutdownStep("shutdown: clearing particles");
        game->DoRendererEvent(RenderEvent_ClearParticles, nullptr, true);
        ShutdownStep("shutdown: leaving the current screen");
        game->GoToScreen(nullptr);
        log << "m_QuitGame is true\n";
    }
    ShutdownStep("shutdown: joining the input thread");
    g_QuitInputThread = true;
    if (game->m_InputPollingThread.joinable()) game->m_InputPollingThread.join();
    platform::StopListeningForKeys();
    ShutdownStep("shutdown: stopping the title music");
    game->StopTitleMusic();
    // A loading screen left mid-load waits here for its thread; the loop's
    // watchdog hears from this thread meanwhile.
    for (;;) {
        bool running = false;
        for (const auto& screen : game->m_ScreensToDelete) running = running || (screen && screen->HasRunningThread());
        if (!running) break;
        g_MainThreadWatchdog.Tick();
        ShutdownStep("shutdown: waiting for loading threads");
        platform::SleepMs(5);
    }
    ShutdownStep("shutdown: deleting queued screens");
    DeleteQueuedScreens(true);
    // Picture loaders still reading finish here, and the pictures go while the
    // renderer can still delete their textures.
    ShutdownStep("shutdown: background images");
    BackgroundImages::Instance().Shutdown();
    log << "main loop exited - killing renderer\n";
    ShutdownStep("shutdown: killing the renderer");
    game->KillRenderer();
    log << "tearing down audio\n";
    ShutdownStep("shutdown: tearing down audio");
    game->TearDownAudio();
    // Requests no mixer took (the title music's stop, above all) would keep their
    // instruments alive past the end; only once the audio thread is gone.
    ShutdownStep("shutdown: deleting retired instruments");
    if (game->m_AudioThreadFinished.load()) {
        if (size_t dropped = DropQueuedNotes()) log << "dropped " << static_cast<uint64_t>(dropped) << " queued notes\n";
    }
    DeleteRetiredInstruments();
    // Each save is a step of its own for the loop's watchdog: a slow disk must not
    // read as a stuck main thread.
    g_MainThreadWatchdog.Tick();
    log << "saving settings\n";
    ShutdownStep("shutdown: saving settings");
    game->SaveSettings(false);
    g_MainThreadWatchdog.Tick();
    SaveProgress(false);
    g_MainThreadWatchdog.Tick();

    ShutdownStep("shutdown: waiting for the audio thread");
    bool audioEnded = WaitForAudioThread(*game, 2000);
    ShutdownStep("shutdown: announcer clips");
    // Announcer clips wait for the audio thread to let go of their sound; with
    // it gone they are released here, or left to the process exit with it.
    if (audioEnded)
        Announcer::StopClipThreads();
    else
        Announcer::AbandonClipThreads();
    g_MainThreadWatchdog.MarkExited();
    if (!audioEnded) {
        // The audio thread may still read the Game; leave it to the process exit.
        game->m_AudioOutputThread.detach();
        log << "audio thread did not end within 2000 ms; leaving the game object in place\n";
        return;
    }
    delete game;
    if (g_Game == game) g_Game = nullptr;
}
