/*
 * Handles input and drawing for the race settings shown over the arcade list. Button clicks,
 * controller presses and keys are merged into one start and one back request per frame. Start goes
 * to the screen, back closes the menu and stores the chosen settings in the Game, and without
 * either the input goes on to the base Menu.
 */
#include "library/RaceMenu.h"

#include <GL/glew.h>

#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>

#include "core/Game.h"
#include "graphics/GlCheck.h"
#include "library/SongSelectionScreen.h"

namespace {

constexpr int kRaceMenuPadA = 2;
constexpr int kRaceMenuPadB = 3;

KeyBinding RaceMenuKey(sf::Keyboard::Key key) { return KeyBinding{static_cast<int>(key), false, false, false}; }

}  // namespace

RaceMenu::RaceMenu(float lineHeight) : Menu(lineHeight, 1) {
    Game* game = Game::Get();
    FontInfo* bold = game ? &game->m_FontRajdhaniBold : nullptr;
    const ScreenRect unplaced{0.0f, 0.0f, 0.0f, 0.018f};
    m_BackButton.Init(unplaced, bold, "BACK", kRaceMenuPadB, RaceMenuKey(sf::Keyboard::Escape), -1,
                      [this] { m_BackPressed = true; });
    m_StartButton.Init(unplaced, bold, "START", kRaceMenuPadA, RaceMenuKey(sf::Keyboard::Enter), -1,
                       [this] { m_StartPressed = true; });
    // The parent links and the callbacks above hold this menu's address, so it has to stay where
    // it was built.
    m_BackButton.m_Parent = this;
    m_StartButton.m_Parent = this;
    m_CornerButtons.AddWidget(&m_StartButton);
    m_CornerButtons.AddWidget(&m_BackButton);
}

RaceMenu::~RaceMenu() {
    // A screen that goes while its menu is open must not leave it in the focus stack.
    if (IsInModalFocusStack(this)) SetModalFocus(this, false);
}

void RaceMenu::HandleInput() {
    Game* game = Game::Get();
    if (!game || !m_Screen) return;
    // Read before the buttons: a click counts at the next frame.
    bool start = m_StartPressed;
    bool back = m_BackPressed;
    m_CornerButtons.HandleInput();
    // Runs before the requests are acted on, so StartRace sees the items with the rules applied.
    if (game->m_NumPlayers == 1) m_Screen->ApplyRaceItemRules();

    for (const ControllerEvent& event : game->m_FrameControllerEvents) {
        if (event.released != 0) continue;
        if (event.button == kRaceMenuPadA) start = true;
        if (event.button == kRaceMenuPadB) back = true;
    }
    for (const sf::Event& event : game->m_FrameEvents) {
        if (event.type != sf::Event::KeyPressed) continue;
        if (event.key.code == sf::Keyboard::Enter) start = true;
        if (event.key.code == sf::Keyboard::Escape) back = true;
    }

    // Start wins when both requests arrive in one frame, and the return keeps the same key press
    // from reaching the menu items.
    if (start) {
        m_Screen->StartRace();
        return;
    }
    if (back) {
        SetModalFocus(this, false);
        m_Screen->m_RaceMenuOpen = false;
        if (int32_t* tier = game->CurrentRigTier()) *tier = 4;
        game->m_SavedNumRivals = m_Screen->m_RivalsItem.m_Value;
        // Index 1 is stored as mode 1 and any other index as 2, the value SavePlayerCourseRank
        // takes for the time rank.
        const int32_t mode = m_Screen->m_ModeItem.m_SelectedIndex == 1 ? 1 : 2;
        game->m_RaceMode = mode;
        game->m_SavedRaceType = mode;
        return;
    }
    Menu::HandleInput();
}

// START and BACK stacked in the corner, then the items downwards from (x, y).
void RaceMenu::DrawAt(float x, float y) {
    // Without this, depth left by the 3D scene could hide parts of the menu.
    GL_CHECK(glDisable(GL_DEPTH_TEST));
    m_CornerButtons.Draw();
    Menu::DrawAt(x, y);
}
