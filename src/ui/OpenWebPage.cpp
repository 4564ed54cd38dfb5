/*
 * Runs the modal dialog that offers web addresses for opening or copying. Open splits the
 * comma-separated text into pairs of menu rows, takes modal focus and narrates the result;
 * HandleInput then passes input to the menu, whose static callbacks get the dialog back through
 * their context pointer. The open and copy callbacks work out the address from the selected row,
 * so the row order made by BuildCommands and the arithmetic in SelectedAddress must change
 * together. m_Open gates input, drawing and callbacks alike.
 */
#include "ui/OpenWebPage.h"

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Window/Event.hpp>

#include "audio/PlayInstrument.h"
#include "core/Game.h"
#include "platform/Clipboard.h"
#include "platform/OpenExternal.h"
#include "platform/WindowState.h"
#include "ui/DialogFrame.h"
#include "ui/TextHelpers.h"

namespace {

void PlayMenuSelection() {
    if (Game* game = Game::Get()) PlayInstrument(&game->m_MenuSelectionInstrument, 0, 1.0f, 0, false);
}

}  // namespace

OpenWebPage::OpenWebPage() {
    m_Menu.m_Parent = this;
    m_CancelCommand.m_Callback = &OpenWebPage::Close;
    m_CancelCommand.m_CallbackContext = this;
    Game* game = Game::Get();
    m_TitleText.SetFont(game ? &game->m_FontRajdhaniBold : nullptr, 0.024f, 1);
}

OpenWebPage::~OpenWebPage() {
    // The menu holds raw pointers to the commands, and members are destroyed in reverse order of
    // declaration, so the commands go before m_Menu. Clearing it first keeps it from holding
    // pointers to destroyed commands.
    SetModalFocus(this, false);
    m_Menu.Clear();
}

void OpenWebPage::BuildCommands(const std::string& addresses) {
    // The lock spans the whole rebuild, so a thread that takes the same mutex never meets a
    // half-built menu. The menu is emptied before the two vectors, because clearing them frees the
    // commands it points to.
    std::lock_guard<std::recursive_mutex> lock(m_Menu.m_Mutex);
    m_Menu.Clear();
    m_OpenCommands.clear();
    m_CopyCommands.clear();
    std::vector<std::string> pieces;
    SplitString(addresses, ',', pieces);
    const bool several = pieces.size() > 1;
    for (const std::string& address : pieces) {
        auto open = std::make_unique<MenuCommand>();
        auto copy = std::make_unique<MenuCommand>();
        open->Init(&m_Menu, several ? "OPEN PAGE IN BROWSER (" + address + ")" : "OPEN PAGE IN BROWSER", "",
                   &OpenWebPage::OpenInBrowser, this);
        copy->Init(&m_Menu, several ? "COPY URL (" + address + ")" : "COPY URL", "", &OpenWebPage::CopyUrl, this);
        m_Menu.AddItem(open.get());
        m_Menu.AddItem(copy.get());
        // Moving the unique_ptr leaves the command at its address, so the pointer just given to
        // the menu stays valid.
        m_OpenCommands.push_back(std::move(open));
        m_CopyCommands.push_back(std::move(copy));
    }
    m_CancelCommand.Init(&m_Menu, "CANCEL", "", &OpenWebPage::Close, this);
    m_Menu.AddItem(&m_CancelCommand);
}

void OpenWebPage::Open(std::string addresses, std::optional<std::string> title) {
    BuildCommands(addresses);
    // CANCEL is added in any case, so row 0 exists even when the split yields no address.
    m_Menu.SetSelected(0, true);
    m_Open = true;
    m_Addresses = addresses;
    if (title)
        m_TitleText.SetString(*title);
    else
        m_TitleText.SetString(addresses.find(',') != std::string::npos ? std::string("OPEN WEB SITE") : addresses);
    SetModalFocus(this, true);
    if (title)
        NarrateDialogLine(*title + " " + m_Menu.GetNarrationText());
    else
        NarrateDialogLine("open address: " + addresses + " " + m_Menu.GetNarrationText());
}

std::optional<std::string> OpenWebPage::SelectedAddress() const {
    std::vector<std::string> pieces;
    SplitString(m_Addresses, ',', pieces);
    // The first open command is row 0; each address has two rows.
    const int index = m_Menu.m_SelectedIndex.load() / 2;
    // With two addresses, rows 0 and 1 give 0, rows 2 and 3 give 1, and CANCEL on row 4 gives 2,
    // which is past the list and returns no address.
    if (index < 0 || index >= static_cast<int>(pieces.size())) return std::nullopt;
    return pieces[static_cast<size_t>(index)];
}

void OpenWebPage::CloseDialog() {
    m_Open = false;
    SetModalFocus(this, false);
}

void OpenWebPage::OpenInBrowser(void* context) {
    OpenWebPage* dialog = static_cast<OpenWebPage*>(context);
    if (!dialog->m_Open) return;
    const std::optional<std::string> address = dialog->SelectedAddress();
    // The address comes from content data: the launcher refuses anything but a
    // plain web address, and a refused one leaves the window where it is.
    const bool opened = address && platform::OpenExternal(*address);
    // The dialog closes whether or not the launch worked.
    dialog->CloseDialog();
    if (!opened) return;
    Game* game = Game::Get();
    const unsigned long window =
        game && game->m_Window ? static_cast<unsigned long>(game->m_Window->getSystemHandle()) : 0;
    platform::CurrentWindowState().Minimise(window);
}

void OpenWebPage::CopyUrl(void* context) {
    OpenWebPage* dialog = static_cast<OpenWebPage*>(context);
    if (!dialog->m_Open) return;
    const std::optional<std::string> address = dialog->SelectedAddress();
    PlayMenuSelection();
    if (address) platform::SetClipboardText(*address);
    dialog->CloseDialog();
}

void OpenWebPage::Close(void* context) {
    OpenWebPage* dialog = static_cast<OpenWebPage*>(context);
    if (!dialog->m_Open) return;
    PlayMenuSelection();
    dialog->CloseDialog();
}

void OpenWebPage::HandleInput() {
    if (!m_Open) return;
    m_Menu.HandleInput();
    // A menu command may have closed the dialog just now, and then the frame's remaining input is
    // no longer its concern.
    if (!m_Open) return;
    Game* game = Game::Get();
    if (!game) return;
    for (const sf::Event& e : game->m_FrameEvents) {
        const bool escape = e.type == sf::Event::KeyPressed && e.key.code == sf::Keyboard::Escape;
        const bool padButton = e.type == sf::Event::JoystickButtonPressed && e.joystickButton.button == 0;
        if (escape || padButton) {
            Close(this);
            return;
        }
    }
}

void OpenWebPage::Draw() {
    if (!m_Open) return;
    DrawDialogFrame(187, false, m_TitleText);
    m_Menu.DrawAt(0.33f, 0.474f);
}
