#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "graphics/RenderText.h"
#include "ui/AskYesNo.h"
#include "ui/GetChoiceFromUser.h"
#include "ui/Menu.h"
#include "ui/MenuCommand.h"
#include "ui/Screen.h"

// The index of the title menu's selected item: returning to the title keeps
// the cursor where it was.
extern int g_TitleMenuIndex;
// The welcome greeting has not been spoken yet in this run of the program.
extern bool g_FirstTitleAnnouncement;

// The main menu: five choices, the title music, the word mark over the audio
// visualiser, the global keys (narration, help, logs folder, fullscreen, quit)
// and a one-second fade before the chosen screen takes over.
class TitleScreen : public Screen {
public:
    // The maker's contact address, copied by F2 and named by the crash notice.
    static constexpr const char* kContactAddress = "korvane-support@example.com";
    // Leaving takes more than this long after a choice.
    static constexpr int32_t kFadeMs = 1000;

    TitleScreen();
    ~TitleScreen() override;
    void SetUp() override;
    void Update() override;
    void Draw() override;
    void Announce() override;
    const char* GetName() const override { return "TitleScreen"; }
    void NarrateHelp();

    static void OnMissionMode(void* context);
    static void OnArcadeMode(void* context);
    static void OnOptions(void* context);
    static void OnCredits(void* context);
    static void OnQuit(void* context);
    void StartMissionMode();
    void OnCampaignChosen(std::optional<int> index);
    void OnQuitAnswer(bool yes);

    // "VERSION <version> BUILT ON <date>" for the line and the help.
    static std::string VersionLine();
    // The crash notice's two lines, and its spoken form.
    static std::string CrashNoticeText();
    static std::string CrashNoticeSpoken();
    // The Game's control-mode picture of a last input device (they are held
    // gamepad, keyboard, arcade-style controller); -1 for any other value.
    static int DevicePictureIndex(int device);

    Menu m_Menu{0.034f, 1};
    MenuCommand m_MissionModeCommand;
    MenuCommand m_ArcadeModeCommand;
    MenuCommand m_OptionsCommand;
    MenuCommand m_CreditsCommand;
    MenuCommand m_QuitCommand;
    // Game-clock ms of the choice; 0 while none. The render thread reads it.
    std::atomic<int32_t> m_ChoiceTime{0};
    MenuCommand* m_ChosenCommand = nullptr;
    // A choice was made: the screen fades out. The render thread reads it.
    std::atomic<bool> m_Leaving{false};
    RenderText m_VersionText;
    RenderText m_FullscreenHintText;
    RenderText m_CrashNoticeText;
    GetChoiceFromUser m_CampaignChoice;
    AskYesNo m_QuitQuestion;

private:
    // The common part of every choice that fades out.
    void Choose(MenuCommand* command, bool enterSound);
    void HandleKey(const sf::Event& event);
    void Leave();
};
