#include "core/Game.h"

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Window/Keyboard.hpp>

#include <nlohmann/json.hpp>

#include <cstring>
#include <limits>

#include "audio/Instrument.h"
#include "audio/RaceSoundEffects.h"
#include "audio/SoundEffect.h"
#include "audio/SoundEffectPlayer.h"
#include "campaign/Campaign.h"
#include "campaign/MissionScreen.h"
#include "core/CommandSnapshot.h"
#include "core/Logger.h"
#include "core/LoopWatchdog.h"
#include "core/RelaxedAccess.h"
#include "core/SeasonalEvent.h"
#include "editors/SongEditor.h"
#include "editors/TrackEditor.h"
#include "editors/WorldEditor.h"
#include "graphics/Bitmap.h"
#include "graphics/SFMLModel.h"
#include "graphics/SFMLModelShader.h"
#include "graphics/Shader.h"
#include "library/SongLibrary.h"
#include "song/Song.h"
#include "story/DialogScreen.h"
#include "story/TerminalText.h"
#include "ui/AskYesNo.h"
#include "ui/EditorMenuRows.h"
#include "ui/MenuBar.h"
#include "ui/GetTextFromUser.h"
#include "song/Track.h"
#include "ui/Narrator.h"
#include "ui/Screen.h"
#include "platform/KeyRepeat.h"
#include "platform/Time.h"
#include "render/GameScreenMessages.h"
#include "render/Particle.h"

Game* g_Game = nullptr;

thread_local Song* t_CurrentSong = nullptr;
thread_local MissionNode* t_CurrentMission = nullptr;
thread_local int32_t t_ThreadRole = 0;

std::atomic<bool> g_AutoPlay{false};
std::atomic<bool> g_RestartSongRequested{false};
std::atomic<bool> g_AutoPlayDeterministic{true};
std::atomic<float> g_AutoPlayAccuracy{1.0f};
std::atomic<bool> g_Handicap{false};
std::atomic<bool> g_QuitInputThread{false};

namespace {

constexpr const char* kLaneColorNames[14] = {
    "Light Blue",   "Light Purple", "Pink",   "Peach", "Light Yellow", "Light Green", "Blue",
    "Purple",       "Red",          "Orange", "Yellow", "Green",       "White",       "Gray"};

const sf::Color kLaneColors[14] = {
    {142, 255, 250}, {162, 147, 255}, {255, 87, 150}, {255, 189, 125}, {255, 255, 105},
    {217, 255, 181}, {22, 136, 255},  {185, 20, 255}, {255, 43, 0},    {255, 169, 47},
    {245, 248, 0},   {67, 237, 0},    {250, 242, 238}, {179, 172, 168}};

const sf::Color kAccentColors[7] = {{166, 232, 232}, {150, 180, 225}, {239, 75, 181}, {226, 158, 62},
                                    {83, 211, 146},  {187, 90, 249},  {247, 247, 134}};

const sf::Color kDifficultyColors[5] = {
    {255, 137, 169}, {0, 153, 0}, {135, 143, 19}, {239, 65, 54}, {182, 0, 167}};


}  // namespace

Game::Game()
    : m_DialogData(std::make_unique<std::map<std::string, nlohmann::json>>()),
      m_Track(std::make_unique<Track>()),
      m_DialogLines(std::make_unique<nlohmann::json>()),
      m_HudLowestFloat(std::numeric_limits<float>::lowest()),
      m_HudHighestFloat(std::numeric_limits<float>::max()) {
    for (auto& view : m_ViewTransforms) view = std::make_shared<Transform>();
    m_SharedViewObject = std::make_shared<Transform>();
    ConnectPauseMenuActions();
    m_SFMLModelShader = std::make_unique<SFMLModelShader>();
    m_SFMLFlatShader = std::make_unique<SFMLModelShader>();
    m_SFMLOneColourShader = std::make_unique<SFMLModelShader>();
    m_SFMLTintedShader = std::make_unique<SFMLModelShader>();
    m_HealthBarShader = std::make_unique<Shader>();
    m_StandardShader = std::make_unique<Shader>();
    m_ShapeModel = std::make_unique<SFMLModel>();
    for (std::unique_ptr<Shader>* shader :
         {&m_WaterShader, &m_ParticleShader, &m_FullBrightShader, &m_SkyboxShader, &m_HoldShader, &m_ZigZagShader,
          &m_TrackLinesShader, &m_ScreenShader, &m_BlurShader, &m_CompositeShader, &m_MotionBlurShader,
          &m_VisualizerShader})
        *shader = std::make_unique<Shader>();
    m_ClockStartUs = platform::CurrentClock().NowMicroseconds();
    for (int i = 0; i < 7; ++i) {
        m_AccentColors[i] = kAccentColors[i];
        m_AccentColorTable[i] = &m_AccentColors[i];
    }
    for (int i = 0; i < 14; ++i) {
        m_LaneColors[i] = kLaneColors[i];
        m_LaneColorNames[i] = kLaneColorNames[i];
    }
    m_MedalColors[0] = {0.8039f, 0.498f, 0.1961f, 1.0f};
    m_MedalColors[1] = {0.7529f, 0.7725f, 0.7529f, 1.0f};
    m_MedalColors[2] = {1.0f, 0.8431f, 0.0f, 1.0f};
    for (int i = 0; i < 3; ++i) m_MedalColorTable[i] = &m_MedalColors[i];
    for (int i = 0; i < 5; ++i) {
        m_DifficultyColors[i] = kDifficultyColors[i];
        m_DifficultyColorTable[i] = &m_DifficultyColors[i];
    }
    for (auto& b : m_ControllerBindings) b = kControllerButtonNotSet;
    // Every note kind is drawn until a tutorial's flags say otherwise.
    for (auto& flags : m_ButtonFlags)
        for (bool& flag : flags) flag = true;
    // The player rigs wait, inactive, for a race.
    for (int i = 0; i < 2; ++i) {
        m_PlayerCars[i].m_PlayerIndex = i;
        m_PlayerCars[i].m_Active = false;
        m_PlayerCars[i].Register();
    }
    static constexpr int kMouseDirections[MouseSlot::Count] = {4, 4, 4, 4, 4, 2, 3, 0, 1,
                                                               2, 3, 0, 1, 4, 4, 4};
    for (int i = 0; i < MouseSlot::Count; ++i) m_MouseBindings[i] = {kMouseDirections[i], -1};

    // The audio loop is tighter than the others: half a second of silence is a stall.
    g_AudioThreadWatchdog.timeoutMs.store(500, std::memory_order_relaxed);

    // Key repeat as the desktop has it.
    platform::KeyRepeatSettings repeat = platform::QueryKeyRepeat();
    m_KeyRepeatDelayMs = repeat.delayMs;
    m_KeyRepeatIntervalMs = repeat.intervalMs;

    for (int player = 0; player < 2; ++player)
        for (int rig = 0; rig < 7; ++rig) m_RigCustomization[player][rig].m_RigIndex = static_cast<int16_t>(rig);

    m_Campaigns.push_back(std::make_unique<Campaign>());
    SetCurrentCampaign(m_Campaigns.front().get());
    m_CurrentCampaign->InitCredits();

    m_SoundHolderSong = std::make_unique<Song>();
    m_RaceSoundEffects = std::make_unique<RaceSoundEffects>();

    // The music bands start on the game's default limiter settings; the master
    // limiter is a little louder and slower.
    m_DefaultLimiterSettings = LimiterSettings::GameDefaults();
    m_LowLimiter.SetLoudness(m_DefaultLimiterSettings.m_Bands[LimiterSettings::kLow].limitLoudness);
    m_MidLimiter.SetLoudness(m_DefaultLimiterSettings.m_Bands[LimiterSettings::kMid].limitLoudness);
    m_HighLimiter.SetLoudness(m_DefaultLimiterSettings.m_Bands[LimiterSettings::kHigh].limitLoudness);
    m_MasterLimiter.SetLoudness(0.775);
    m_MasterLimiter.SetAttackSeconds(0.008);
}

Game::~Game() {
    // A render thread still running would draw from a Game that is going.
    if (m_RenderThread) KillRenderer();
    ForgetScreenMessageBatch(*this);
    // The computer rigs go through the deletion list like any destroyed entity.
    for (Car* car : m_ComputerCars)
        if (car) car->Destroy();
    m_ComputerCars.clear();
    Entity::UpdateAll();
    // The particle list owns what was added; with the render thread gone (or none
    // ever run, as in a windowless game) nothing else would delete them.
    ClearParticles();
    // Songs, rows and courses point into the library; nothing draws them now.
    ClearSongLibrary();
    ClearCampaignMissions();
    DialogScreen::ClearPortraitCache();
    Narrator::Get().Shutdown();
    m_StopInstrument.reset();
    // Without an audio thread nobody takes the effect commands; left queued they
    // would point at the race sounds going with this Game.
    if (!m_AudioRunning.load()) {
        SoundEffectPlayer& effects = SoundEffectPlayer::Get();
        std::lock_guard<std::mutex> lock(effects.m_CommandMutex);
        for (SoundEffectPlayer::SfxCommand command; effects.m_Commands.try_dequeue(command);) {
        }
        // Nor the command snapshots of the songs made since: they would leak.
        while (TakeCommandSnapshot()) {
        }
    }
    // A title music loader still running builds an instrument, whose texts join
    // the registry that the unlocked pass below walks.
    for (AsyncAudioPlayer::Loader& loader : m_TitleMusicPlayer.m_Loaders)
        if (loader.m_Thread.joinable()) loader.m_Thread.join();
    GraphicsBase::ShutdownAll();
    // The render thread has stopped: textures queued since its last frame go here.
    Bitmap::DeleteQueuedTextures();
}

Game* Game::Get() { return g_Game; }

void Game::Initialize(const char* assetFolder) {
    t_ThreadRole = 1;
    Logger::Get() << "Game::Initialize()\n";
    ResetKeyboardBindings();
    ResetControllerBindingsA();
    m_AssetFolder = assetFolder ? assetFolder : ".\\";
    Logger::Get() << "Asset Folder: " << m_AssetFolder << "\n";
    BuildEditorMenuBar();
    m_TrackEditor = std::make_unique<TrackEditor>();
    m_SongEditor = std::make_unique<SongEditor>();
    m_WorldEditor = std::make_unique<WorldEditor>();
    m_Editors = {m_TrackEditor.get(), m_SongEditor.get(), m_WorldEditor.get()};
    m_StopInstrument = std::make_unique<Instrument>("stop", "", nullptr, true);
    m_StopInstrument->m_NameText.SetString("");
    m_StopInstrument->m_SideNameText.SetString("");
    m_StopInstrument->m_Slices.emplace_back(0.0f);
    LoadSettings();
    Narrator::Get().SetUp();
    m_TextEntryDialog = std::make_unique<GetTextFromUser>();
    m_YesNoDialog = std::make_unique<AskYesNo>();
    // The bar was built before the settings and the dialogs existed.
    m_EditorMenuRows->m_Autosave.SetValue(m_EditorAutosave);
    m_EditorMenuRows->m_AutoplayAccuracy.m_Prompt = m_TextEntryDialog.get();
    m_EditorMenuRows->m_AutoplayAccuracy.m_Value = g_AutoPlayAccuracy.load();
    m_EditorMenuRows->m_AutoplayAccuracy.RefreshValueText();
    // The editors' key prompts: rectangle (mode 2), pad button, key, arcade slot.
    struct PromptLayout {
        ScreenRect rect;
        int button;
        sf::Keyboard::Key key;
        int slot;
    };
    const PromptLayout prompts[6] = {
        {{0.714f, 0.405f, 0.03f, 0.03f}, 12, sf::Keyboard::F5, 3},
        {{0.917f, 0.66f, 0.03f, 0.03f}, 6, sf::Keyboard::R, 4},
        {{1.097f, 0.757f, 0.016f, 0.016f}, 7, sf::Keyboard::Home, 5},
        {{1.097f, 0.351f, 0.016f, 0.016f}, 13, sf::Keyboard::End, 6},
        {{1.097f, 0.385f, 0.016f, 0.016f}, 18, sf::Keyboard::PageUp, 11},
        {{1.097f, 0.727f, 0.016f, 0.016f}, 19, sf::Keyboard::PageDown, 12},
    };
    for (int i = 0; i < 6; ++i)
        m_ButtonPrompts[i].SetLayout(prompts[i].rect, prompts[i].button, KeyBinding{prompts[i].key},
                                     prompts[i].slot, 2);
}

// Only the key codes (and the timing keys' own modifier) are written: a flag the
// player set on a default key, and every slot the table does not name, stay.
void Game::ResetKeyboardBindings() {
    using K = sf::Keyboard;
    const K::Key buttons[9] = {K::D, K::F, K::J, K::K, K::Space, K::E, K::R, K::U, K::I};
    for (int i = 0; i < 9; ++i) m_KeyBindings[KeySlot::Button0 + i].key = buttons[i];
    m_KeyBindings[KeySlot::ButtonAlternate0 + 4].key = K::V;
    const K::Key editor[10] = {K::A, K::S, K::D, K::F, K::Space, K::Q, K::W, K::E, K::R, K::G};
    for (int i = 0; i < 10; ++i) m_KeyBindings[KeySlot::Editor0 + i].key = editor[i];
    m_KeyBindings[KeySlot::MoveLeft0].key = K::E;
    m_KeyBindings[KeySlot::MoveLeft1].key = K::U;
    m_KeyBindings[KeySlot::MoveRight0].key = K::R;
    m_KeyBindings[KeySlot::MoveRight1].key = K::I;
    m_KeyBindings[KeySlot::Boost0].key = K::H;
    m_KeyBindings[KeySlot::DedicatedHyper0].key = K::G;
    m_KeyBindings[KeySlot::ItemHyper0].key = K::Return;
    m_KeyBindings[KeySlot::ItemHyper1].key = K::Tab;
    m_KeyBindings[KeySlot::Pause].key = K::Escape;
    m_KeyBindings[KeySlot::NarrateHelp].key = K::F1;
    m_ButtonTimingUpMapping.key = K::Up;
    m_ButtonTimingUpMapping.ctrl = true;
    m_ButtonTimingDownMapping.key = K::Down;
    m_ButtonTimingDownMapping.ctrl = true;
    m_DrawTimingUpMapping.key = K::Up;
    m_DrawTimingUpMapping.shift = true;
    m_DrawTimingDownMapping.key = K::Down;
    m_DrawTimingDownMapping.shift = true;
}

void Game::ResetControllerBindingsA() {
    for (int i = 0; i < 18; ++i) m_ControllerBindings[ControllerSlot::Button0 + i] = kControllerButtonNotSet;
    const int buttons[9] = {12, 6, 7, 13, 2, 16, 17, 20, 21};
    for (int i = 0; i < 9; ++i) m_ControllerBindings[ControllerSlot::Button0 + i] = buttons[i];
    m_ControllerBindings[ControllerSlot::ButtonAlternate0 + 4] = 9;
    m_ControllerBindings[ControllerSlot::MoveLeft0] = 16;
    m_ControllerBindings[ControllerSlot::MoveLeft1] = 20;
    m_ControllerBindings[ControllerSlot::MoveRight0] = 17;
    m_ControllerBindings[ControllerSlot::MoveRight1] = 21;
    m_ControllerBindings[ControllerSlot::Boost0] = 3;
    m_ControllerBindings[ControllerSlot::Boost1] = kControllerButtonNotSet;
    m_ControllerBindings[ControllerSlot::DedicatedHyper0] = 4;
    m_ControllerBindings[ControllerSlot::DedicatedHyper1] = kControllerButtonNotSet;
    m_ControllerBindings[ControllerSlot::ItemHyper0] = 5;
    m_ControllerBindings[ControllerSlot::ItemHyper1] = 8;
    m_ControllerBindings[ControllerSlot::Pause] = 1;
    m_ControllerBindings[ControllerSlot::NarrateHelp] = 23;
}

Campaign* Game::SetCurrentCampaign(Campaign* campaign) {
    // Only a campaign whose progress was read has a loadout worth keeping.
    if (m_CurrentCampaign && m_CurrentCampaign->m_Active && m_CurrentCampaign->m_ProgressRead)
        m_CurrentCampaign->CaptureRigState();
    // The mix reads it on the audio thread (air supply).
    RelaxedStore(m_CurrentCampaign, campaign);
    if (campaign)
        for (Car& car : m_PlayerCars) {
            std::copy(std::begin(campaign->m_StatAllocations), std::end(campaign->m_StatAllocations),
                      car.m_StatPoints);
            std::copy(std::begin(campaign->m_Loadout), std::end(campaign->m_Loadout), car.m_EquippedItems);
        }
    if (campaign && campaign->m_ProgressRead) campaign->m_Active = true;
    return campaign;
}

Campaign* Game::FindCampaignByName(const std::string& name) const {
    for (const auto& c : m_Campaigns)
        if (c->m_Name == name) return c.get();
    return nullptr;
}

int32_t Game::GetClockMilliseconds() const { return static_cast<int32_t>(GetClockMicroseconds() / 1000); }

int64_t Game::GetClockMicroseconds() const {
    return static_cast<int64_t>(platform::CurrentClock().NowMicroseconds() - m_ClockStartUs);
}
