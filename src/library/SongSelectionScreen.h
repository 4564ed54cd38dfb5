#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/AsyncAudioPlayer.h"
#include "core/KeyRepeater.h"
#include "graphics/Bitmap.h"
#include "graphics/RenderText.h"
#include "graphics/RoundedRectangleShape.h"
#include "library/RaceMenu.h"
#include "library/UGCMenu.h"
#include "screens/GameSettingsMenu.h"
#include "story/LoadoutUI.h"
#include "ui/GetTextFromUser.h"
#include "ui/IntegerItem.h"
#include "ui/InvisibleUIButton.h"
#include "ui/Menu.h"
#include "ui/MenuCommand.h"
#include "ui/MenuItem.h"
#include "ui/OpenWebPage.h"
#include "ui/Screen.h"
#include "ui/SearchBox.h"
#include "ui/SelectionItem.h"
#include "ui/UIButton.h"
#include "ui/UIButtonCornerLayout.h"

class PlayableBase;
class SongData;

// The arcade track list: the player picks a song or course and a difficulty,
// sorts and searches the rows, and sets up the race. The rows and the selection
// are globals (library/SongMenuItem.h) that outlive the screen, so a new list
// opens on the entry last shown. Set-up, update and callbacks run on the main
// thread; the render thread draws.
class SongSelectionScreen : public Screen {
public:
    // `returnedFromResults`: it follows a finished race.
    explicit SongSelectionScreen(bool returnedFromResults);
    ~SongSelectionScreen() override;

    // Pending action codes: the buttons' callbacks and the frame's keys and
    // controller buttons choose one, the update performs it.
    enum Action {
        Action_None = 0,
        Action_Confirm = 1,
        Action_Back = 2,
        Action_ChangeSort = 3,
        Action_EasierDifficulty = 4,
        Action_HarderDifficulty = 5,
        Action_PreviousEntry = 6,
        Action_NextEntry = 7,
        Action_OpenArtistWebsite = 8,
        Action_TogglePlayerTwo = 9,
        Action_OpenUpgrades = 10,
        Action_ToggleTrackEditorMenu = 11,
        Action_Nothing = 12,
        Action_NarrateHelp = 13,
        Action_OpenGameSettings = 14,
    };
    // A START in the race settings waits this long before the race loads.
    static constexpr int32_t kRaceLaunchDelayMs = 1100;

    void SetUp() override;
    // Main thread, once per main-loop iteration: input, actions, the race
    // launch, the preview and the music volumes.
    void Update() override;
    void Draw() override;
    void Announce() override;
    const char* GetName() const override { return "SongSelectionScreen"; }

    // After a move of the list (direction -1 later rows, +1 earlier ones).
    void OnListMoved(float direction, bool groupChanged, int player);
    // Asks for the selected entry's pictures and, with narrate, speaks it.
    void ShowSelection(bool narrate);
    // Player 1 chose difficulty d: the Difficulty order moves to that row, the
    // others rebuild at it.
    void OnDifficultyChanged(int difficulty);
    // The next (or previous) sort mode; nothing while a race is starting.
    void ChangeSort(bool backwards);
    // The search box's Enter or F3, and its changed text. True when a row
    // matched or the text is empty.
    bool SearchNext();
    bool SearchFromAnchor();
    // The five difficulty rows of the selected entry.
    void RebuildDifficultyMenu();
    // The race settings' START: stores the settings and starts the countdown
    // to the race.
    void StartRace();
    // Speaks the selected entry's help and the list's keys.
    void NarrateHelp();
    // With one player: RIVALS and RIVAL DIFFICULTY follow MODE and RIVALS.
    void ApplyRaceItemRules();
    // The song whose preview the selection plays (a course's last song), or none.
    SongData* PreviewSong() const;
    // One action the frame's input chose: the acting player, the pad that chose
    // it, and whether Ctrl was held with its key.
    struct FrameAction {
        int action = 0;
        int player = 0;
        int pad = 0;
        bool ctrl = false;
        int moveSteps = 1;  // rows a move goes (the mouse wheel's may go several)
    };
    // The frame's keys and controller buttons, each press's action in order after
    // a clicked one; the preview volume keys act here.
    void ReadFrameInput(std::vector<FrameAction>& actions, bool& restartPreview);

    KeyRepeater m_ControllerRepeaters[4] = {KeyRepeater(16), KeyRepeater(17), KeyRepeater(10), KeyRepeater(11)};
    int32_t m_PendingAction = 0;
    std::vector<FrameAction> m_FrameActions;
    int32_t m_MoveSteps = 1;
    RenderText m_DifficultyRatingTexts[5];
    RenderText m_PlayerMarkers[2];
    Bitmap m_CardBackground;
    RenderText m_CustomLabel;
    RenderText m_TrialRatingLabel;
    RenderText m_TrialRatingText;
    OpenWebPage m_WebPageDialog;
    UGCMenu m_UGCMenu;
    MenuCommand m_CreateTrackCommand;
    MenuCommand m_OpenTracksFolderCommand;
    MenuCommand m_ReadmeCommand;
    MenuCommand m_RefreshTracksCommand;
    MenuCommand m_CancelCommand;
    GetTextFromUser m_TextPrompt;
    SearchBox m_SearchBox;
    int32_t m_SearchAnchor = 0;
    RenderText m_CourseDescriptionText;
    sf::RoundedRectangleShape m_CourseDescriptionFrame;
    Menu m_DifficultyMenu{0.07f, 1};
    std::vector<std::unique_ptr<MenuItem>> m_DifficultyMenuItems;
    // Scalars the render thread reads.
    std::atomic<float> m_ScrollDirection{0.0f};
    std::atomic<int32_t> m_LastMoveTime{0};
    std::atomic<int32_t> m_PreviewStartTime{-1};
    AsyncAudioPlayer m_PreviewPlayer;
    std::atomic<int32_t> m_SetUpTime{0};
    std::atomic<int32_t> m_RaceStartTime{-1};
    std::atomic<bool> m_RaceLaunched{false};
    bool m_ReturnedFromResults = false;
    LoadoutUI m_LoadoutPanels[2];
    std::atomic<int32_t> m_RaceMenuOpenTime{0};
    std::atomic<bool> m_RaceMenuOpen{false};
    std::atomic<bool> m_TrackEditorMenuOpen{false};
    RenderText m_LockHintText;
    RenderText m_RaceSettingsTitle;
    RaceMenu m_RaceMenu;
    SelectionItem m_ModeItem;
    IntegerItem m_RivalsItem;
    SelectionItem m_RivalDifficultyItem;
    GameSettingsMenu m_GameSettingsMenu;
    UIButton m_BackButton;
    UIButton m_UpgradesButton;
    UIButton m_StartButton;
    InvisibleUIButton m_ArtistWebsiteButton;
    UIButtonCornerLayout m_CornerButtons;
    UIButton m_TrackEditorButton;
    UIButton m_GameSettingsButton;
    InvisibleUIButton m_DifficultyTabButtons[5];
    InvisibleUIButton m_SortButton;
    RenderText m_PlayerTwoJoinText;
    InvisibleUIButton m_CardButtons[12];
    InvisibleUIButton m_SelectedCardButton;

    // The user-track menu's commands (CREATE, REFRESH, OPEN THE TRACKS FOLDER,
    // CANCEL) and its read-me command; each closes the menu.
    static void OnUserTrackCommand(void* context);
    static void OnReadmeCommand(void* context);

private:
    // Selects the row the list should open on (set-up, under the lock).
    void RestoreSelection();
    void SetUpButtons();
    void SetUpRaceItems();
    // True when the screen was left (the caller must stop).
    bool PerformAction(const FrameAction& chosen);
    void MoveEntries(bool forward, int player);
    void ChangeDifficulty(bool harder, int player);
    void Confirm();
    void TogglePlayerTwo(int pad);
    void ToggleTrackEditorMenu();
    // Equal and Hyphen: a song's preview volume; false on anything else.
    bool ChangePreviewVolume(float delta);
    bool RaceStarting() const { return m_RaceStartTime.load() != -1; }
    bool OverlaysClosed() const;
    // True when the song loading screen took over.
    bool LaunchRaceWhenDue();
    void RequestPreview(bool restart);
    void UpdateVoiceVolumes();
    static void PlayRefusal();
    // Spoken with force off, interrupting, not polite.
    static void Say(const std::string& text);
};
