#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "audio/AsyncAudioPlayer.h"
#include "core/KeyRepeater.h"
#include "graphics/RenderText.h"
#include "screens/GameSettingsMenu.h"
#include "story/ItemDisplay.h"
#include "story/LoadoutUI.h"
#include "ui/AskYesNo.h"
#include "ui/InvisibleUIButton.h"
#include "ui/OpenWebPage.h"
#include "ui/Screen.h"
#include "ui/SearchBox.h"
#include "ui/UIButton.h"
#include "ui/UIButtonCornerLayout.h"

class MissionNode;
class SFMLModelShader;
class SongData;

// The mission grid a campaign is played from: one selected mission per tier,
// moved by keys, pad or mouse; the tier switch, the search, the upgrades, the
// GAME SETTINGS pop-up, the unlock announcements, the song preview and the
// start, which hands over to the story screen. Set-up, update and actions run
// on the main thread; the render thread draws.
class MissionScreen : public Screen {
public:
    // Directions one frame's input can ask for.
    enum Direction { Direction_None, Direction_Up, Direction_Down, Direction_Left, Direction_Right,
                     Direction_Next, Direction_Previous };
    // A start waits this long after its request before the story screen.
    static constexpr int32_t kStartDelayMs = 1100;
    // An announcement stays at least this long before a press dismisses it.
    static constexpr int32_t kAnnouncementMinimumMs = 2500;

    // `afterRace`: it follows a finished race.
    explicit MissionScreen(bool afterRace);
    ~MissionScreen() override;

    void SetUp() override;
    void Update() override;
    void Draw() override;
    void Announce() override;
    const char* GetName() const override { return "MissionScreen"; }

    // ---- Actions ----
    void OnBack();
    void OnUpgrades();
    void OnStart();
    void OnStartWithStory();
    void OnGameSettings();
    void OpenArtistWebsite();
    void ChangeMissionDifficulty(bool up);
    void SetMissionDifficulty(int tier);
    void OnSelectionChanged();
    void StartMission(MissionNode& mission);
    // Speaks the selected mission, the tier's progress and the screen's keys.
    void NarrateHelp();
    std::string HelpText() const;

    // ---- Drawing (render thread) ----
    // A node's centre in window pixels, from the scroll position.
    std::pair<float, float> GetNodeScreenPosition(const MissionNode& mission) const;
    // 0.065 H near the focus, 0.05 H from 0.3 H away, linear between.
    float GetNodeRadius(const MissionNode& mission) const;
    // 1 at the focus, 0.6 from half a window width away.
    float NodeFade(float x, float y) const;

    // ---- Helpers ----
    // Grid index of the mission under the mouse, or -1.
    int MissionUnderMouse() const;
    // The spoken text of the unlock queue's front key; the caller holds the
    // Game's shop mutex.
    std::optional<std::string> UnlockNarration() const;
    // The shared info texts of the selected mission.
    void RefreshSelectedMissionInfo();
    // The search box's callbacks: the changed text, and Enter or F3.
    bool SearchFromStart();
    bool SearchNext();
    // The selected index at the current tier (a reference into the campaign's entry).
    // The grid's frame reads it on the render thread: written by RelaxedStore.
    int32_t& SelectedIndex() const;
    // The grid entry at the selected index, or null when it is outside the grid.
    MissionNode* SelectedMission() const;
    // The selected mission's spoken description.
    std::string DescribeSelectedMission() const;

    // ---- Fields ----
    // Stick and D-pad directions (14..17, 8..11).
    KeyRepeater m_KeyRepeaters[8] = {KeyRepeater(14), KeyRepeater(15), KeyRepeater(16), KeyRepeater(17),
                                     KeyRepeater(8),  KeyRepeater(9),  KeyRepeater(10), KeyRepeater(11)};
    bool m_StartWithStory = false;
    GameSettingsMenu m_GameSettingsMenu;
    UIButton m_GameSettingsButton;
    InvisibleUIButton m_DifficultyButtons[3];
    UIButton m_ArtistLinkButton;
    // The announcement texts: one title and body per announced key, the two
    // continue lines; the render thread draws them.
    RenderText m_AnnouncementTitles[13];
    RenderText m_AnnouncementBodies[13];
    RenderText m_EquipItemBody;
    RenderText m_ContinueText;
    RenderText m_ShopContinueText;
    std::atomic<int64_t> m_AnnouncementTime{0};
    // The log says once per announcement when a press may dismiss it.
    bool m_DismissableLogged = false;
    AskYesNo m_YesNoDialog;
    OpenWebPage m_WebPageDialog;
    bool m_OpenUpgradesRequested = false;
    MissionNode* m_NewlyCompletedMission = nullptr;
    RenderText m_TutorialLabel;
    RenderText m_OptionalLabel;
    RenderText m_UnknownLabel;
    RenderText m_CreditsText;
    SearchBox m_SearchBox;
    int32_t m_SearchStartIndex = 0;
    int32_t m_SelectionChangeTime = 0;
    std::atomic<int32_t> m_PreviewStartTime{-1};
    // Grid units; written by Draw once the set-up has placed it.
    std::atomic<float> m_ScrollX{0.0f};
    std::atomic<float> m_ScrollY{0.0f};
    std::atomic<int64_t> m_PreviousFrameTime{0};
    AsyncAudioPlayer m_PreviewPlayer;
    std::atomic<int32_t> m_FadeInStart{0};
    std::atomic<int32_t> m_StartRequestTime{-1};
    std::atomic<int32_t> m_RevealStart{0};
    std::atomic<bool> m_Started{false};
    // Per tier, written by Draw each frame for the help.
    std::atomic<float> m_CompletionPercent[4] = {};
    bool m_AfterRace = false;
    // The grid's links and nodes go through this program (compiled on the
    // first frame); its reveal uniform's location is cached.
    std::unique_ptr<SFMLModelShader> m_GraphShader;
    int m_UnlockDistanceLocation = -1;
    // Newly reachable nodes the reveal has reached (render thread).
    std::set<const MissionNode*> m_RevealLogged;
    // The Simdeck environment was looked for (once per screen).
    bool m_EnvironmentSet = false;
    // The card of an "item:" announcement.
    ItemDisplay m_ItemCard;
    // The class announcements' title and body, and the completion text.
    RenderText m_ClassTitle;
    RenderText m_ClassBody;
    RenderText m_CompletionText;
    // The credits counter and word mark go over the fades.
    std::atomic<bool> m_CreditsAboveFades{false};
    // -1: no fade-out.
    std::atomic<int32_t> m_FadeOutStart{-1};
    // Reports of a failed depth clear under the loadout panel.
    std::atomic<int> m_DepthClearReports{0};
    LoadoutUI m_LoadoutPanel;
    UIButton m_BackButton;
    UIButton m_UpgradesButton;
    UIButton m_StartButton;
    UIButton m_StartWithStoryButton;
    UIButtonCornerLayout m_CornerLayout;
    // An action replaced the screen: the rest of the frame's input is not its own.
    bool m_Replaced = false;

private:
    // Draw's parts, in frame order.
    void DrawLinks(int tier, const MissionNode* revealMission, float reveal);
    void DrawNodes(int tier, int selectedIndex, const MissionNode* revealMission, float reveal, int64_t now);
    void DrawBottomPanel(const MissionNode& selected, int tier, int64_t now);
    // True when an announcement is showing; shopPrompt when the shop's continue line was drawn.
    bool DrawAnnouncement(int64_t now, bool& shopPrompt);
    void DrawLastLayers(int tier, bool announcing, int64_t now);
    void SetUnlockDistance(const MissionNode& mission, const MissionNode* revealMission, float reveal);
    // Announce for a caller that holds the Game's shop mutex.
    void AnnounceHeld();
    // Update step 8: under the shop mutex; true when the queue was empty.
    bool UpdateAnnouncements(bool& dismissed);
    // Update step 9: the frame's keys, mouse and pad buttons.
    Direction ReadInput();
    // Update step 12.
    void Move(Direction direction);
    // Update step 13.
    void UpdatePreview(MissionNode& mission);
    void SetUpAnnouncementTexts();
    void SetUpButtons();
    void SetUpAnnouncementBody(int index, const std::string& text);
};

// The selected mission's title, difficulty meter and, when full, its track
// rows, at a mode-1 anchor.
void DrawSelectedMissionInfo(float ax, float ay, bool full);
// The mission graph program's two stages (GLSL 330 core).
extern const char* const kMissionGraphVertexShader;
extern const char* const kMissionGraphFragmentShader;

// The depth clear under the loadout panel; a GL error is logged through the
// counter (at most 100 lines) and the frame goes on.
void ClearDepthUnderLoadout(std::atomic<int>& reports);

// The nearest mission a player can move to, strictly closer than maxDistance
// to the grid point; -1 for none. Earlier indices win ties.
int FindNearestNavigableMission(const MissionScreen* screen, float x, float y, float maxDistance);
// The game's teardown: forgets the last previewed song and empties the current
// campaign's missions and the grid.
void ClearCampaignMissions();
// The campaign's and each mission's completed objectives, per tier.
void CountCompletedObjectives();
// A percentage with two decimals ("0.00"), as the grid shows and says it.
std::string FormatPercent(float percent);
// The mission and announcement text a front key gives; nothing for keys that
// name no song, item or rig and for keys without a text.
std::optional<std::string> UnlockNarrationFor(const std::string& key);
