// The mission grid's set-up, per-frame update and input, moves, tier switches,
// the start and the helpers other screens call.
#include "campaign/MissionScreen.h"

#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>

#include "audio/PlayInstrument.h"
#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "graphics/SFMLModelShader.h"
#include "race/Car.h"
#include "library/SongData.h"
#include "library/SongSelectionAssets.h"
#include "library/TrackInfoTexts.h"
#include "screens/TitleScreen.h"
#include "story/DialogScreen.h"
#include "ui/Narrator.h"
#include "ui/UIBase.h"

namespace {

// Button codes as they arrive in ControllerEvent::button. ReadInput switches on them and the
// buttons' Init calls take the same constants, so a changed value moves both together.
constexpr int kMissionPadA = 2;
constexpr int kMissionPadB = 3;
constexpr int kMissionPadX = 4;
constexpr int kMissionPadY = 5;
constexpr int kMissionPadLeftShoulder = 6;
constexpr int kMissionPadLeftStickClick = 22;

KeyBinding GridKey(sf::Keyboard::Key key) { return KeyBinding{static_cast<int>(key), false, false, false}; }

// A state that counts for the tier: a standard-only mission's standard state.
int StateAt(const MissionNode& mission, int tier) {
    // A standard-only mission ignores the tier asked for: a medal in m_States[1] counts at tier 3
    // as well. The clamp keeps other lookups inside the four states.
    return mission.m_StandardDifficultyOnly ? mission.m_States[1] : mission.m_States[std::clamp(tier, 0, 3)];
}

bool MedalAt(const MissionNode& mission, int tier) { return IsMedalState(StateAt(mission, tier)); }

// The result is always 0 to 3, so callers index four-entry arrays with it unchecked. Without a
// game or a current difficulty it is 1, the standard tier.
int CurrentTier() {
    Game* game = Game::Get();
    const int32_t* tier = game ? game->CurrentMissionDifficulty() : nullptr;
    return tier ? std::clamp(RelaxedLoad(*tier), 0, 3) : 1;
}

void SayMission(const std::string& text) { Narrator::Get().Narrate(text, false, true, false); }

// Decides whether a directional move may land on a mission. The plain cases come first: available
// by default, an entrance, already medalled at this tier, or nothing required before it. Then come
// the tutorial rule and the prerequisite rule, each over several tiers.
bool IsNavigable(const MissionNode& m, int tier) {
    if (m.m_AvailableByDefault || m.m_IsEntrance || MedalAt(m, tier) || m.m_Prerequisites.empty()) return true;
    // Tutorials count at whichever tier from 1 to 3 they were passed, whatever the current tier
    // is. One passed or entrance tutorial among the prerequisites is enough here, while the rule
    // below wants all of them.
    for (int t = 1; t <= 3; ++t) {
        if (m.IsTutorial() && MedalAt(m, t)) return true;
        for (const MissionNode* p : m.m_Prerequisites)
            if (p && p->IsTutorial() && (p->m_IsEntrance || MedalAt(*p, t))) return true;
    }
    // All prerequisites need a medal at one and the same tier, the current one or higher. At tier
    // 2, medals at 3 for both A and B open the mission, but A only at 2 and B only at 3 do not,
    // since neither pass finds both. Entrances and null entries never block.
    for (int t = std::max(tier, 0); t <= 3; ++t) {
        bool all = true;
        for (const MissionNode* p : m.m_Prerequisites)
            if (p && !p->m_IsEntrance && !MedalAt(*p, t)) all = false;
        if (all) return true;
    }
    return false;
}

}  // namespace

MissionScreen::MissionScreen(bool afterRace) : m_AfterRace(afterRace) {}

MissionScreen::~MissionScreen() = default;

// A reference into the shared per-tier array, chosen by the tier at the time of the call. After a
// tier change the same call yields another slot, so don't keep the reference across one. The value
// itself is unchecked and may lie outside the grid.
int32_t& MissionScreen::SelectedIndex() const { return GetSelectedMissionIndices()[static_cast<size_t>(CurrentTier())]; }

// Null for an empty grid, for an index outside it, and for an empty slot, so each caller has to
// test the result.
MissionNode* MissionScreen::SelectedMission() const {
    const int32_t index = SelectedIndex();
    return index >= 0 && static_cast<size_t>(index) < g_MissionGrid.size() ? g_MissionGrid[static_cast<size_t>(index)]
                                                                            : nullptr;
}

void MissionScreen::SetUp() {
    Game& game = *Game::Get();
    g_LastPreviewedSong.store(nullptr);
    game.PlayAnnouncerEventForced("MissionScreen", 0.0f);
    game.StartTitleMusic(0.0f);
    RelaxedStore(game.m_NumPlayers, int32_t{1});
    // The exchange takes the mission and leaves null in one step, so a later visit to this screen
    // doesn't treat the same mission as newly completed again.
    m_NewlyCompletedMission = game.m_NewlyCompletedMission.exchange(nullptr);
    Campaign* campaign = game.m_CurrentCampaign;
    if (campaign) campaign->m_RigClass = campaign->m_RigClassUnlocked;
    const int32_t now = game.GetClockMilliseconds();
    {
        std::lock_guard<std::mutex> lock(game.m_ShopMutex);
        // The reveal clock starts here only when no unlock is waiting to be announced. The queue
        // is shared, hence the lock, and the block ends it before the panel and sound calls below.
        if (game.m_PendingUnlocks.empty()) m_RevealStart.store(now, std::memory_order_relaxed);
    }
    m_LoadoutPanel.InvokeSetUp();
    m_FadeInStart.store(now, std::memory_order_relaxed);
    m_AnnouncementTime.store(now, std::memory_order_relaxed);
    game.StopAllSounds();
    SetUpAnnouncementTexts();
    // Only this test reads the queue without its lock: a sound a moment early or late is harmless.
    if (!game.m_PendingUnlocks.empty()) PlayInstrument(&game.m_UnlockInstrument, 0, 1.0f, 0, false);
    if (campaign) campaign->OnMissionScreenSetUp();
    {
        // Rebuilding the grid touches mission data the render thread may be reading, so it happens
        // under the mission mutex. The selected index is looked up only afterwards, against the
        // finished lists.
        std::lock_guard<std::recursive_mutex> lock(GlobalMissionMutex());
        RefreshMissionGrid();
    }
    // An empty campaign or an index a hand-edited progress file left outside the
    // list starts at the grid's origin; the first Update repairs the index.
    const MissionList& missions = GetCampaignMissions();
    const int32_t selected = SelectedIndex();
    if (selected >= 0 && static_cast<size_t>(selected) < missions.size() && missions[static_cast<size_t>(selected)]) {
        m_ScrollX.store(missions[static_cast<size_t>(selected)]->m_Coordinates[0]);
        m_ScrollY.store(missions[static_cast<size_t>(selected)]->m_Coordinates[1]);
    } else {
        m_ScrollX.store(0.0f);
        m_ScrollY.store(0.0f);
    }
    m_PreviousFrameTime.store(now, std::memory_order_relaxed);
    SetUpButtons();
    CountCompletedObjectives();
    FontInfo* bold = &game.m_FontRajdhaniBold;
    m_TutorialLabel.SetFont(&game.m_FontRobotoMonoLight, 0.015f, 0);
    m_TutorialLabel.SetColors(sf::Color(255, 255, 0, 255), m_TutorialLabel.m_OutlineColor);
    m_TutorialLabel.SetString("TUTORIAL");
    m_OptionalLabel.SetFont(&game.m_FontRobotoMonoLight, 0.015f, 0);
    m_OptionalLabel.SetColors(sf::Color(255, 187, 136, 187), m_OptionalLabel.m_OutlineColor);
    m_OptionalLabel.SetString("OPTIONAL");
    m_UnknownLabel.SetFont(bold, 0.064f, 0);
    m_UnknownLabel.SetColors(sf::Color(255, 255, 0, 255), m_UnknownLabel.m_OutlineColor);
    m_UnknownLabel.SetString("?");
    m_CreditsText.SetFont(bold, 0.0111111f, 2);
    // The rows are 0.031 apart, exactly the height of each area (0.738 + 0.031 = 0.769), so the
    // three click areas meet without a gap or an overlap. Row i selects tier i + 1; tier 0 has no
    // row.
    static constexpr float kTierRowY[3] = {0.738f, 0.769f, 0.8f};
    for (int i = 0; i < 3; ++i) {
        const int tier = i + 1;
        m_DifficultyButtons[i].Init(ScreenRect{0.151f, kTierRowY[i], 0.202f, 0.031f}, bold, "", 24, KeyBinding{}, -1,
                                    [this, tier] {
                                        // A click on the tier already chosen does nothing. Without
                                        // the test SetMissionDifficulty would refresh the panel
                                        // and play its sound again.
                                        if (CurrentTier() != tier) SetMissionDifficulty(tier);
                                    });
    }
    m_ArtistLinkButton.Init(ScreenRect{0.648f, 0.882f, 0.341f, 0.011f}, &game.m_FontRobotoMonoLight, "",
                            kMissionPadLeftStickClick, GridKey(sf::Keyboard::F2), -1,
                            [this] { OpenArtistWebsite(); });
    m_ArtistLinkButton.m_LabelColor = 0xFFFF55FFu;
    RefreshSelectedMissionInfo();
    m_GameSettingsMenu.InvokeSetUp();
    m_SearchBox.SetRect(ScreenRect{0.2f, 0.96f, 0.25f, 0.018f}, m_SearchBox.m_ScaleMode);
    m_SearchBox.SetCallbacks([] {}, [this] { return SearchFromStart(); }, [this] { return SearchNext(); }, [] {});
}

void MissionScreen::SetUpButtons() {
    Game& game = *Game::Get();
    FontInfo* bold = &game.m_FontRajdhaniBold;
    m_StartButton.Init(ScreenRect{0.0f, 0.0f, 0.0f, 0.018f}, bold, "START", kMissionPadA,
                       GridKey(sf::Keyboard::Enter), -1, [this] { OnStart(); });
    m_StartWithStoryButton.Init(ScreenRect{0.0f, 0.0f, 0.0f, 0.018f}, bold, "START WITH STORY", kMissionPadX,
                                GridKey(sf::Keyboard::F5), -1, [this] { OnStartWithStory(); });
    m_UpgradesButton.Init(ScreenRect{0.754f, 0.952f, 0.25f, 0.018f}, bold, "UPGRADES", kMissionPadY,
                          GridKey(sf::Keyboard::Space), -1, [this] { OnUpgrades(); });
    m_GameSettingsButton.Init(ScreenRect{0.0f, 0.0f, 0.0f, 0.018f}, bold, "GAME SETTINGS", kMissionPadLeftShoulder,
                              GridKey(sf::Keyboard::Num1), -1, [this] { OnGameSettings(); });
    m_BackButton.Init(ScreenRect{0.154f, 0.952f, 0.25f, 0.018f}, bold, "BACK", kMissionPadB,
                      GridKey(sf::Keyboard::Escape), -1, [this] { OnBack(); });
    // The layout holds pointers to this screen's own buttons. Clearing it first keeps a repeated
    // set-up from listing each button twice.
    m_CornerLayout.m_Widgets.clear();
    for (UIButton* button :
         {&m_StartButton, &m_StartWithStoryButton, &m_UpgradesButton, &m_GameSettingsButton, &m_BackButton})
        m_CornerLayout.AddWidget(button);
}

// Runs one frame in a fixed order: the campaign's own handling, a due start, announcements, input,
// repair of the selection, the move, the preview and at last the widgets. Each early return ends
// the frame because a later stage must not act on a screen that is starting a mission or has been
// replaced.
void MissionScreen::Update() {
    Game& game = *Game::Get();
    for (KeyRepeater& repeater : m_KeyRepeaters) repeater.Update(game.m_FrameControllerEvents);
    Campaign* campaign = game.m_CurrentCampaign;
    if (campaign && campaign->HandleMissionScreenUpdate()) return;
    for (InvisibleUIButton& area : m_DifficultyButtons) {
        area.m_Enabled = true;
        area.HandleInput();
    }
    MissionNode* selected = nullptr;
    int32_t& index = SelectedIndex();
    // Repairs an index outside the grid before anything uses it. An index of 0 in an empty grid is
    // not logged, as it would repeat every frame. After a repair selected stays null, so no
    // mission can start until the next frame.
    if (index < 0 || static_cast<size_t>(index) >= g_MissionGrid.size()) {
        if (index != 0) Logger::Get() << "MissionScreen: selected mission " << index << " is outside the grid, 0 taken\n";
        RelaxedStore(index, int32_t{0});
    } else {
        selected = g_MissionGrid[static_cast<size_t>(index)];
    }
    const int32_t now = game.GetClockMilliseconds();
    // A request time of -1 means no start was asked for. Once more than kStartDelayMs have passed
    // since OnStart stamped it, the mission starts, and m_Started keeps that from happening twice.
    if (!m_Started.load() && m_StartRequestTime.load() != -1 && selected &&
        now - m_StartRequestTime.load() > kStartDelayMs) {
        Logger::Get() << "MissionScreen: starting " << selected->m_Name << " " << now - m_StartRequestTime.load()
                      << " ms after the request\n";
        StartMission(*selected);
        return;
    }
    m_PreviewPlayer.Update();
    if (m_StartRequestTime.load() != -1) return;

    bool dismissed = false;
    const bool queueEmpty = UpdateAnnouncements(dismissed);
    Direction direction = Direction_None;
    // Announcements go first, and input is read only if none is waiting and none was closed this
    // frame. Otherwise the key press that dismissed an announcement could also start a mission or
    // move the selection.
    if (queueEmpty && !dismissed) direction = ReadInput();
    // ReadInput may have requested a start or left the screen. Stopping here keeps the widgets
    // below, several of which are bound to the same keys, from acting on that press a second time.
    if (m_StartRequestTime.load() != -1 || m_Replaced) return;

    // Availability repair.
    const int tier = CurrentTier();
    // A tier change or a new grid can leave the selection on a mission that isn't available. The
    // nearest available one replaces it, by straight distance in grid units: from (4, 2), a
    // mission at (6, 2) is 2 away and beats one at (4, 5), which is 3 away. On a tie the lower
    // index stays, and with none available the selection is left alone.
    if (MissionNode* at = SelectedMission(); at && !at->IsAvailable(tier)) {
        int best = -1;
        float bestDistance = 0.0f;
        for (size_t i = 0; i < g_MissionGrid.size(); ++i) {
            const MissionNode* m = g_MissionGrid[i];
            if (!m || !m->IsAvailable(tier)) continue;
            const float d = std::hypot(m->m_Coordinates[0] - at->m_Coordinates[0],
                                       m->m_Coordinates[1] - at->m_Coordinates[1]);
            if (best < 0 || d < bestDistance) {
                best = static_cast<int>(i);
                bestDistance = d;
            }
        }
        if (best >= 0) {
            RelaxedStore(SelectedIndex(), static_cast<int32_t>(best));
            OnSelectionChanged();
        }
    }
    if (m_OpenUpgradesRequested) {
        game.m_HighlightUpgrades.store(false);
        m_LoadoutPanel.Open();
        m_OpenUpgradesRequested = false;
    }
    // Comes after the repair so that the next and previous moves count from a valid selection. The
    // mission is then looked up again for the preview, because the move may have changed it.
    if (direction != Direction_None) Move(direction);
    if (MissionNode* m = SelectedMission(); m && queueEmpty) UpdatePreview(*m);
    m_CornerLayout.HandleInput();
    m_ArtistLinkButton.HandleInput();
    m_GameSettingsMenu.HandleInput();
    m_SearchBox.HandleInput();
}

// Carries out actions at once but only returns a direction, which Update applies later. If several
// directions arrive in one frame, the last one counts, and a controller direction beats a keyboard
// one.
MissionScreen::Direction MissionScreen::ReadInput() {
    Game& game = *Game::Get();
    Direction keyDirection = Direction_None;
    // Copies: an action may replace this screen, and the frame's lists with it.
    const std::vector<sf::Event> keys = game.m_FrameEvents;
    for (const sf::Event& event : keys) {
        // Tested before each event, because the previous one may have requested a start or
        // replaced the screen; the rest of the frame's events are then dropped, together with any
        // direction read so far.
        if (m_StartRequestTime.load() != -1 || m_Replaced) return Direction_None;
        if (event.type == sf::Event::MouseButtonPressed && event.mouseButton.button == sf::Mouse::Left) {
            const int i = MissionUnderMouse();
            bool empty = false;
            {
                // The answer is copied out so that the lock is already released when OnStart or
                // OnSelectionChanged runs. This mutex isn't recursive, so a call that locked it
                // again from here would hang.
                std::lock_guard<std::mutex> lock(game.m_ShopMutex);
                empty = game.m_PendingUnlocks.empty();
            }
            if (empty && i != -1 && static_cast<size_t>(i) < g_MissionGrid.size() &&
                g_MissionGrid[static_cast<size_t>(i)]->IsAvailable(CurrentTier())) {
                // A click on the selected mission starts it, and a click on another one only
                // selects it, so starting a mission elsewhere on the grid takes two clicks.
                if (i == SelectedIndex()) {
                    OnStart();
                } else {
                    RelaxedStore(SelectedIndex(), static_cast<int32_t>(i));
                    OnSelectionChanged();
                }
            }
            continue;
        }
        if (event.type != sf::Event::KeyPressed) continue;
        switch (event.key.code) {
        case sf::Keyboard::W:
        case sf::Keyboard::Up: keyDirection = Direction_Up; break;
        case sf::Keyboard::S:
        case sf::Keyboard::Down: keyDirection = Direction_Down; break;
        case sf::Keyboard::A:
        case sf::Keyboard::Left: keyDirection = Direction_Left; break;
        case sf::Keyboard::D:
        case sf::Keyboard::Right: keyDirection = Direction_Right; break;
        case sf::Keyboard::J: keyDirection = Direction_Next; break;
        case sf::Keyboard::K: keyDirection = Direction_Previous; break;
        case sf::Keyboard::Escape:
        case sf::Keyboard::BackSpace: OnBack(); break;
        case sf::Keyboard::Enter: OnStart(); break;
        case sf::Keyboard::F5: OnStartWithStory(); break;
        case sf::Keyboard::Tab: ChangeMissionDifficulty(true); break;
        case sf::Keyboard::Num1:
        case sf::Keyboard::Tilde: OnGameSettings(); break;
        case sf::Keyboard::Space: OnUpgrades(); break;
        case sf::Keyboard::F1: NarrateHelp(); break;
        case sf::Keyboard::F2: OpenArtistWebsite(); break;
        default: break;
        }
    }
    Direction padDirection = Direction_None;
    const std::vector<ControllerEvent> pads = game.m_FrameControllerEvents;
    for (const ControllerEvent& event : pads) {
        if (m_StartRequestTime.load() != -1 || m_Replaced) return Direction_None;
        if (event.released) continue;
        switch (event.button) {
        case 14:
        case 8: padDirection = Direction_Up; break;
        case 15:
        case 9: padDirection = Direction_Down; break;
        case 16:
        case 10: padDirection = Direction_Left; break;
        case 17:
        case 11: padDirection = Direction_Right; break;
        case 19: padDirection = Direction_Next; break;
        case 18: padDirection = Direction_Previous; break;
        case kMissionPadA: OnStart(); break;
        case kMissionPadX: OnStartWithStory(); break;
        case 0:
        case kMissionPadB: OnBack(); break;
        case kMissionPadLeftShoulder: OnGameSettings(); break;
        case 12: ChangeMissionDifficulty(false); break;
        case 13: ChangeMissionDifficulty(true); break;
        case kMissionPadY:
            // Unlike OnUpgrades, the pad's path asks only the game-wide flag.
            if (game.m_UnlockedShop) {
                game.m_HighlightUpgrades.store(false);
                m_LoadoutPanel.Open();
            }
            break;
        case kMissionPadLeftStickClick: OpenArtistWebsite(); break;
        case 23: NarrateHelp(); break;
        default: break;
        }
    }
    return padDirection != Direction_None ? padDirection : keyDirection;
}

// Next and previous walk the list by index, while the four directions search the grid by position.
// Both end in a target index, and -1 or the current index means there is nowhere to go, which only
// plays a sound.
void MissionScreen::Move(Direction direction) {
    Game& game = *Game::Get();
    const int tier = CurrentTier();
    const int32_t selected = SelectedIndex();
    int target = -1;
    if (direction == Direction_Next || direction == Direction_Previous) {
        const int n = static_cast<int>(GetCampaignMissions().size());
        const bool replayable = !game.m_CurrentCampaign || game.m_CurrentCampaign->m_ReplayableMissions;
        // k is computed from the campaign list's size but indexes the grid, so the loop runs only
        // if both have the same length. With an empty list it doesn't run at all, which also
        // avoids a remainder by zero.
        for (int i = 0; i < n && static_cast<size_t>(n) == g_MissionGrid.size(); ++i) {
            // Both directions wrap around. With 5 missions, next from 4 gives 0, and previous from
            // 0 gives (-1 % 5 + 5) % 5 = 4; the extra + n is needed because % keeps the minus
            // sign. The last step comes back to the selected mission itself.
            const int k = direction == Direction_Next ? (selected + 1 + i) % n : ((selected - 1 - i) % n + n) % n;
            const MissionNode* m = g_MissionGrid[static_cast<size_t>(k)];
            if (!m || !m->IsAvailable(tier)) continue;
            // In a campaign without replays, missions that already have a result at this tier are
            // passed over, as OnStart would refuse them.
            if (!replayable && StateAt(*m, tier) != -1) continue;
            target = k;
            break;
        }
    } else {
        // The search starts from the scroll position, not from the selected mission's coordinates.
        // Right from (4, 6) looks around (6, 6): a mission at (7, 6) is 1 away and is taken, but
        // one at (8, 6) is exactly 2 away and is not. The steps are at least as long as the
        // radius, so a mission at the starting point is never found again.
        float x = m_ScrollX.load(), y = m_ScrollY.load();
        switch (direction) {
        case Direction_Up: y -= 3.0f; break;
        case Direction_Down: y += 3.0f; break;
        case Direction_Left: x -= 2.0f; break;
        default:
            x += 2.0f;
            // OnStart refuses to start while this hint is on, so a press to the right releases it,
            // even when there turns out to be no mission on that side.
            game.m_ShowNextMissionHint.store(false);
            break;
        }
        target = FindNearestNavigableMission(this, x, y, 2.0f);
    }
    if (target < 0 || target == selected) {
        game.PlayHyperEndSound();
        return;
    }
    PlayInstrument(&game.m_SongSelectChangeInstrument, 0, 1.0f, 0, false);
    RelaxedStore(SelectedIndex(), static_cast<int32_t>(target));
    if (tier == 0 && g_MissionGrid[static_cast<size_t>(target)]->m_SongDifficulty[1] < 1)
        if (int32_t* current = game.CurrentMissionDifficulty()) RelaxedStore(*current, int32_t{1});
    OnSelectionChanged();
}

// The new index must be stored before this is called: both the info panel and the narrated
// description are built from the selection as it stands. The selection time is stamped here as
// well, so a change made without this call leaves the old one in place.
void MissionScreen::OnSelectionChanged() {
    Game& game = *Game::Get();
    PlayInstrument(&game.m_SongSelectChangeInstrument, 0, 1.0f, 0, false);
    RefreshSelectedMissionInfo();
    m_SelectionChangeTime = game.GetClockMilliseconds();
    game.m_ShowNextMissionHint.store(false);
    SayMission(DescribeSelectedMission());
}

void MissionScreen::ChangeMissionDifficulty(bool up) {
    Game& game = *Game::Get();
    Campaign* campaign = game.m_CurrentCampaign;
    int32_t* current = game.CurrentMissionDifficulty();
    if (!campaign || !current || campaign->m_FixedMissionDifficulty) return;
    const int old = std::clamp(*current, 0, 3);
    int next = 1;
    // Up cycles 1, 2, 3, 1 and down cycles 3, 2, 1, 3. Tier 0 is only a starting point: up leads
    // to 1, down to 3, and the cycle never returns to it.
    if (old == 0)
        next = up ? 1 : 3;
    else
        next = up ? (old == 3 ? 1 : old + 1) : (old == 1 ? 3 : old - 1);
    std::array<int32_t, 4>& indices = GetSelectedMissionIndices();
    const int32_t oldIndex = indices[static_cast<size_t>(old)];
    auto at = [](int32_t i) -> MissionNode* {
        return i >= 0 && static_cast<size_t>(i) < g_MissionGrid.size() ? g_MissionGrid[static_cast<size_t>(i)] : nullptr;
    };
    const MissionNode* oldMission = at(oldIndex);
    const MissionNode* newMission = at(indices[static_cast<size_t>(next)]);
    // Each tier remembers its own selection. The old one is carried over only if it is available
    // at the new tier and the new tier's own mission is available at the old tier; otherwise the
    // new tier keeps what it had.
    if (oldMission && oldMission->IsAvailable(next) && newMission && newMission->IsAvailable(old))
        RelaxedStore(indices[static_cast<size_t>(next)], oldIndex);
    // The tier has to be stored before the refresh and the description, because both find the
    // selected mission through the current tier.
    RelaxedStore(*current, static_cast<int32_t>(next));
    RefreshSelectedMissionInfo();
    PlayInstrument(&game.m_MenuSelectionInstrument, 0, 1.0f, 0, false);
    std::string text = "Mission difficulty changed to " + MissionDifficultyName(next) + ". ";
    // When the selection was carried over, the player is still on the same mission, so only the
    // new difficulty is spoken and the description is left out.
    if (indices[static_cast<size_t>(next)] != oldIndex) text += DescribeSelectedMission();
    SayMission(text);
    static const char* const kTierEvents[4] = {"", "StandardDifficultySelected", "ChallengeDifficultySelected",
                                               "UltraDifficultySelected"};
    game.PlayAnnouncerEventForced(kTierEvents[next], 0.0f);
}

// Sets one tier directly, with the same carry-over of the selection as ChangeMissionDifficulty but
// without narration or an announcer event. A tier outside 0 to 3 is ignored, not clamped.
void MissionScreen::SetMissionDifficulty(int tier) {
    Game& game = *Game::Get();
    int32_t* current = game.CurrentMissionDifficulty();
    if (!current || tier < 0 || tier > 3) return;
    const int old = std::clamp(*current, 0, 3);
    std::array<int32_t, 4>& indices = GetSelectedMissionIndices();
    const int32_t oldIndex = indices[static_cast<size_t>(old)];
    auto at = [](int32_t i) -> MissionNode* {
        return i >= 0 && static_cast<size_t>(i) < g_MissionGrid.size() ? g_MissionGrid[static_cast<size_t>(i)] : nullptr;
    };
    const MissionNode* oldMission = at(oldIndex);
    const MissionNode* newMission = at(indices[static_cast<size_t>(tier)]);
    if (oldMission && oldMission->IsAvailable(tier) && newMission && newMission->IsAvailable(old))
        RelaxedStore(indices[static_cast<size_t>(tier)], oldIndex);
    RelaxedStore(*current, static_cast<int32_t>(tier));
    RefreshSelectedMissionInfo();
    PlayInstrument(&game.m_MenuSelectionInstrument, 0, 1.0f, 0, false);
}

// Does nothing while a start is pending, for an invalid selection or for a song without an
// address. The sound comes after these tests, so it is heard only when the dialog really opens.
void MissionScreen::OpenArtistWebsite() {
    if (m_StartRequestTime.load() != -1) return;
    const MissionList& missions = GetCampaignMissions();
    const int32_t index = SelectedIndex();
    if (index < 0 || static_cast<size_t>(index) >= missions.size() || !missions[static_cast<size_t>(index)]) return;
    const std::string address = GetArtistWebsite(missions[static_cast<size_t>(index)]->m_Song);
    if (address.empty()) return;
    Game& game = *Game::Get();
    PlayInstrument(&game.m_MenuSelectionInstrument, 0, 1.0f, 0, false);
    m_WebPageDialog.Open(address, std::nullopt);
}

void MissionScreen::OnStartWithStory() {
    m_StartWithStory = true;
    OnStart();
}

// Only records a request; Update calls StartMission once the delay is over. In between, the title
// music stops and the announcer can be heard.
void MissionScreen::OnStart() {
    Game& game = *Game::Get();
    if (game.m_ShowNextMissionHint.load()) {
        SayMission("Press right to select the next mission.");
        return;
    }
    MissionNode* m = SelectedMission();
    // A second press during the delay is ignored silently, so it neither restarts the delay nor
    // repeats the sounds.
    if (m_StartRequestTime.load() != -1 || !m) return;
    Campaign* campaign = game.m_CurrentCampaign;
    const bool replayable = !campaign || campaign->m_ReplayableMissions;
    // Refused with a sound: a mission the campaign doesn't allow, one with a result in a campaign
    // without replays, and an entrance, which is a place on the grid and not a race.
    if ((campaign && !campaign->CanStartMission(*m)) || (!replayable && StateAt(*m, CurrentTier()) != -1) ||
        m->m_IsEntrance) {
        game.PlayHyperEndSound();
        return;
    }
    Logger::Get() << "MissionScreen: start requested: " << m->m_Name << "\n";
    m->PrepareUpNext();
    game.StopTitleMusic();
    game.PlayAnnouncerEventForced("TrackSelected", 0.0f);
    m_StartRequestTime.store(game.GetClockMilliseconds());
    if (campaign) campaign->PlayMissionStartSound();
}

void MissionScreen::StartMission(MissionNode& m) {
    Game& game = *Game::Get();
    {
        // Everything about the dialog is replaced under one lock, so a reader that takes it never
        // sees the new list together with the old line number.
        std::lock_guard<std::mutex> lock(game.m_DialogMutex);
        // An empty list, never none: the race's readers take the list as given,
        // and a mission without dialog (every generated roguelike one) has none.
        game.m_DialogLines = std::make_unique<nlohmann::json>();
        game.m_NextDialogLine = 0;
        const nlohmann::json entry = game.FindMissionDialog(m.m_Name);
        if (entry.is_object()) {
            const auto call = entry.find("callAndResponseDialog");
            const auto plain = entry.find("dialog");
            // The call-and-response lines are used only in game mode 1 and only if they are an
            // array. In any other case the plain "dialog" is taken, and if that is missing too the
            // empty list from above remains.
            if (game.m_GameMode == 1 && call != entry.end() && call->is_array())
                game.m_DialogLines = std::make_unique<nlohmann::json>(*call);
            else if (plain != entry.end())
                game.m_DialogLines = std::make_unique<nlohmann::json>(*plain);
        }
        const int tier = CurrentTier();
        for (Car& car : game.m_PlayerCars) RelaxedStore(car.m_RigLevel, m.m_SongDifficulty[tier]);
        if (m.m_StandardDifficultyOnly)
            if (int32_t* current = game.CurrentMissionDifficulty()) RelaxedStore(*current, int32_t{1});
    }
    m_Started.store(true);
    game.SetCurrentMission(&m);
    // Start with story plays both parts. Otherwise a mission with a medal at some tier plays
    // neither, and one without a medal plays the epilog, with the prolog only before the first
    // attempt. Attempts of 0, 2, 0, 0 and no medal therefore give the epilog alone.
    if (m_StartWithStory) {
        game.m_PlayProlog = game.m_PlayEpilog = true;
    } else if (m.m_IsEntrance || std::any_of(std::begin(m.m_States), std::end(m.m_States), IsMedalState)) {
        game.m_PlayProlog = game.m_PlayEpilog = false;
    } else {
        game.m_PlayEpilog = true;
        game.m_PlayProlog = m.m_Attempts[0] + m.m_Attempts[1] + m.m_Attempts[2] + m.m_Attempts[3] == 0;
    }
    // Update and ReadInput test this flag after each action, so the rest of the frame's input is
    // not applied to a screen that is on its way out.
    m_Replaced = true;
    game.GoToScreen(std::make_unique<DialogScreen>(true));
}

void MissionScreen::OnUpgrades() {
    Game& game = *Game::Get();
    if (!game.IsShopAvailable()) return;
    game.m_HighlightUpgrades.store(false);
    m_LoadoutPanel.Open();
    std::lock_guard<std::mutex> lock(game.m_ShopMutex);
    // Opening the panel answers a lone "shop" notice, so it is removed and won't be announced
    // again. A queue with other entries is left whole, so that none of them is lost.
    if (game.m_PendingUnlocks.size() == 1 && game.m_PendingUnlocks.front() == "shop") game.m_PendingUnlocks.clear();
}

void MissionScreen::OnGameSettings() { m_GameSettingsMenu.Open(); }

// Sets m_Replaced for the same reason as StartMission: later events of this frame must not act
// once the title screen has been requested.
void MissionScreen::OnBack() {
    Game& game = *Game::Get();
    game.StopTitleMusic();
    m_Replaced = true;
    game.GoToScreen(std::make_unique<TitleScreen>());
}

// Returns an index into the campaign's mission list, which ReadInput then uses on the grid, so
// both must keep the same order. It is -1 when the mouse is inactive, has no position in the
// window or is over no mission.
int MissionScreen::MissionUnderMouse() const {
    Game& game = *Game::Get();
    int mx = 0, my = 0;
    if (!game.m_MouseActive.load() || !UIBase::GetMousePositionInWindow(mx, my)) return -1;
    const int w = static_cast<int>(game.m_windowWidth), h = static_cast<int>(game.m_windowHeight);
    const int s = h / 8;
    const float sx = m_ScrollX.load(), sy = m_ScrollY.load();
    const bool hint = game.m_ShowNextMissionHint.load();
    const MissionList& missions = GetCampaignMissions();
    for (size_t i = 0; i < missions.size(); ++i) {
        const MissionNode* m = missions[i].get();
        if (!m || (hint && m->m_Name == "Mission1")) continue;
        // A column is 1.5 cells wide, a row one cell, and a cell an eighth of the window height.
        // At 1920 by 1080 a cell is 135 pixels: the scroll position lands at (960, 432), and a
        // mission one column to the right at x = 1162.5. These numbers have to agree with how the
        // grid is drawn, or clicks miss.
        const float px = (m->m_Coordinates[0] - sx) * static_cast<float>(s) * 1.5f + static_cast<float>(w / 2);
        const float py = (m->m_Coordinates[1] - sy) * static_cast<float>(s) + 0.4f * static_cast<float>(h);
        // The hit area is a circle with a radius of an eighth of the window height, 135 pixels at
        // 1080. Where two circles overlap, the mission earlier in the list wins.
        if (std::hypot(px - static_cast<float>(mx), py - static_cast<float>(my)) < 0.125f * static_cast<float>(h))
            return static_cast<int>(i);
    }
    return -1;
}

int FindNearestNavigableMission(const MissionScreen* screen, float x, float y, float maxDistance) {
    (void)screen;
    const int tier = CurrentTier();
    // The limit doubles as the first best distance, so a mission must be strictly closer than
    // maxDistance. Equal distances keep the earlier index, and -1 means none was in reach.
    float best = maxDistance;
    int result = -1;
    for (size_t i = 0; i < g_MissionGrid.size(); ++i) {
        const MissionNode* m = g_MissionGrid[i];
        // Uses the navigation rule above and not IsAvailable, which the repair in Update and the
        // next and previous moves ask.
        if (!m || !IsNavigable(*m, tier)) continue;
        const float d = std::hypot(m->m_Coordinates[0] - x, m->m_Coordinates[1] - y);
        if (d < best) {
            best = d;
            result = static_cast<int>(i);
        }
    }
    return result;
}

void ClearCampaignMissions() {
    // Drops the remembered song before the missions go, so that it isn't compared with or used
    // after its campaign's data has been cleared.
    g_LastPreviewedSong.store(nullptr);
    Game* game = Game::Get();
    const std::string name = game && game->m_CurrentCampaign ? game->m_CurrentCampaign->m_Name : std::string("Default");
    std::lock_guard<std::recursive_mutex> lock(GlobalMissionMutex());
    // The grid holds plain pointers to missions the lists own, so it is emptied together with them
    // under the lock; a reader that takes the same mutex never finds a grid entry whose mission is
    // gone. Only the current campaign's lists are cleared, or those of "Default" without one, and
    // their names stay in the maps.
    g_MissionGrid.clear();
    if (auto it = g_CampaignMissionsByName.find(name); it != g_CampaignMissionsByName.end()) it->second.clear();
    if (auto it = g_CampaignMissions.find(name); it != g_CampaignMissions.end()) it->second.clear();
}
