/*
 * Loads the game's content on a separate thread while a warning and an animated line are shown.
 * SetUp starts LoadingThread, which runs the steps, fills the product catalogue and then raises
 * atomic flags. Update remembers a press, and once the done flag is up it requests the title music
 * and waits for TitleMusicSettled before switching to the title screen. The done flag is stored
 * with release and read with acquire, so a thread that sees it set also sees what was loaded.
 */
#include "ui/LoadingScreen.h"

#include <SFML/Window/Event.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "audio/Announcer.h"
#include "campaign/CampaignStartup.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "library/LibraryStartup.h"
#include "library/ProductManager.h"
#include "library/SongLibrary.h"
#include "platform/Thread.h"
#include "render/ParticleKinds.h"
#include "screens/TitleScreen.h"
#include "story/ItemCatalogue.h"
#include "ui/Narrator.h"

std::atomic<bool> LoadingScreen::s_LoadingDone{false};

LoadingScreen::LoadingScreen() {
    m_DrawRaceBehind = false;
    // Game::SetCurrentScreen reads this: 0 makes it set m_InputPollOnMenuScreen.
    m_FastInput = 0;
}

LoadingScreen::~LoadingScreen() {
    // Destroying a joinable std::thread would end the program, so this blocks until the loading
    // steps are over.
    if (m_Thread.joinable()) m_Thread.join();
}

std::string LoadingScreen::LoadingLine(int32_t clockMs) {
    // The remainder keeps the sign of the clock, so a negative time is lifted into 0 to 1999: -300
    // becomes 1700 and shows three dots, while 2750 becomes 750 and shows one.
    int32_t phase = clockMs % 2000;
    if (phase < 0) phase += 2000;
    if (phase < 500) return "LOADING    ";
    if (phase < 1000) return "LOADING.   ";
    if (phase < 1500) return "LOADING..  ";
    return "LOADING... ";
}

void LoadingScreen::SetUpTexts() {
    Game& game = *Game::Get();
    struct Line {
        RenderText& text;
        FontInfo* font;
        float size;
        const char* string;
    };
    // The loading line has no string here because Draw sets it from the clock on each call while
    // loading lasts.
    const Line lines[] = {
        {m_LoadingText, &game.m_FontRobotoMonoLight, 0.02f, nullptr},
        {m_PressAnyButtonText, &game.m_FontRobotoMonoLight, 0.02f, "PRESS ANY BUTTON TO CONTINUE"},
        {m_WarningTitle, &game.m_FontRajdhaniBold, 0.05f, "PHOTOSENSITIVITY WARNING"},
        {m_WarningLine1, &game.m_FontRajdhaniRegular, 0.025f, "THIS GAME PRODUCES FLASHING LIGHTS AND PATTERNS"},
        {m_WarningLine2, &game.m_FontRajdhaniRegular, 0.025f, "THAT MAY CAUSE SEIZURES IN SOME PEOPLE"},
    };
    for (const Line& line : lines) {
        line.text.SetFont(line.font, line.size, 1);
        line.text.m_Centered = true;
        if (line.string) line.text.SetString(line.string);
    }
}

void LoadingScreen::SetUp() {
    Game& game = *Game::Get();
    m_DoneLoading.store(false, std::memory_order_release);
    SetUpTexts();
    // Set before the thread starts: a thread that finished quickly would otherwise clear the flag
    // first, and it would then stay true for good. Assigning to m_Thread while it is joinable ends
    // the program, so SetUp must run once per screen.
    m_ThreadRunning.store(true, std::memory_order_release);
    m_Thread = std::thread(&LoadingScreen::LoadingThread, this);
    if (game.m_Narration == 1) Narrator::Get().Narrate("loading", false, true, false);
}

bool LoadingScreen::TitleMusicSettled(Game& game) {
    if (game.IsTitleMusicPlaying()) return true;
    if (m_MusicGaveUp) return true;
    // The music may never play: a missing or broken file, or no audio thread.
    const int32_t now = game.GetClockMilliseconds();
    // The wait counts from the first call, marked by -1 until then: first asked at 12000, it gives
    // up at 15000.
    if (m_MusicFirstRequestMs < 0) m_MusicFirstRequestMs = now;
    const char* reason = nullptr;
    if (game.TitleMusicFailed())
        reason = "the title music could not be loaded";
    else if (!game.m_AudioRunning.load(std::memory_order_relaxed))
        reason = "the audio thread is not running";
    else if (now - m_MusicFirstRequestMs >= kTitleMusicWaitMs)
        reason = "the title music did not start within 3000 ms";
    if (!reason) return false;
    Logger::Get() << "LoadingScreen: going on without title music: " << reason << "\n";
    // Remembered, so later calls agree at once and the reason is logged one time.
    m_MusicGaveUp = true;
    return true;
}

void LoadingScreen::Update() {
    Game& game = *Game::Get();
    // A press during loading is kept, so the player need not press again once loading ends.
    for (const sf::Event& event : game.m_FrameEvents) {
        if (event.type == sf::Event::KeyPressed) m_KeyPressed = true;
        if (event.type == sf::Event::MouseButtonPressed && event.mouseButton.button == sf::Mouse::Left)
            m_KeyPressed = true;
    }
    for (const ControllerEvent& event : game.m_FrameControllerEvents)
        if (event.released == 0) m_KeyPressed = true;
    if (!m_KeyPressed || !IsDoneLoading()) return;
    // Asking again for the file that loads or plays changes nothing.
    game.StartTitleMusic(0.85f);
    if (!TitleMusicSettled(game)) return;
    game.m_SpecialEventsEnabled = true;
    game.GoToScreen(std::make_unique<TitleScreen>());
}

void LoadingScreen::Draw() {
    Game& game = *Game::Get();
    const bool done = IsDoneLoading();
    if (done) {
        m_PressAnyButtonText.Draw(0.0f, 0.9f, 1.0f);
    } else {
        m_LoadingText.SetString(LoadingLine(game.GetClockMilliseconds()));
        m_LoadingText.Draw(0.0f, 0.9f, 1.0f);
    }
    m_WarningTitle.Draw(0.0f, 0.4f, 1.0f);
    m_WarningLine1.Draw(0.0f, 0.5f, 1.0f);
    m_WarningLine2.Draw(0.0f, 0.55f, 1.0f);
}

void LoadingScreen::RunLoadingSteps(Game& game, std::vector<double>* stepMs) {
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"dig up dlc list\n", [] { DigUpDlcFolders(); }},
        {"dig up particles\n", [] { LoadParticlesJson(); }},
        {"dig up announcers\n",
         [&game] {
             Announcer::LoadAll();
             game.SelectDefaultAnnouncers();
         }},
        {"load bitmaps and fonts\n", [&game] { LoadBitmapsAndFonts(game); }},
        {"dig up song data\n", [] { DigUpSongDataForAllProducts(); }},
        {"dig up campaigns\n", [] { DigUpCampaigns(); }},
        {"dig up items\n", [] { LoadItems(); }},
        {"load courses\n", [] { LoadCourses(); }},
        {"dig up mission nodes\n", [] { LoadMissions(); }},
        {"load dialog\n", [&game] { game.LoadDialogJson(); }},
        {"load sound effects\n", [&game] { LoadStartupSounds(game); }},
    };
    for (const auto& [line, step] : steps) {
        // Logged before the step runs, so the line of a step that hangs is the loading thread's
        // last; the timing starts after it.
        Logger::Get() << line;
        const auto start = std::chrono::steady_clock::now();
        step();
        if (stepMs)
            stepMs->push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
}

void LoadingScreen::LoadingThread(LoadingScreen* screen) {
    platform::SetCurrentThreadName("loading");
    Game& game = *Game::Get();
    RunLoadingSteps(game);
    // The catalogue's records are filled before the title screen can ask for
    // them: the done flag is this thread's last write to the screen.
    ProductManager::Get().Populate();
    Logger::Get() << "loading thread done\n";
    // A first-time player who has not chosen narration yet hears that the game
    // is ready; not when the screen was left already (a test program's own
    // first screen replaces it mid-load).
    if (!screen->m_Left.load(std::memory_order_acquire))
        Narrator::Get().Narrate("done loading, press any button", RelaxedLoad(game.m_Narration) == 2, true, false);
    s_LoadingDone.store(true, std::memory_order_release);
    screen->m_DoneLoading.store(true, std::memory_order_release);
    // Cleared last, after which this thread no longer touches the screen. HasRunningThread stays
    // true until then, which is what holds back the screen's deletion.
    screen->m_ThreadRunning.store(false, std::memory_order_release);
}
