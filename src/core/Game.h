#pragma once
#include <SFML/Graphics/Color.hpp>
#include <nlohmann/json.hpp>
#include <readerwriterqueue.h>

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "core/Controller.h"
#include "core/InputBindings.h"
#include "core/InputEvents.h"
#include "core/ScreenMessage.h"
#include "graphics/FontInfo.h"
#include "graphics/RenderText.h"
#include "graphics/ViewTransform.h"
#include "render/RenderEvent.h"
#include "render/ScreenStuff.h"
#include "race/Car.h"
#include "song/Track.h"
#include "story/RigCustomization.h"

class Song;
class Instrument;
class MissionNode;
class Campaign;
class SpecialEvent;
class Screen;
class Course;
class Editor;
class TrackEditor;
class SongEditor;
class WorldEditor;
class SongData;
class Shader;
class SFMLModelShader;
class SFMLModel;
namespace sf {
class Shape;
}

// The calling thread's view of the game: its current song and mission, and its
// role (1 main, 3 render). Every song-time conversion reads these.
extern thread_local Song* t_CurrentSong;
extern thread_local MissionNode* t_CurrentMission;
extern thread_local int32_t t_ThreadRole;

// Debug and request switches of the main loop.
extern std::atomic<bool> g_AutoPlay;
extern std::atomic<bool> g_Handicap;
extern std::atomic<bool> g_QuitInputThread;
// Set while a user track is open in the song editor; a song start clears it.
extern bool g_EditorOpen;

// Colour with a float per channel (medal colours).
struct ColorF {
    float r = 0, g = 0, b = 0, a = 1;
};

// The one object that holds the running game's state. Built once by GameMain,
// reached everywhere through Game::Get, deleted at the end of shutdown.
class Game {
public:
    Game();
    virtual ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    static Game* Get();

    // One-time set-up; a null folder means ".\\".
    void Initialize(const char* assetFolder);

    void ResetKeyboardBindings();
    void ResetControllerBindingsA();
    void ResetControllerBindingsB();

    // ---- Input bindings (InputBindings.cpp) ----
    // Actions 0..13: the primary slot, or the alternate when the primary is not
    // set; anything else gives "not set" (key -1, button 24).
    KeyBinding GetKeyBinding(int action) const;
    int GetControllerBinding(int action) const;
    // The mouse slot a button prompt shows for an action, -1 for none.
    static int MouseBindingForAction(int action);
    // Presets 1..4: strong 0.15 s, strong 0.25 s, weak 0.15 s, weak 0.25 s.
    void RumblePreset(int pad, int preset);
    // Rumble on notes and beats, once per main-loop iteration.
    void UpdateRumble();
    // The windowing library's own joystick events are wanted while the joystick
    // axes or buttons options are on.
    void SetJoystickHandling();

    // ---- Input polling thread (InputPolling.cpp) ----
    // The thread body: polls until g_QuitInputThread is set.
    void InputPollingThread();
    // What the input thread keeps between its polls.
    struct InputPollState {
        int64_t previousSongTime = 0;
        int32_t appliedPriority = 0;
        // Modifiers at the most recent key change: what repeats carry.
        bool repeatAlt = false, repeatControl = false, repeatShift = false;
        std::vector<ControllerEvent> padEvents;
    };
    // One poll: pads and keys into the two queues (when input is accepted).
    void InputPoll(InputPollState& state);
    // The rest after a poll: 1 ms in a race, 5 ms on a menu screen, 50 ms more
    // without focus.
    void InputPollSleep();
    // Mouse buttons of the frame's window events and motion (raw mouse or a
    // joystick's axes) turned into mouse events. Main thread.
    void BuildMouseEvents(const std::vector<sf::Event>& frameEvents, std::vector<MouseInputEvent>& out);

    // settings.json: read once at start-up, written whole when options change and at shutdown.
    void LoadSettings();
    void SaveSettings(bool logIt);

    // Makes a campaign current, letting the old one capture the game state first.
    Campaign* SetCurrentCampaign(Campaign* campaign);
    Campaign* FindCampaignByName(const std::string& name) const;

    // Game clock.
    int32_t GetClockMilliseconds() const;
    int64_t GetClockMicroseconds() const;

    // ---- Song time ----
    // The published playback position extended by the wall time since, scaled by
    // the game speed; the stored position while paused. Lock-free, any thread.
    int64_t GetSongTimeSamples() const;
    float RaceTimeFactor() const;
    int32_t InputOffsetWithBufferMs() const;
    int32_t VideoOffsetWithBufferMs() const;
    double CurrentGameSpeed() const;

    // ---- On-screen messages ----
    // Queues a message for the render thread, narrating it first when asked. Any thread.
    void PostScreenMessage(const std::string& text, bool narrate);

    // ---- Crash reports ----
    // The developer's test crash: narration, log line, screen message, then a fault.
    void ExecuteRequestedCrash();

    // ---- Editors and play state ----
    void SetCurrentEditor(Editor* editor);
    int Editing() const;
    bool IsInEditor() const;
    bool IsPaused() const;
    bool CanRestart() const;
    std::pair<bool, std::string> CanRestartWithReason() const;
    bool CanSkipIntro(float seconds) const;
    void ResetForNewSong();

    // ---- Gameplay switches and assist factors ----
    bool IsBoostAllowed() const;
    bool IsHyperAllowed() const;
    bool IsSteeringAllowed() const;
    bool IsShopAvailable() const;
    bool ArePassiveItemsAvailable() const;
    bool UsesHardHealthBar() const;
    float HandicapFactor(bool includeAssists) const;
    int GameModeForPlayer(int player) const;
    bool UsesAudibleCues(int player) const;
    uint32_t ActiveColumnMask() const;
    bool RhythmInputUsed(int column) const;
    bool PaceCarBeatPlayers() const;
    bool IsPlayerTwoDevice(int deviceIndex) const;
    // Player r's steering section is active at sample t or starts within half a second.
    bool RowFlagActiveNear(int player, int64_t t) const;

    // ---- Campaign, mission and catalogue accessors ----
    int32_t* CurrentCampaignCredits();
    int32_t* CurrentMissionDifficulty();
    int32_t* CurrentRigTier();
    nlohmann::json FindMissionDialog(const std::string& missionName) const;
    RigCustomization* PlayerSlotEntry(int player);

    // ---- Announcers ----
    void PlayAnnouncerEventForced(const std::string& eventName, float minimumIntervalSeconds);
    void SelectDefaultAnnouncers();

    // ---- Colours ----
    sf::Color FadedHighlightColor() const;
    sf::Color NoteColorForType(int noteType) const;
    void SetPackedColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

    // ---- Render thread: events and 2-D shapes (src/render/) ----
    // Posts an event for the render thread; with `wait`, polls every 5 ms for its
    // acknowledgement (returns at once when no render thread runs). Any thread.
    void DoRendererEvent(int kind, void* userData, bool wait);
    // Render thread: the next event, if any, and its acknowledgement once handled.
    bool TakeRendererEvent(RenderEvent& event);
    void AcknowledgeRendererEvent(const RenderEvent& event);
    // Render thread: a shape's fill and outline through the shared 2-D model with
    // the shape's transform (twice as wide while half the window is the viewport).
    void DrawShape(const sf::Shape& shape, float alpha, bool doBloom, SFMLModelShader* shader,
                   const glm::vec4* replaceColor = nullptr);
    // Model drawing binds environment cube map 1 instead of 0: the world's
    // second cube map is on and its height threshold is above the camera eye.
    bool UseSecondCubeMap() const;

    // ---- Song-time conversions and queries on the calling thread's current song
    //      (GameSongQueries.cpp) ----
    // Samples of song time at a beat (snapped to the grid). Without a current
    // song the beats count as seconds, as SamplesToBeats does the other way.
    int64_t BeatsToSamples(float beats) const;
    // Beats at a sample time; without a current song the seconds themselves.
    float SamplesToBeats(int64_t samples) const;
    // Sets the command cursor to the number of the current song's first-player
    // commands at or before the stored song position.
    void ResyncCommandCursor();
    // The current song's catalogue entry, or null.
    SongData* CurrentSongData() const;
    // The current song is a user track of this player's own (not downloaded).
    bool IsCurrentSongEditable() const;
    // An editor is up, or a paused editable song with no screen over it.
    bool IsEditingOrCustomTrack() const;

    // ---- Group 2: flags and the asset folder ----
    bool m_RenderReset = false;
    bool m_ScoreEligible = true;
    bool m_PracticeMode = false;
    std::string m_AssetFolder;

    // ---- Group 3: mixer values ----
    float m_PlaybackRateScale = 1.0f;

    // ---- Group 4: queues to and from the input thread ----
    // The input thread is the only producer, the main loop the only consumer.
    moodycamel::ReaderWriterQueue<TimedKeyEvent> m_KeyboardEvents{15};
    moodycamel::ReaderWriterQueue<TimedControllerEvent> m_ControllerEvents{15};
    // This iteration's window and key events, pad events and mouse events.
    std::vector<sf::Event> m_FrameEvents;
    std::vector<ControllerEvent> m_FrameControllerEvents;
    std::vector<MouseInputEvent> m_MouseEvents;

    // ---- Group 5: window, threads, time and play state ----
    std::atomic<bool> m_WindowHasFocus{true};
    // Whether the input thread may pass input on: the focus as the loop last saw it.
    std::atomic<bool> m_InputAccepted{true};
    // Game clock origin on the platform clock (which tests can replace).
    uint64_t m_ClockStartUs = 0;
    int64_t m_SongTime = 0;
    int64_t m_PreviousSongTime = 0;
    bool m_RenderFrame = true;
    Course* m_CurrentCourse = nullptr;
    int32_t m_CourseSongIndex = 0;
    int64_t m_MusicEndSample = 0;
    int64_t m_SongEndSample = 0;
    int64_t m_RaceEndSample = 0;
    int64_t m_FirstNoteSample = 0;
    // Dialog data by campaign name, from "dialog.json".
    std::map<std::string, nlohmann::json> m_DialogData;
    std::unique_ptr<Screen> m_CurrentScreen;
    std::vector<std::unique_ptr<Screen>> m_ScreensToDelete;
    bool m_QuitGame = false;
    // Set by the start-up loading screen when it hands over; the main loop then
    // updates the special events.
    bool m_SpecialEventsEnabled = false;
    int32_t m_CommandCursor = 0;
    int64_t m_StoredSongPosition = 0;
    bool m_KeyRepeatActive = false;
    // On in menus, off in races: the render thread sets it.
    std::atomic<bool> m_KeyRepeatEnabled{true};
    int32_t m_KeyRepeatDelayMs = 500;
    int32_t m_KeyRepeatIntervalMs = 32;
    // 0 normal, 1 above normal, 2 highest.
    std::atomic<int32_t> m_InputThreadPriority{0};
    // The input thread's rest per poll while the window has focus.
    std::atomic<int32_t> m_InputThreadSleepMs{1};
    // A menu screen is current whose fast-input-polling flag is clear. The main
    // loop publishes it, so the input thread never touches a screen it may delete.
    std::atomic<bool> m_InputPollOnMenuScreen{false};
    // 0 keyboard, 1 gamepad, 2 arcade-style controller.
    std::atomic<int32_t> m_LastInputDevice{1};
    // The mouse pointer is in use; the input thread clears it on key or pad use.
    std::atomic<bool> m_MouseActive{false};
    // Desktop position of the mouse at the last key or pad use.
    std::atomic<int32_t> m_LastMouseX{0};
    std::atomic<int32_t> m_LastMouseY{0};
    // The input thread asks for the cursor to go; the window is the main thread's.
    std::atomic<bool> m_HideCursorRequested{false};
    bool m_CursorShown = true;
    // Input thread only.
    KeyScanState m_KeyScanStates[101];
    Controller m_Controller;
    // Song time of the last rumble check.
    int64_t m_LastRumbleSongTime = 0;
    // Mouse and joystick-axis motion (main thread): the raw mouse sums of the
    // window events, the last position and velocity history, the held state of
    // the four directions, the axis unwrapping and what the race steers with.
    int32_t m_RawMouseSum[2] = {0, 0};
    float m_MousePreviousPosition[2] = {0.0f, 0.0f};
    std::vector<MouseMotionSample> m_MouseMotionHistory;
    bool m_MouseDirectionHeld[4] = {false, false, false, false};
    int32_t m_MouseDirectionActiveMs[4] = {0, 0, 0, 0};
    float m_JoystickAxisLast[2] = {0.0f, 0.0f};
    float m_JoystickAxisOffset[2] = {0.0f, 0.0f};
    float m_MouseAverage[2] = {0.0f, 0.0f};
    float m_MouseDirectionAmount[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_MouseDirectionUsed = false;
    std::atomic<bool> m_AudioSetUp{false};
    std::atomic<uint32_t> m_OutputBufferFrames{0};
    std::atomic<int32_t> m_SongSampleRate{44100};
    std::atomic<int32_t> m_OutputSampleRate{0};
    std::atomic<bool> m_AudioRunning{false};
    std::atomic<int32_t> m_WindowSizeGeneration{0};
    // Window size in pixels and the 16:10 layout area's width, kept by the render
    // thread; the flag is set while one half of a split screen is the viewport.
    std::atomic<int32_t> m_windowWidth{0};
    std::atomic<int32_t> m_windowHeight{0};
    std::atomic<int32_t> m_LayoutWidth{0};
    std::atomic<bool> m_HalfWidthViewport{false};
    // Render events and their acknowledgements; the flag is set while a render
    // thread takes them.
    moodycamel::ReaderWriterQueue<RenderEvent> m_RendererEvents{15};
    moodycamel::ReaderWriterQueue<RenderEvent> m_RendererEventComplete{15};
    std::atomic<bool> m_RendererRunning{false};
    // Threads the shutdown waits for before it deletes the Game: the input polling
    // thread is joined once told to quit; the audio output thread gets a bounded wait.
    std::thread m_InputPollingThread;
    std::thread m_AudioOutputThread;
    std::atomic<bool> m_AudioThreadFinished{true};

    // ---- Group 6: settings values (settings.json) ----
    bool m_SettingsFileFound = false;
    int m_TimingDifficulty = 1;
    bool m_AskedIfPlayerWantsToUseLooseTiming = false;
    int m_DrawTimingAdjustmentMS = 0;
    int m_ButtonTimingAdjustmentMS = 0;
    int m_SampleRateConversionQuality = 1;
    int m_AudioMode = 1;
    bool m_Fullscreen = false;
    int m_NoteColor[7] = {0, 2, 4, 1, 13, 9, 6};
    // "audioCueSound2" 0..9 then "audioCuePanning" 0..9.
    int m_AudioCueSettings[20] = {0, 1, 2, 3, 4, 8, 7, 5, 6, 9, -5, -4, 4, 5, 0, -5, -5, 5, 5, 0};
    bool m_VerticalSync = true;
    bool m_Bloom = true;
    bool m_MotionBlur = false;
    bool m_AntiAliasing = false;
    int m_DrawDistance = 3;
    float m_DrawDistanceFPSTarget = 60.0f;
    float m_MasterVolume = 0.78f;
    float m_MusicVolume = 1.0f;
    float m_AudioCuesVolume = 1.0f;
    float m_AnnouncerVolume = 1.0f;
    float m_SfxVolume = 1.0f;
    float m_ScreenWidth = 0.0f;
    float m_ScreenHeight = 0.0f;
    float m_WindowX = 0.0f;
    float m_WindowY = 0.0f;
    float m_WindowW = 0.0f;
    float m_WindowH = 0.0f;
    bool m_Maximized = false;
    int m_TriggerSensitivity = 3;
    int m_ThumbstickSensitivity = 3;
    int m_SteeringSensitivity = 3;
    bool m_EditorAutosave = true;
    int m_SortMethod = 2;
    bool m_ShowLeaderboardGhosts = true;
    bool m_EnableMouseDirectionalInput = false;
    bool m_EnableDirectInputAxes = false;
    int m_DirectInputDeviceIndex = 0;
    bool m_EnableDirectInputButtons = false;
    float m_DirectionalMouseSensitivity = 1.0f;
    int m_Narration = 2;
    int m_NarrationSpeed = 2;
    int m_NarrationVolume = 6;
    bool m_ClipboardNarration = false;
    bool m_PlayConfirmationCues = true;
    bool m_PlayJudgementSounds = false;
    bool m_PanZigZagAudioCues = false;
    int m_CnrSectionSize = 0;
    int m_AudioCuesGap = 0;
    bool m_HighContrast = false;
    bool m_LessFlashing = false;
    bool m_SlowerScrollSpeed = false;
    bool m_HoldsDisabled = false;
    bool m_DisableSimultaneousNotes = false;
    bool m_AccessibleTimingMode = false;
    bool m_ReducedNoteFrequency = false;
    bool m_HelperClapEnabled = false;
    bool m_MetronomeEnabled = false;
    bool m_FlatTrackEnabled = false;
    int m_NumberOfRhythmInputs = 0;
    bool m_ReturnCursorOnPause = false;
    bool m_AudioScrubbingEnabled = true;
    bool m_TapToBoostEnabled = false;
    bool m_SteeringAssistEnabled = false;
    double m_GameSpeed = 1.0;
    int m_OnNoteVibrations = 0;
    int m_OnBeatVibrations = 0;
    bool m_VibrateWhenUsingKeyboard = false;
    int m_GameMode = 0;
    bool m_Player2UsesVisibleCues = false;
    int m_ScoreModeScrollSpeed = -5;
    // "MenuAnnouncer" and "GameAnnouncer": text and whether it is set.
    std::string m_MenuAnnouncer;
    bool m_MenuAnnouncerSet = false;
    std::string m_GameAnnouncer;
    bool m_GameAnnouncerSet = false;
    float m_FixedScrollSpeed = 0.0f;
    int32_t m_RaceMode = 0;

    // ---- GPU assets: fonts, texts, shaders, the shared 2-D model ----
    // Loaded in this order at start-up.
    FontInfo m_FontVT323;
    FontInfo m_FontRajdhaniBold;
    FontInfo m_FontRajdhaniBold2;
    FontInfo m_FontRajdhaniRegular;
    FontInfo m_FontRobotoMonoLight;
    FontInfo m_FontRobotoMonoLightItalic;
    FontInfo m_FontPressStart2P;
    // Result banners over a finished race.
    RenderText m_SuccessText;
    RenderText m_FailedText;
    RenderText m_TryAgainText;
    // "sfml model shader", "health bar shader", "standard shader"; the render
    // thread builds their programs.
    std::unique_ptr<SFMLModelShader> m_SFMLModelShader;
    std::unique_ptr<Shader> m_HealthBarShader;
    std::unique_ptr<Shader> m_StandardShader;
    // "zig zag shader": hold ribbons and rig trails.
    std::unique_ptr<Shader> m_ZigZagShader;
    // The camera and the matrices of the 3-D draw in progress (render thread).
    ViewTransform m_ViewTransform;
    // Environment cube maps of the render targets.
    ScreenStuff m_ScreenStuff;
    // Sent to every lit model draw as "edgyDarkness".
    float m_EdgyDarkness = 0.0f;
    // Lines and shapes, refilled at every draw.
    std::unique_ptr<SFMLModel> m_ShapeModel;

    // ---- Group 8: sounds and music ----
    // The silent instrument that notes naming no instrument of their song play.
    std::unique_ptr<Instrument> m_StopInstrument;
    // Owns the instruments that belong to no song file (interface and cue sounds).
    std::unique_ptr<Song> m_SoundHolderSong;
    // Messages for the render thread, which frees them.
    moodycamel::ReaderWriterQueue<std::unique_ptr<ScreenMessage>> m_ScreenMessages{15};

    // ---- Group 9: colours and bindings ----
    sf::Color m_AccentColors[7];
    sf::Color* m_AccentColorTable[7] = {};
    sf::Color m_LaneColors[14];
    const char* m_LaneColorNames[14] = {};
    ColorF m_MedalColors[3];
    ColorF* m_MedalColorTable[3] = {};
    sf::Color m_DifficultyColors[5];
    sf::Color* m_DifficultyColorTable[5] = {};
    sf::Color m_HighlightPreviousColor{0, 0, 0, 255};
    sf::Color m_HighlightNewColor{0, 0, 0, 255};
    int32_t m_HighlightFadeStartMs = 0;
    int32_t m_ControlScheme = 1;
    KeyBinding m_KeyBindings[KeySlot::Count];
    KeyBinding m_ScrollSpeedUpMapping;
    KeyBinding m_ScrollSpeedDownMapping;
    KeyBinding m_ButtonTimingUpMapping;
    KeyBinding m_ButtonTimingDownMapping;
    KeyBinding m_DrawTimingUpMapping;
    KeyBinding m_DrawTimingDownMapping;
    int32_t m_ControllerBindings[ControllerSlot::Count];
    MouseBinding m_MouseBindings[MouseSlot::Count];
    std::atomic<uint32_t> m_PackedColor{0xFFFFFFFFu};
    // The colour of 2-D lines and rectangles (the UI colour as bytes).
    sf::Color m_DrawColor{255, 255, 255, 255};

    // ---- Group 10: menus, the track and the editors ----
    // The race track; every run starts on the default straight one.
    Track m_Track;
    std::unique_ptr<TrackEditor> m_TrackEditor;
    std::unique_ptr<SongEditor> m_SongEditor;
    std::unique_ptr<WorldEditor> m_WorldEditor;
    // Track, song, world.
    std::vector<Editor*> m_Editors;
    Editor* m_CurrentEditor = nullptr;
    bool m_Paused = false;
    // The song plays while an editor scrubs it.
    bool m_ScrubPlaying = false;
    bool m_RegenerateCommandsOnUnpause = false;
    // Set by editor changes; cleared when the song is saved or loaded.
    bool m_UnsavedEditorChanges = false;

    // ---- Group 11: players ----
    Car m_PlayerCars[2];
    int32_t m_NumPlayers = 1;
    // The race's computer cars (rivals, pace car); the entity registry owns them.
    std::vector<Car*> m_ComputerCars;
    int32_t m_SecondPlayerDeviceIndex = 1;
    int16_t m_SelectedRig[2] = {0, 0};
    RigCustomization m_RigCustomization[2][7];
    bool m_UnlockedBoost = false;
    bool m_UnlockedSteering = false;
    bool m_UnlockedHyper = false;
    bool m_UnlockedShop = false;
    bool m_UnlockedPassiveItems = false;
    bool m_UnlockedActiveItems = false;
    int32_t m_RigClass = 2;
    int32_t m_UnlockValue = 1;
    uint32_t m_BadgeAndSkinMask = 1;

    // ---- Group 12: campaigns and the rest ----
    float m_HudLimitMin = 0.1f;
    float m_HudLowestFloat;
    float m_HudHighestFloat;
    bool m_HudLimitFlag = false;
    float m_HudTwoPi = 6.2831853f;
    std::vector<std::string> m_ContentRoots{""};
    // Expansion product name -> its folder or archive name below DLC\\.
    std::map<std::string, std::string> m_DlcFolderByName;
    std::vector<std::unique_ptr<Campaign>> m_Campaigns;
    Campaign* m_CurrentCampaign = nullptr;
    std::vector<std::shared_ptr<SpecialEvent>> m_SpecialEvents;
};

extern Game* g_Game;

// Beats at a time in seconds on the calling thread's current song; without a
// current song the seconds unchanged.
float SecondsToBeats(float seconds);

// When a dialog entry fires, in song seconds: the largest float while it waits
// for an "onEvent" (isTimed false), else its "time" or the time of its "beat",
// plus the song's end and 1 s when "aftersong" is true.
float ReadOnEventTrigger(const nlohmann::json& entry, const Song* song, bool& isTimed);
