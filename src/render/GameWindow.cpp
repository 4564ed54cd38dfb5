// The game window: creation from the settings, the pause menu's rows, and the
// rebuild of window, render thread and GPU objects for new video settings.
#include <SFML/Graphics/RenderWindow.hpp>

#include <cmath>
#include <string>

#include "core/Game.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "core/RelaxedAccess.h"
#include "platform/LocaleLock.h"
#include "platform/Keyboard.h"
#include "platform/RawMouse.h"
#include "platform/WindowState.h"
#include "platform/X11Connection.h"
#include "render/RenderGlSetup.h"
#include "render/SfmlErrorLog.h"
#include "render/WindowPlacement.h"

namespace {

// The finiteness test is needed because NaN compares false with 1. Sides under 1 are refused too,
// since SetUpScreen casts them to unsigned: 0.5 would become 0, and a negative value has no valid
// conversion.
bool UnusableSide(float side) { return !std::isfinite(side) || side < 1.0f; }

}  // namespace

void Game::DefaultWindowRectangle(unsigned desktopWidth, unsigned desktopHeight) {
    const WindowRectangle area = DefaultWindowArea(desktopWidth, desktopHeight);
    m_WindowX = area.x;
    m_WindowY = area.y;
    m_WindowW = area.width;
    m_WindowH = area.height;
}

// The switch only picks the log message. The rectangle is copied back from the placement whatever
// the change was, so PlaceWindowOnDesktop alone decides the final position and size.
void Game::KeepWindowOnDesktop(unsigned desktopWidth, unsigned desktopHeight) {
    Logger& log = Logger::Get();
    const WindowRectangle wanted{m_WindowX, m_WindowY, m_WindowW, m_WindowH};
    const WindowPlacement placed = PlaceWindowOnDesktop(wanted, DefaultWindowArea(desktopWidth, desktopHeight),
                                                        platform::CurrentWindowState().Monitors());
    switch (placed.change) {
        case WindowPlacementChange::None:
            break;
        case WindowPlacementChange::MovedOnto:
            log << "\twindow in settings.json reaches off the screen at " << wanted.x << " " << wanted.y
                << ", moved onto it\n";
            break;
        case WindowPlacementChange::OffEveryScreen:
            log << "\twindow position in settings.json off every screen: " << wanted.x << " " << wanted.y
                << ", using the default\n";
            break;
        case WindowPlacementChange::TooLarge:
            log << "\twindow size in settings.json larger than every screen: " << wanted.width << " x "
                << wanted.height << ", using the default\n";
            break;
    }
    m_WindowX = placed.rectangle.x;
    m_WindowY = placed.rectangle.y;
    m_WindowW = placed.rectangle.width;
    m_WindowH = placed.rectangle.height;
}

// Repairs the stored sizes, opens the window, checks its context and then sets up input and the
// pause menu. Without a display, or after a refused context, m_Window is null and the window steps
// are skipped, but the joystick and pause menu are still set up. ChangeVideoSettings runs this
// again after TearDownScreen, so each step must bear repetition.
void Game::SetUpScreen() {
    Logger& log = Logger::Get();
    log << "SetUpScreen()\n";
    RouteSfmlErrorsToLog();
    const bool display = platform::HasDisplay();
    if (display) {
        sf::VideoMode desktop;
        {
            // SFML opens its display here; the narrator may be starting its engine.
            platform::LocaleLock locale;
            desktop = sf::VideoMode::getDesktopMode();
        }
        // A width of exactly 0 takes the default rectangle without a message. Other unusable
        // sizes, such as a height of 0 beside a width of 800, are logged first. Either way the
        // position is replaced along with the size.
        if (m_WindowW == 0.0f) {
            DefaultWindowRectangle(desktop.width, desktop.height);
        } else if (UnusableSide(m_WindowW) || UnusableSide(m_WindowH)) {
            log << "\twindow size in settings.json unusable: " << m_WindowW << " x " << m_WindowH
                << ", using the default\n";
            DefaultWindowRectangle(desktop.width, desktop.height);
        }
        // This follows the size repairs so that the placement works on a usable rectangle. In full
        // screen the stored window rectangle is not fitted to the monitors.
        if (!m_Fullscreen) KeepWindowOnDesktop(desktop.width, desktop.height);
        if (m_Fullscreen && (UnusableSide(m_ScreenWidth) || UnusableSide(m_ScreenHeight))) {
            log << "\tfull-screen size in settings.json unusable: " << m_ScreenWidth << " x " << m_ScreenHeight
                << ", using the desktop\n";
            m_ScreenWidth = static_cast<float>(desktop.width);
            m_ScreenHeight = static_cast<float>(desktop.height);
        }
    }
    log << "\tfullscreen: " << m_Fullscreen << "\n";
    log << "\tmaximized: " << m_Maximized << "\n";
    const float width = m_Fullscreen ? m_ScreenWidth : m_WindowW;
    const float height = m_Fullscreen ? m_ScreenHeight : m_WindowH;
    log << "\tresolution: " << width << " " << height << "\n";

    if (!display) {
        log << "\tno display: running without a window\n";
    } else {
        sf::ContextSettings settings(16, 0, 0, 3, 3, sf::ContextSettings::Core, false);
        // In SFML's style bits the two values differ only by 8, the full-screen flag; both have
        // title bar, resize and close.
        const sf::Uint32 style = m_Fullscreen ? 15u : 7u;
        {
            // The window's input method reads the locale.
            platform::LocaleLock locale;
            m_Window = std::make_unique<sf::RenderWindow>(
                sf::VideoMode(static_cast<unsigned>(width), static_cast<unsigned>(height), 32), "KORVANE", style,
                settings);
        }
        // SFML may hand back a different context from the one asked for, so the check reads what
        // was really created: 4.1 core passes, while 3.2 core and a 4.6 compatibility context are
        // refused.
        const sf::ContextSettings got = m_Window->getSettings();
        const bool core = (got.attributeFlags & sf::ContextSettings::Core) != 0;
        if (got.majorVersion < 3 || (got.majorVersion == 3 && got.minorVersion < 3) || !core) {
            log << "ERROR: no OpenGL 3.3 core context; got " << static_cast<int>(got.majorVersion) << "."
                << static_cast<int>(got.minorVersion) << (core ? " core" : " compatibility") << ", shutting down\n";
            // Dropping the window makes the m_Window tests below skip their steps. The function
            // still runs to its end, and the quit flag asks the game to stop.
            m_Window.reset();
            RelaxedStore(m_QuitGame, true);
        }
    }
    if (m_Window) {
        // Also for a window no render thread ever draws in (tests, a start that ends early).
        KeepGlDriverLoadedForLeakCheck();
        // The render thread takes the context.
        m_Window->setActive(false);
        m_Window->setMouseCursorVisible(false);
        m_CursorShown = false;
        // SFML centres a new window by the screen's width alone, so on a wide
        // screen its foot hangs off the bottom. A window manager places it itself.
        if (!m_Fullscreen) {
            platform::WindowStateControl& control = platform::CurrentWindowState();
            if (control.HasWindowManager()) {
                log << "\twindow placed by the window manager\n";
            } else {
                // The cast drops the fraction, so a stored position of 100.7 becomes pixel 100.
                const int x = static_cast<int>(m_WindowX), y = static_cast<int>(m_WindowY);
                control.Move(static_cast<unsigned long>(m_Window->getSystemHandle()), x, y);
                log << "\twindow position: " << x << " " << y << "\n";
            }
        }
    }
    SetJoystickHandling();
    if (m_Window && m_Maximized)
        platform::CurrentWindowState().Maximise(static_cast<unsigned long>(m_Window->getSystemHandle()));
    // The input thread's keys are the window's key events: listened for from here.
    if (m_Window) platform::ListenForKeys(static_cast<unsigned long>(m_Window->getSystemHandle()));
    // Registration is tried only when a window exists. A failure is reported on screen and in the
    // log, and the setup carries on.
    if (m_Window && !platform::CurrentRawMouse().Register()) {
        GetScreenChannel() << "failed to register for raw mouse input";
        log << "ERROR - failed to register for raw mouse input";
    }
    FillPauseMenu();
}

// Runs on every SetUpScreen, so the menu is cleared before its rows are added again. The rows are
// members of Game and the menu is given their addresses; the order of the init calls is the order
// in which they are added.
void Game::FillPauseMenu() {
    Menu& menu = m_PauseMenu;
    menu.m_ArrowXOffset = 0.315f;
    menu.InvokeSetUp();
    menu.Clear();
    // Init gives every row its fonts at the menu's line height and mode 2; the
    // labels a row carries now (practice mode's among them) stay.
    auto init = [&menu](MenuItem& row) {
        // Label and help are copied first, so that Init is not handed references to the very
        // fields of the row it is setting up.
        const std::string label = row.m_Text;
        const std::string help = row.m_Help;
        row.Init(&menu, label, help, nullptr, nullptr);
        menu.AddItem(&row);
    };
    init(m_PauseResume);
    init(m_PauseRestart);
    m_PauseQuit.m_GapAfter = true;
    init(m_PauseQuit);

    SelectionItem& scroll = m_PauseScrollSpeed;
    // Without this the choices of an earlier fill would stay and the list would grow with each
    // change of video settings.
    scroll.ClearChoices();
    scroll.AddChoice("DEFAULT", "", 0);
    for (int speed = 100; speed <= 300; speed += 5) {
        scroll.AddChoice(std::to_string(speed), "", 0);
        // The stored speed is an offset from 100. A value of 50 matches the choice "150", at index
        // 11 because "DEFAULT" holds index 0 and "100" index 1. A value that matches no step
        // leaves the selection alone.
        if (speed == m_ScoreModeScrollSpeed + 100)
            scroll.SetSelected(static_cast<int>(scroll.m_Choices.size()) - 1, false);
    }
    scroll.m_ArrowSpacing = 0.179f;
    init(scroll);

    m_PauseGameSpeed.m_Value = static_cast<float>(m_GameSpeed);
    m_PauseGameSpeed.m_Step = 0.05f;
    m_PauseGameSpeed.m_Minimum = 0.1f;
    m_PauseGameSpeed.m_Maximum = 2.0f;
    m_PauseGameSpeed.m_ShowAsPercentage = true;
    // The speed is stored before SetJudgementWindows runs, so that call already sees the new
    // value.
    m_PauseGameSpeed.m_OnChange = [this] {
        m_GameSpeed = static_cast<double>(m_PauseGameSpeed.m_Value);
        SetJudgementWindows();
    };
    init(m_PauseGameSpeed);

    m_PauseAutoplay.m_Value = false;
    m_PauseAutoplay.m_OnChange = [](bool on) { g_AutoPlay = on; };
    init(m_PauseAutoplay);
    init(m_PauseSetRestartPoint);
    m_PausePracticeMode.m_SpaceBefore = menu.m_LineHeight;
    init(m_PausePracticeMode);
}

void Game::TearDownScreen() {
    Logger::Get() << "TearDownScreen()\n";
    m_Window.reset();
    Logger::Get() << "\ttore down screen\n";
}

// The order matters. The old render thread must release its GPU objects while it and its context
// still exist, and it must be gone before its window is destroyed. The new window has to exist
// before the new render thread starts, and that thread then recreates the assets and afterwards
// the textures. The paused flag spans the whole sequence.
void Game::ChangeVideoSettings() {
    Logger& log = Logger::Get();
    m_RendererPaused.store(true, std::memory_order_relaxed);
    log << "Changing video settings!\n";
    DoRendererEvent(RenderEvent_ReleaseTagged, nullptr, true);
    log << "\ttore down all assets\n";
    KillRenderer();
    log << "\tkilled renderer\n";
    TearDownScreen();
    SetUpScreen();
    log << "\tset up screen\n";
    StartRenderer();
    log << "\tstarted renderer\n";
    DoRendererEvent(RenderEvent_RecreateAll, nullptr, true);
    log << "\trecreated all assets\n";
    DoRendererEvent(RenderEvent_CreateTextures, nullptr, true);
    log << "\tcreated textures\n";
    m_RendererPaused.store(false, std::memory_order_relaxed);
    // Sets the screen that is already current once more, after the new assets exist and the pause
    // flag is cleared.
    SetCurrentScreen(m_CurrentScreen);
}
