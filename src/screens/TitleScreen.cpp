/*
 * Runs the main menu, from the first announcement to the change of screen. Choosing a mode, the
 * options or the credits does not switch at once: Choose records the command and the time, Draw
 * fades and slides the page from that time, and Update calls Leave when the fade is over. A choice
 * time of 0 means that nothing is chosen yet, and the row callbacks test it so that a second
 * choice cannot replace the first. Update also handles the function keys, Escape and the
 * controller buttons for narration and help.
 */
#include "screens/TitleScreen.h"

#include <SFML/Window/Event.hpp>

#include <algorithm>
#include <memory>
#include <vector>

#include "audio/PlayInstrument.h"
#include "campaign/Campaign.h"
#include "campaign/MissionScreen.h"
#include "campaign/MissionUnlocks.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/GameMain.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "core/RelaxedAccess.h"
#include "editors/WorldEditor.h"
#include "graphics/Bitmap.h"
#include "graphics/ScreenRect.h"
#include "library/SongSelectionScreen.h"
#include "platform/Clipboard.h"
#include "platform/OpenExternal.h"
#include "platform/SystemInfo.h"
#include "screens/CreditsScreen.h"
#include "screens/SettingsScreen.h"
#include "screens/TimingDifficultyScreen.h"
#include "ui/Narrator.h"

// The row last chosen, kept outside the class so that it outlives the screen: Update saves it
// during the fade and the next SetUp selects it again.
int g_TitleMenuIndex = 0;
// Cleared by the first announcement made while m_Narration is not 2, so the welcome is spoken once
// per run.
bool g_FirstTitleAnnouncement = true;

namespace {

constexpr int kTitleButtonY = 5;
constexpr int kTitleRightStickClick = 23;
constexpr const char* kCrashFirstLine = "A crash has been detected.  Press F3 to open the logs folder.";

int32_t TitleNowMs() { return Game::Get()->GetClockMilliseconds(); }

}  // namespace

TitleScreen::TitleScreen() = default;

TitleScreen::~TitleScreen() {
    // The rows are members: the menu must not point at them once they go.
    std::lock_guard<std::recursive_mutex> lock(m_Menu.m_Mutex);
    m_Menu.Clear();
}

std::string TitleScreen::VersionLine() {
    std::string line = "VERSION ";
    line += VersionText();
    line += " BUILT ON ";
    line += platform::BuildDate();
    return line;
}

namespace {

// The crash notice's second sentence, after `separator`.
std::string CrashNotice(const char* separator) {
    std::string text = kCrashFirstLine;
    text += separator;
    text += "Please send crash_log.txt to ";
    text += TitleScreen::kContactAddress;
    text += " (press F2 to copy the address) ";
    return text;
}

}  // namespace

std::string TitleScreen::CrashNoticeText() { return CrashNotice("\n"); }

std::string TitleScreen::CrashNoticeSpoken() { return CrashNotice(" "); }

// Maps an input device to its index in m_ControlModeBitmaps. Devices 0 and 1 swap places, so a
// gamepad, device 1, gets picture 0. An unknown device gives -1, which Draw takes as no picture.
int TitleScreen::DevicePictureIndex(int device) {
    switch (device) {
        case 0: return 1;
        case 1: return 0;
        case 2: return 2;
        default: return -1;
    }
}

void TitleScreen::SetUp() {
    Game& game = *Game::Get();
    // The world editor can be absent. When there is one, its environment is stored before the
    // event below is posted.
    if (game.m_WorldEditor)
        game.m_WorldEditor->m_Environment.store(WorldEditor::GetSimdeckEnvironment());
    PostApplyEnvironmentEvent();
    // Back to "no choice yet"; with any other value the row callbacks would ignore every
    // selection.
    m_ChoiceTime.store(0, std::memory_order_relaxed);
    {
        std::lock_guard<std::recursive_mutex> lock(m_Menu.m_Mutex);
        // Emptied first, so that a repeated set-up does not add the rows twice.
        m_Menu.Clear();
        m_Menu.m_HelpXOffset = 0.38f;
        m_Menu.m_ArrowXOffset = 0.22f;
        m_Menu.m_ShowHelp = false;
        m_MissionModeCommand.Init(&m_Menu, "MISSION MODE", "", &TitleScreen::OnMissionMode, this);
        m_ArcadeModeCommand.Init(&m_Menu, "ARCADE MODE", "", &TitleScreen::OnArcadeMode, this);
        m_OptionsCommand.Init(&m_Menu, "OPTIONS", "", &TitleScreen::OnOptions, this);
        m_CreditsCommand.Init(&m_Menu, "CREDITS", "", &TitleScreen::OnCredits, this);
        m_QuitCommand.Init(&m_Menu, "QUIT", "", &TitleScreen::OnQuit, this);
        for (MenuCommand* command :
             {&m_MissionModeCommand, &m_ArcadeModeCommand, &m_OptionsCommand, &m_CreditsCommand, &m_QuitCommand})
            m_Menu.AddItem(command);
    }
    game.StartTitleMusic(0.85f);
    game.StartHighlightFade(sf::Color(150, 180, 225, 255), TitleNowMs());
    const int itemCount = static_cast<int>(m_Menu.m_Items.size());
    // Needs the rows already added, since the limit comes from their count: with five rows a saved
    // index of 7 would become 4.
    m_Menu.SetSelected(std::clamp(g_TitleMenuIndex, 0, itemCount - 1), false);
    m_VersionText.SetFont(&game.m_FontRajdhaniRegular, 0.013f, 0);
    m_VersionText.SetString(VersionLine());
    // The audio thread reads it for the mix.
    RelaxedStore(game.m_NumPlayers, int32_t{1});
    ReapplyAllMissionUnlocks();
    m_CrashNoticeText.SetFont(&game.m_FontRajdhaniBold, 0.022f, 1);
    m_CrashNoticeText.m_Centered = true;
    m_CrashNoticeText.SetColors(sf::Color(255, 136, 136, 255), m_CrashNoticeText.m_OutlineColor);
    m_CrashNoticeText.SetString(CrashNoticeText());
    game.PlayAnnouncerEventForced("TitleScreen", 0.0f);
    m_FullscreenHintText.SetFont(&game.m_FontRobotoMonoLight, 0.015f, 2);
    m_FullscreenHintText.SetColors(sf::Color(255, 255, 0, 255), m_FullscreenHintText.m_OutlineColor);
    m_FullscreenHintText.SetString("(F11) TOGGLE FULLSCREEN");
}

// Starts the way out without changing the screen. Leave later compares the stored pointer with the
// command members to find the destination. The two game modes pass true for enterSound; options
// and credits pass false.
void TitleScreen::Choose(MenuCommand* command, bool enterSound) {
    Game& game = *Game::Get();
    m_ChosenCommand = command;
    m_Leaving.store(true, std::memory_order_relaxed);
    Narrator::Get().Interrupt();
    // A clock that reads 0 would look like "no choice yet".
    m_ChoiceTime.store(std::max<int32_t>(1, TitleNowMs()), std::memory_order_relaxed);
    m_Menu.TouchSelectionTime();
    if (enterSound)
        PlayInstrument(&game.m_ScreenEnterInstrument, 0, 1.0f, 0, false);
    else
        PlayInstrument(&game.m_MenuSelectionInstrument, 0, 1.0f, 0, false);
}

void TitleScreen::OnMissionMode(void* context) {
    TitleScreen* title = static_cast<TitleScreen*>(context);
    // A choice is already fading out, so this one is ignored.
    if (title->m_ChoiceTime.load(std::memory_order_relaxed) != 0) return;
    Game& game = *Game::Get();
    // With no campaign or just one there is nothing to pick, so the chooser is skipped.
    if (game.m_Campaigns.size() < 2) {
        title->StartMissionMode();
        return;
    }
    std::vector<std::string> names;
    int current = 0;
    for (size_t i = 0; i < game.m_Campaigns.size(); ++i) {
        const Campaign& campaign = *game.m_Campaigns[i];
        names.push_back(campaign.m_Title.empty() ? campaign.m_Name : campaign.m_Title);
        // Preselects the campaign in use; if none matches, the first row stays selected.
        if (&campaign == game.m_CurrentCampaign) current = static_cast<int>(i);
    }
    // The callback keeps a raw pointer to this screen. The chooser is a member of the same screen,
    // so the pointer holds as long as the chooser does.
    title->m_CampaignChoice.Open("SELECT A CAMPAIGN", names, current, true,
                                 [title](std::optional<int> index) { title->OnCampaignChosen(index); });
}

void TitleScreen::OnCampaignChosen(std::optional<int> index) {
    Game& game = *Game::Get();
    // An empty or out-of-range answer starts nothing: the choice time stays 0 and the menu can
    // still be used.
    if (!index || *index < 0 || static_cast<size_t>(*index) >= game.m_Campaigns.size()) return;
    Campaign* campaign = game.m_Campaigns[static_cast<size_t>(*index)].get();
    game.m_LastPlayedCampaign = campaign->m_Name;
    // Must come before the start, because Leave looks at the current campaign to pick the next
    // screen.
    game.SetCurrentCampaign(campaign);
    StartMissionMode();
}

void TitleScreen::StartMissionMode() {
    // Tested again because the chooser's answer arrives later than the test in OnMissionMode.
    if (m_ChoiceTime.load(std::memory_order_relaxed) != 0) return;
    Game& game = *Game::Get();
    Choose(&m_MissionModeCommand, true);
    game.StopTitleMusic();
    game.PlayAnnouncerEventForced("SelectedMissionMode", 0.0f);
}

void TitleScreen::OnArcadeMode(void* context) {
    TitleScreen* title = static_cast<TitleScreen*>(context);
    if (title->m_ChoiceTime.load(std::memory_order_relaxed) != 0) return;
    Game& game = *Game::Get();
    title->Choose(&title->m_ArcadeModeCommand, true);
    game.StopTitleMusic();
    game.PlayAnnouncerEventForced("SelectedArcadeMode", 0.0f);
}

void TitleScreen::OnOptions(void* context) {
    TitleScreen* title = static_cast<TitleScreen*>(context);
    if (title->m_ChoiceTime.load(std::memory_order_relaxed) != 0) return;
    title->Choose(&title->m_OptionsCommand, false);
}

void TitleScreen::OnCredits(void* context) {
    TitleScreen* title = static_cast<TitleScreen*>(context);
    if (title->m_ChoiceTime.load(std::memory_order_relaxed) != 0) return;
    title->Choose(&title->m_CreditsCommand, false);
}

// The QUIT row sets the quit flag straight away, with neither question nor fade; only Escape asks
// first.
void TitleScreen::OnQuit(void* context) {
    (void)context;
    RelaxedStore(Game::Get()->m_QuitGame, true);
}

void TitleScreen::OnQuitAnswer(bool yes) {
    if (yes) RelaxedStore(Game::Get()->m_QuitGame, true);
}

// Handles one key press. Escape and F11 are ignored during the fade, while copying the address,
// opening the logs and Ctrl+F5 keep working.
void TitleScreen::HandleKey(const sf::Event& event) {
    Game& game = *Game::Get();
    const bool leaving = m_Leaving.load(std::memory_order_relaxed);
    switch (event.key.code) {
        case sf::Keyboard::F2:
            platform::SetClipboardText(kContactAddress);
            break;
        case sf::Keyboard::F3:
            // The launcher logs its own failures; the title reports none.
            platform::OpenExternal(".\\logs");
            break;
        case sf::Keyboard::F5:
            if (!event.key.control) break;
            game.m_ObjectCollisionLogging.store(true, std::memory_order_relaxed);
            GetNarratedChannel() << "object collision logging on\n";
            break;
        case sf::Keyboard::Escape:
            if (leaving) break;
            m_QuitQuestion.Ask("REALLY QUIT?", [this](bool yes) { OnQuitAnswer(yes); }, true);
            break;
        case sf::Keyboard::F11:
            if (leaving) break;
            game.m_Fullscreen = !game.m_Fullscreen;
            game.ChangeVideoSettings();
            break;
        default:
            break;
    }
}

void TitleScreen::Update() {
    Game& game = *Game::Get();
    m_Menu.HandleInput();
    // A copy: F11 rebuilds the window, and the question takes the focus.
    const std::vector<sf::Event> events = game.m_FrameEvents;
    for (const sf::Event& event : events) {
        if (event.type != sf::Event::KeyPressed) continue;
        if (event.key.code == sf::Keyboard::F1) {
            // With narration already on, F1 reads the help; otherwise it turns narration on and
            // announces the menu.
            if (game.m_Narration == 1) {
                NarrateHelp();
            } else {
                game.m_Narration = 1;
                Announce();
            }
        }
        HandleKey(event);
    }
    for (const ControllerEvent& event : game.m_FrameControllerEvents) {
        // Only presses count; releases are skipped.
        if (event.released != 0) continue;
        if (event.button == kTitleButtonY && !m_Leaving.load(std::memory_order_relaxed)) {
            game.m_Narration = 1;
            Announce();
        } else if (event.button == kTitleRightStickClick) {
            NarrateHelp();
        }
    }
    if (!m_Leaving.load(std::memory_order_relaxed)) return;
    // Saved on each update of the fade, so the value is in place before Leave creates the next
    // screen.
    g_TitleMenuIndex = m_Menu.m_SelectedIndex.load();
    if (TitleNowMs() - m_ChoiceTime.load(std::memory_order_relaxed) > kFadeMs) Leave();
}

// Runs once per choice: clearing m_Leaving makes later updates return early, while the choice time
// stays set and keeps the row callbacks blocked.
void TitleScreen::Leave() {
    Game& game = *Game::Get();
    // State 2 is the one in which Announce offers narration. Leaving without having turned it on
    // settles it as off.
    if (game.m_Narration == 2) game.m_Narration = 0;
    m_Leaving.store(false, std::memory_order_relaxed);
    if (m_ChosenCommand == &m_MissionModeCommand) {
        game.m_MissionMode = true;
        // Only a campaign already started goes directly to its missions; a missing or fresh one
        // leads to the difficulty page first.
        if (game.m_CurrentCampaign && game.m_CurrentCampaign->m_Started)
            game.GoToScreen(std::make_unique<MissionScreen>(false));
        else
            game.GoToScreen(std::make_unique<TimingDifficultyScreen>());
    } else if (m_ChosenCommand == &m_ArcadeModeCommand) {
        game.m_MissionMode = false;
        game.GoToScreen(std::make_unique<SongSelectionScreen>(false));
    } else if (m_ChosenCommand == &m_OptionsCommand) {
        game.GoToScreen(std::make_unique<SettingsScreen>(-1));
    } else if (m_ChosenCommand == &m_CreditsCommand) {
        game.GoToScreen(std::make_unique<CreditsScreen>());
    }
}

void TitleScreen::Draw() {
    Game& game = *Game::Get();
    const uint32_t choice = static_cast<uint32_t>(m_ChoiceTime.load(std::memory_order_relaxed));
    // Both tweens start from the choice time: a scales the opacity, s shifts the menu and the logo
    // sideways. At s = -0.7 the menu's x is 0.181875 - 0.7 = -0.518125, beyond the left edge.
    const float a = TweenPower(1.0f, 0.0f, choice, 1.0f, 2.0f);
    const float s = TweenPower(0.0f, -0.7f, choice, 1.0f, 2.0f);
    // Without bloom the composite would only copy the scene: the title skips that
    // full-window copy and draws on the window.
    if (!RelaxedLoad(game.m_Bloom)) game.m_ScreenStuff.DrawSceneOnWindow();
    game.DrawWaveformBackground();
    m_Menu.DrawAt(s + 0.181875f, 0.456f);
    game.DrawTitleLogo(s + 0.48375f, 0.45f, a, false);
    const float W = static_cast<float>(game.m_windowWidth.load(std::memory_order_relaxed));
    const float H = static_cast<float>(game.m_windowHeight.load(std::memory_order_relaxed));
    const float versionHeight = static_cast<float>(m_VersionText.GetPixelHeight());
    // Right-aligned in pixels with a margin of one text height: in a window 1920 wide, a text 200
    // wide and 14 high starts at 1920 - 200 - 14 = 1706.
    m_VersionText.Draw(W - static_cast<float>(m_VersionText.GetPixelWidth()) - versionHeight, 0.953f * H, 0.8f * a);
    if (!game.m_SettingsFileFound) m_FullscreenHintText.Draw(0.1f, 0.966f, a);
    const int pictureIndex = DevicePictureIndex(game.m_LastInputDevice.load(std::memory_order_relaxed));
    if (pictureIndex >= 0)
        if (Bitmap* picture = game.m_ControlModeBitmaps[pictureIndex].get()) {
            ScreenRect rect = MakeScreenRect(2, 0.1f, 0.9f, 0.12f, 0.05f);
            // Keeps the picture's left edge inside the window if the computed x is negative.
            rect.x = std::max(0.0f, rect.x);
            picture->Draw(rect, a, 2, 0);
        }
    // Drawn at full opacity rather than with a, so the notice does not fade with the page.
    if (g_CrashDetected.load()) m_CrashNoticeText.Draw(0.0f, 0.15f, 1.0f);
    // The question and the chooser come last, to lie on top of the rest.
    m_QuitQuestion.Draw();
    m_CampaignChoice.Draw();
}

void TitleScreen::Announce() {
    Game& game = *Game::Get();
    std::string text;
    // In state 2 the welcome is held back and its flag kept, so it is spoken once narration has
    // been turned on.
    if (g_FirstTitleAnnouncement && game.m_Narration != 2) {
        g_FirstTitleAnnouncement = false;
        text = "Welcome to KORVANE, ";
    }
    if (g_CrashDetected.load()) text += CrashNoticeSpoken();
    bool forced = false;
    if (game.m_Narration == 2) {
        // The prompt names the control of the device used last: the y button for a gamepad, F1 for
        // the others.
        const bool gamepad = game.m_LastInputDevice.load(std::memory_order_relaxed) == 1;
        text += gamepad ? "Press the y button for narration. " : "Press F1 for narration. ";
        forced = true;
    } else {
        text += "Main Menu, " + m_Menu.GetNarrationText();
        text += ". [helpbutton] for more information. ";
    }
    Narrator::Get().Narrate(text, forced, true, false);
}

// Speaks with the forced argument set whatever m_Narration holds, since the controller button can
// ask for help while narration is off.
void TitleScreen::NarrateHelp() {
    std::string text = "VERSION ";
    text += VersionText();
    text += ". BUILT ON ";
    text += platform::BuildDate();
    text += ". press F2 to copy contact information.  press f3 to open the logs folder. ";
    Narrator::Get().Narrate(text, true, true, false);
}
