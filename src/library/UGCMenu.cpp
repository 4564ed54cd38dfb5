/*
 * Runs the user-track menu of the arcade list: closing it, and carrying out the command chosen in
 * it. Being open is kept in two places, the screen's m_TrackEditorMenuOpen flag and the modal
 * focus, and whatever closes the menu from input or a command has to clear both. Commands get the
 * screen as their context pointer and are told apart by the address of the selected item.
 */
#include "library/UGCMenu.h"

#include <SFML/Window/Event.hpp>

#include <memory>
#include <mutex>
#include <string>

#include "core/Game.h"
#include "library/SongSelectionScreen.h"
#include "library/UserTracks.h"
#include "platform/OpenExternal.h"
#include "platform/WindowState.h"

namespace {
constexpr int kUgcMenuButtonB = 3;

void CloseUserTrackMenu(SongSelectionScreen& screen) {
    screen.m_TrackEditorMenuOpen.store(false, std::memory_order_relaxed);
    SetModalFocus(&screen.m_UGCMenu, false);
}
}  // namespace

UGCMenu::~UGCMenu() {
    SetModalFocus(this, false);
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    Clear();
}

void UGCMenu::HandleInput() {
    Game& game = *Game::Get();
    // Both event lists are searched before acting, so several closing keys in one frame close the
    // menu once. The return below skips Menu::HandleInput, so the closing frame's input does not
    // reach the items as well.
    bool close = false;
    for (const ControllerEvent& event : game.m_FrameControllerEvents)
        if (event.released == 0 && event.button == kUgcMenuButtonB) close = true;
    for (const sf::Event& event : game.m_FrameEvents)
        if (event.type == sf::Event::KeyPressed &&
            (event.key.code == sf::Keyboard::Escape || event.key.code == sf::Keyboard::F2))
            close = true;
    if (close) {
        SetModalFocus(this, false);
        if (m_Screen) m_Screen->m_TrackEditorMenuOpen.store(false, std::memory_order_relaxed);
        return;
    }
    Menu::HandleInput();
}

void SongSelectionScreen::OnUserTrackCommand(void* context) {
    SongSelectionScreen& screen = *static_cast<SongSelectionScreen*>(context);
    // Read before the menu closes. An item that matches none of the branches below, such as
    // cancel, simply closes it.
    MenuItem* chosen = screen.m_UGCMenu.GetSelectedItem();
    CloseUserTrackMenu(screen);
    if (chosen == &screen.m_CreateTrackCommand) {
        screen.m_TextPrompt.Open(
            "ENTER A NAME FOR THE NEW TRACK",
            [](std::string text, bool accepted) {
                if (accepted) CreateNewTrack(text);
            },
            "");
    } else if (chosen == &screen.m_RefreshTracksCommand) {
        RefreshUserTracks();
    } else if (chosen == &screen.m_OpenTracksFolderCommand) {
        Game& game = *Game::Get();
        // The asset folder ends in a separator already: one is enough.
        std::string folder = game.m_AssetFolder;
        if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
        // A refused folder is logged by the launcher and leaves the window as it is.
        if (!platform::OpenExternal(folder + "\\Tracks")) return;
        const unsigned long window = game.m_Window ? static_cast<unsigned long>(game.m_Window->getSystemHandle()) : 0;
        platform::CurrentWindowState().Minimise(window);
    }
}

void SongSelectionScreen::OnReadmeCommand(void* context) {
    SongSelectionScreen& screen = *static_cast<SongSelectionScreen*>(context);
    // The path is joined without a separator, so it relies on the asset folder ending in one.
    platform::OpenExternal(Game::Get()->m_AssetFolder + "Tracks\\readme.txt");
    CloseUserTrackMenu(screen);
}
