#pragma once
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/RenderText.h"
#include "ui/Menu.h"
#include "ui/MenuCommand.h"
#include "ui/UIBase.h"

// A modal list of web addresses, each with a command that opens it in the
// browser and one that copies it, and CANCEL last.
class OpenWebPage : public UIBase {
public:
    OpenWebPage();
    ~OpenWebPage() override;

    // One address or several separated by commas (used as they are, untrimmed).
    void Open(std::string addresses, std::optional<std::string> title);
    bool IsOpen() const { return m_Open.load(std::memory_order_relaxed); }

    void HandleInput() override;
    void Draw() override;

    // The plain callbacks of the commands; the context is the dialog.
    static void OpenInBrowser(void* context);
    static void CopyUrl(void* context);
    static void Close(void* context);

    std::string m_Addresses;
    Menu m_Menu{0.028f, 1};
    std::vector<std::unique_ptr<MenuCommand>> m_OpenCommands;
    std::vector<std::unique_ptr<MenuCommand>> m_CopyCommands;
    MenuCommand m_CancelCommand;
    RenderText m_TitleText;
    std::atomic<bool> m_Open{false};

private:
    void BuildCommands(const std::string& addresses);
    // The address of the selected open/copy pair, or none.
    std::optional<std::string> SelectedAddress() const;
    void CloseDialog();
};
