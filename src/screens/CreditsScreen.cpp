/*
 * Types the credit lines one at a time onto the monitor-room terminals while a black cover hides
 * the waveform behind them. SetUp loads the picture, lines and start time; Update watches for an
 * exit input and hands over to the title; Draw runs the typing and composes the terminal image.
 * The two sides meet in relaxed atomics: Update writes the exit time that Draw fades by, and Draw
 * advances m_NextLine. Once the last line is typed, the terminal image is kept and only the room
 * around it is drawn again.
 */
#include "screens/CreditsScreen.h"

#include <GL/glew.h>
#include <SFML/Window/Event.hpp>

#include <memory>

#include "audio/PlayInstrument.h"
#include "core/Game.h"
#include "core/LogChange.h"
#include "core/GameHelpers.h"
#include "graphics/Draw2D.h"
#include "graphics/GlCheck.h"
#include "render/RenderEvent.h"
#include "screens/TitleScreen.h"
#include "story/TerminalText.h"
#include "ui/Narrator.h"

namespace {
constexpr int kCreditsButtonA = 2;
constexpr int kCreditsButtonB = 3;
}  // namespace

// Builds a new vector on each call; SetUp keeps the one that is typed and narrated. The order here
// is the typing order, long entries are broken by hand, and an empty string takes a turn like any
// other line.
std::vector<std::string> CreditsScreen::CreditLines() {
    return {
        "Mira Solberg - game design and programming",
        "Tobias Renk - narrative design",
        "Ada Varga and Lio Marsh - script writing",
        "Nell Okafor and Brightfold Studio - user interface design",
        "Title music - Jonas Feld and Kira Tamm",
        "Petra Lind - character portraits",
        "",
        "Music credits:",
        "",
        "\"Neon Causeway\", \"Glass Orbit\",",
        "\"Low Tide Engine\" by Hollow Quay, used by permission",
        "",
        "\"Static Bloom\" by Vera Quill, used by permission",
        "",
        "\"Cold Circuit\", \"Parallax Run\" -",
        "by The Lattice Choir, used by permission",
        "",
        "\"Midnight Relay\" by Orbit Saint, used by permission",
        "",
        "\"Redline Psalm\", \"Vapor Gate\",",
        "\"Drift Theory\" by Kestrel Nine, used by permission",
        "",
        "\"Signal Fire\" by Juno Marrow, used by permission",
        "",
        "All other music by Jonas Feld, 2026",
    };
}

void CreditsScreen::SetUp() {
    Game& game = *Game::Get();
    m_SetUpTime.store(game.GetClockMilliseconds(), std::memory_order_relaxed);
    m_Picture.SetSource("Images\\creditsscreen.png", false);
    // The picture's texture exists before the first draw.
    game.DoRendererEvent(RenderEvent_CreateTextures, nullptr, true);
    m_Lines = CreditLines();
    game.ClearTerminalTexts();
    // Lights and fog may have changed since the room was last drawn.
    game.m_ScreenStuff.m_TerminalRoomCache.Invalidate();
}

void CreditsScreen::Update() {
    Game& game = *Game::Get();
    const int32_t now = game.GetClockMilliseconds();
    int32_t exitTime = m_ExitTime.load(std::memory_order_relaxed);
    if (exitTime == -1) {
        // Strictly more than 500 ms must have passed, so an input at exactly 500 is still dropped.
        // This keeps the press that opened the credits from closing them at once.
        if (now - m_SetUpTime.load(std::memory_order_relaxed) <= kFadeMs) return;
        bool leave = false;
        for (const sf::Event& event : game.m_FrameEvents) {
            if (event.type == sf::Event::KeyPressed &&
                (event.key.code == sf::Keyboard::Space || event.key.code == sf::Keyboard::Enter ||
                 event.key.code == sf::Keyboard::Escape))
                leave = true;
            if (event.type == sf::Event::MouseButtonPressed && event.mouseButton.button == sf::Mouse::Left)
                leave = true;
        }
        for (const ControllerEvent& event : game.m_FrameControllerEvents)
            if (event.released == 0 && (event.button == kCreditsButtonA || event.button == kCreditsButtonB))
                leave = true;
        if (!leave) return;
        // The stored time is no longer -1, so later inputs skip this block and cannot restart the
        // fade. The check below sees 0 ms in this frame and passes from 501 ms on.
        exitTime = now;
        m_ExitTime.store(exitTime, std::memory_order_relaxed);
        PlayInstrument(&game.m_MenuSelectionInstrument, 0, 1.0f, 0, false);
    }
    // Only once an exit was asked for: the screen stays open until then.
    if (now - exitTime > kFadeMs) game.GoToScreen(std::make_unique<TitleScreen>());
}

// Starts at most one line per call. The index is tested for range before it is used, and the
// newest text must have finished typing. After the 25th line the counter stands at 25, which ends
// the typing for good.
void CreditsScreen::TypeNextLine() {
    const int32_t next = m_NextLine.load(std::memory_order_relaxed);
    if (next < 0 || static_cast<size_t>(next) >= m_Lines.size() || !TerminalText::IsFrontFinished()) return;
    Game& game = *Game::Get();
    auto line = std::make_unique<TerminalText>();
    line->m_String = m_Lines[static_cast<size_t>(next)];
    TeletypeText& teletype = line->m_Teletype;
    teletype.m_Font = &game.m_FontVT323;
    teletype.m_Size = 0.035f;
    teletype.m_ScreenMode = 3;
    teletype.Start(line->m_String);
    teletype.SetSpeed(kTypingSpeed);
    // Ownership moves to the game here, so the line must be fully configured before this call and
    // not touched after it.
    game.AddTerminalText(std::move(line));
    m_NextLine.store(next + 1, std::memory_order_relaxed);
}

void CreditsScreen::Draw() {
    Game& game = *Game::Get();
    // An exit time of -1 becomes 4294967295 as an unsigned value, an end far in the future, so the
    // return half does not begin until Update stores a real time.
    const float x = TweenPingPong(0.0f, 1.0f, static_cast<uint32_t>(m_SetUpTime.load(std::memory_order_relaxed)),
                                  static_cast<uint32_t>(m_ExitTime.load(std::memory_order_relaxed)), 0.5f, 1.0f);
    // Once the black cover is opaque nothing of the waveform shows through it.
    const bool covered = x >= 1.0f;
    if (covered)
        game.SetSingleViewport();
    else
        game.DrawWaveformBackground();
    TypeNextLine();
    // With every line typed the terminal screen stays as it is: it is drawn
    // again only into new targets.
    const int targets = game.m_ScreenStuff.m_TargetsMade;
    // Starts at -1 and therefore redraws each frame while typing. If the last line finishes with
    // the count at 1, the value 1 is stored and the block is skipped; a count of 2 later forces a
    // new pass, because the new targets hold no credits yet.
    if (m_StillTerminalTargets != targets) {
        // Sampled before the draws, so the image that gets kept is one drawn with both textures
        // present. Without this test a terminal lacking its picture or scanlines could be frozen.
        const bool picturesReady = m_Picture.m_Texture && game.m_ScreenStuff.m_ScanlinesBitmap.m_Texture;
        game.m_ScreenStuff.BindTerminalFramebuffer(0);
        GL_CHECK(glClearColor(0.0f, 0.0f, 0.0f, 0.0f));
        GL_CHECK(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
        m_Picture.Draw({0.1f, 0.15f, 0.8f, 0.0f}, 0.75f, 2, 1);
        game.UpdateTerminalTexts();
        game.m_ScreenStuff.m_ScanlinesBitmap.Draw({0.0f, 0.0f, 1.0f, 1.0f}, 0.5f, 0, 3);
        if (picturesReady && m_NextLine.load(std::memory_order_relaxed) >= static_cast<int32_t>(m_Lines.size()) &&
            TerminalText::IsFrontFinished()) {
            m_StillTerminalTargets = targets;
            // The terminal is complete: what the window shows from here on stays.
            LogChange("credits: every line typed\n");
        }
    }
    // Needed in each frame, also when the terminal pass was skipped, since the cover and the room
    // belong in this target.
    game.m_ScreenStuff.BindFramebuffer();
    if (!covered) {
        // Here x is below 1, so 0.5 gives an alpha of 127. The cover goes over the waveform but
        // under the room, which is drawn after it.
        game.SetPackedColor(0, 0, 0, static_cast<uint8_t>(x * 255.0f));
        DrawFilledScreenRect(game, {0.0f, 0.0f, 1.0f, 1.0f}, 3);
    }
    game.SetPackedColor(255, 255, 255, 255);
    game.DrawTerminalRoom(covered);
}

void CreditsScreen::Announce() {
    std::string text = "credits.  press [backbutton] to go back. ";
    // An empty line adds only a full stop and a space. The lines come from SetUp, so it has to run
    // before this.
    for (const std::string& line : m_Lines) text += line + ". ";
    Narrator::Get().Narrate(text, false, true, false);
}
