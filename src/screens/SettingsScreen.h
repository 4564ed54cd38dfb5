#pragma once
#include <SFML/Graphics/Rect.hpp>
#include <SFML/Window/VideoMode.hpp>

#include <functional>
#include <string>
#include <vector>

#include "graphics/RenderText.h"
#include "ui/AskYesNo.h"
#include "ui/BooleanItem.h"
#include "ui/GetChoiceFromUser.h"
#include "ui/IntegerItem.h"
#include "ui/Menu.h"
#include "ui/MenuCommand.h"
#include "ui/Screen.h"
#include "ui/SelectionItem.h"

class Campaign;
class Game;

// One rectangle {0, 0, w, h} per choice of FULLSCREEN RESOLUTION, in the same
// order; refilled by every set-up of the options screen.
extern std::vector<sf::FloatRect> g_FullscreenModes;

// The OPTIONS screen: one long menu over the game's settings. Volumes, sample
// rate, bloom, motion blur, draw distance, the FPS target and the announcers
// take effect at once; the video mode waits for APPLY VIDEO CHANGES; the
// game-play rows are copied into the Game when the screen goes. Only BACK (and
// Escape, the pad's Back or B) writes settings.json.
class SettingsScreen : public Screen {
public:
    // `returnItem`: the page coming back (-1 none, 1 keyboard, 3 gamepad, 4 arcade-style
    // controllers); its row is selected on arrival.
    explicit SettingsScreen(int returnItem);
    ~SettingsScreen() override;
    void SetUp() override;
    void Update() override;
    void Draw() override;
    void Announce() override;
    const char* GetName() const override { return "SettingsScreen"; }

    // The change callback of the rows that act at once, of the video rows and of
    // the two timing offsets.
    static void OnItemChanged(void* context, MenuItem* item);
    // The deferred rows into the Game.
    void WriteBack();

    static void OnAccessibility(void* context);
    static void OnBindings(void* context);
    static void OnArcadeControllers(void* context);
    static void OnApplyVideoChanges(void* context);
    static void OnResetMissionProgress(void* context);
    static void OnResetRigUpgrades(void* context);
    static void OnOpenDlcFolder(void* context);
    static void OnBackCommand(void* context);
    // BACK: write back, save the settings (logged), the menu-selection sound, a new title.
    void OnBack();

    // Escape, or the pad's Back or B, pressed this frame: the way back of the
    // options pages.
    static bool BackRequested(const Game& game);
    // "a:b" of a screen size: 16:10 for exactly 1.6, 16:9 near 1.7777, else the
    // smallest of a few denominators that fits, else ninety-sixths.
    static std::string AspectRatioText(unsigned width, unsigned height);
    // "n: WxH [a:b]".
    static std::string ModeLabel(int number, unsigned width, unsigned height);

    // The fullscreen modes offered (best first); tests set their own.
    static std::function<std::vector<sf::VideoMode>()> s_FullscreenModesSource;
    // Rebuilds the window for new video settings; tests set their own.
    static std::function<void(Game&)> s_ChangeVideoSettings;

    int m_ReturnItem = -1;
    RenderText m_TitleText;
    Menu m_Menu{0.018f, 1};

    MenuCommand m_AccessibilityCommand;
    SelectionItem m_GameModeItem;
    SelectionItem m_RhythmInputsItem;
    SelectionItem m_TimingDifficultyItem;
    MenuCommand m_KeyboardCommand;
    MenuCommand m_GamepadCommand;
    MenuCommand m_ArcadeControllersCommand;
    IntegerItem m_SteeringSensitivityItem;
    IntegerItem m_MasterVolumeItem;
    IntegerItem m_MusicVolumeItem;
    IntegerItem m_SfxVolumeItem;
    SelectionItem m_SampleRateItem;
    BooleanItem m_FullscreenItem;
    BooleanItem m_VerticalSyncItem;
    SelectionItem m_ResolutionItem;
    MenuCommand m_ApplyVideoCommand;
    BooleanItem m_BloomItem;
    BooleanItem m_MotionBlurItem;
    SelectionItem m_DrawDistanceItem;
    IntegerItem m_FpsTargetItem;
    IntegerItem m_JudgementOffsetItem;
    IntegerItem m_DisplayOffsetItem;
    SelectionItem m_MenuAnnouncerItem;
    SelectionItem m_GameAnnouncerItem;
    IntegerItem m_AnnouncerVolumeItem;
    MenuCommand m_ResetProgressCommand;
    MenuCommand m_ResetUpgradesCommand;
    MenuCommand m_OpenDlcFolderCommand;
    MenuCommand m_BackCommand;

    AskYesNo m_ResetQuestion;
    GetChoiceFromUser m_CampaignChoice;

private:
    // Bloom, draw distance, FPS target and motion blur into the Game.
    void ApplyImmediateVideoRows();
    void AddRows();
    // The campaign chooser, then the question; YES runs `reset` on the campaign.
    void AskReset(const std::string& question, void (*reset)(Campaign&));
};
