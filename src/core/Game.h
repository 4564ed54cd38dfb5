#pragma once
#include <SFML/Graphics/Color.hpp>
#include <readerwriterqueue.h>

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "audio/AsyncAudioPlayer.h"
#include "audio/AudioThreadEvent.h"
#include "audio/LimiterSettings.h"
#include "audio/MixerVoice.h"
#include "audio/StereoLimiter.h"
#include "core/Controller.h"
#include "core/InputBindings.h"
#include "core/InputEvents.h"
#include "platform/Keyboard.h"
#include "core/RelaxedValue.h"
#include "core/ScreenMessage.h"
#include "graphics/FontInfo.h"
#include "graphics/RenderText.h"
#include "graphics/ScreenRect.h"
#include "campaign/RequirementMeter.h"
#include "graphics/Model.h"
#include "graphics/ViewTransform.h"
#include "render/DialogRigEffects.h"
#include "story/DialogEventQueue.h"
#include "render/HitFlash.h"
#include "render/FlatColorShader.h"
#include "render/NoteModels.h"
#include "render/RaceFrame.h"
#include "render/RaceOverlayPlan.h"
#include "render/RenderEvent.h"
#include "render/RigAppearance.h"
#include "render/ScreenStuff.h"
#include "ui/BooleanItem.h"
#include "ui/ButtonPrompt.h"
#include "ui/FloatItem.h"
#include "ui/Menu.h"
#include "ui/MenuCommand.h"
#include "ui/SelectionItem.h"
#include "race/Car.h"
#include "race/Judgement.h"
#include "song/Position.h"
#include "story/RigCustomization.h"
#include "ui/RigPart.h"
#include "render/RigAppearance.h"

class Song;
class Track;
class Instrument;
class MissionNode;
class PlayableBase;
class SoundEffect;
class Campaign;
class MissionRequirement;
class SeasonalEvent;
class Screen;
class Course;
class Editor;
class TrackEditor;
class SongEditor;
class WorldEditor;
class WorldObject;
class RaceSoundEffects;
class AskYesNo;
class MenuBar;
struct EditorMenuRows;
class GetTextFromUser;
class Bitmap;
class SongData;
class Shader;
class SFMLModelShader;
class SFMLModel;
class RenderThreadResources;
class TerminalText;
struct RaceFrame;
namespace sf {
class Shape;
class CircleShape;
class RenderWindow;
}

// The calling thread's view of the game: its current song and mission, and its
// role (1 main, 3 render). Every song-time conversion reads these.
extern thread_local Song* t_CurrentSong;
extern thread_local MissionNode* t_CurrentMission;
extern thread_local int32_t t_ThreadRole;

// Debug and request switches of the main loop.
extern std::atomic<bool> g_AutoPlay;
// How autoplay judges: the rivals' steady cadence (on) or a plain roll, at this skill.
extern std::atomic<bool> g_AutoPlayDeterministic;
extern std::atomic<float> g_AutoPlayAccuracy;
extern std::atomic<bool> g_Handicap;
extern std::atomic<bool> g_QuitInputThread;
// Set while a user track is open in the song editor; a song start clears it.
// The mixer reads it every block.
extern std::atomic<bool> g_EditorOpen;
// Asks the main loop to restart the song (F5, the pause menu).
extern std::atomic<bool> g_RestartSongRequested;
// F3 asks for a pause or resume at the end of the keyboard step.
extern std::atomic<bool> g_PauseToggleRequested;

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
        // The modifier keys held (KeyModifierBits), and those at the most
        // recent key change: what repeats carry.
        uint8_t modifiers = 0;
        uint8_t repeatModifiers = 0;
        // Whether the window has the keyboard focus, as this thread knows it:
        // from the keyboard's own focus events, else from the main loop.
        bool focused = true;
        std::vector<ControllerEvent> padEvents;
        std::vector<platform::KeyboardInput> keyInput;
        bool inputUsed = false;
    };
    // One poll: every key and focus change since the last, in order, then the
    // pads and the keys' repeats, into the two queues.
    void InputPoll(InputPollState& state);
    // One key going down or up at `stampUs` (platform clock), queued with its modifiers.
    void ApplyKeyChange(InputPollState& state, int key, bool down, uint64_t stampUs);
    // Focus came back: the held keys made right from `held` (read after the
    // changes of state.keyInput were taken), as of change `from`.
    void ResyncHeldKeys(InputPollState& state, size_t from, uint64_t stampUs, const platform::KeyboardState& held);
    // The rest after a poll: 1 ms in a race, 5 ms on a menu screen, 50 ms more
    // without focus; cut short when the keyboard has something.
    void InputPollSleep(const InputPollState& state);
    // Mouse buttons of the frame's window events and motion (raw mouse or a
    // joystick's axes) turned into mouse events. Main thread.
    void BuildMouseEvents(const std::vector<sf::Event>& frameEvents, std::vector<MouseInputEvent>& out);

    // settings.json: read once at start-up, written whole when options change and at shutdown.
    void LoadSettings();
    void SaveSettings(bool logIt);

    // Makes a campaign current, letting the old one capture the game state first.
    Campaign* SetCurrentCampaign(Campaign* campaign);
    Campaign* FindCampaignByName(const std::string& name) const;

    // ---- Events to the audio thread ----
    // Sends `event` to the mixer and waits for its echo: at once back without
    // audio set up, at most 2000 ms otherwise. Main thread only.
    void MainToAudioEvent(const AudioThreadEvent& event);

    // ---- Audio output (src/audio/GameAudioOutput.cpp) ----
    // Starts the audio output thread and hands it the current song. Main thread.
    void SetUpAudio();
    // Tells the output thread to quit and waits for it (at most 2500 ms).
    void TearDownAudio();
    // Only while paused: moves the song to sample t and clears every voice.
    void SeekSong(int64_t t);
    void StopAllSounds();
    // Only while paused: the song moved by seconds or by beats from where it stands.
    void SeekBySeconds(float seconds);
    void SeekByBeats(float beats);
    // Refreshes every placed object's track placements (src/world/); force:
    // the track parameter is given, and only stretched copies near it are
    // bent again. Without it the song's automatic track model is placed once
    // per placement generation.
    void PlaceCourseComboSetPiece(Song* song, float trackParam, bool force);

    // Rebuilds every placed object's track placements, stretched copies only
    // within the track parameters lo..hi.
    void UpdateWorldObjects(Song* song, float lo, float hi);

    // Game clock.
    int32_t GetClockMilliseconds() const;
    int64_t GetClockMicroseconds() const;

    // ---- Song time ----
    // The published playback position extended by the wall time since, scaled by
    // the game speed; the stored position while paused. Lock-free, any thread.
    int64_t GetSongTimeSamples() const;
    // The same at another moment of the game clock (microseconds): a key's own time.
    int64_t SongTimeAtClock(int64_t clockUs) const;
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
    // The five-part model of player rig 0..6; null for any other index.
    const RigAppearance* GetRigModel(int rig) const;

    // ---- Announcers ----
    void PlayAnnouncerEventForced(const std::string& eventName, float minimumIntervalSeconds);
    void SelectDefaultAnnouncers();
    // The race's entry: the "GameAnnouncer" pack announces the event; nothing
    // while an editor is up or no pack is selected.
    void PlayAnnouncerEvent(const std::string& eventName, float minimumIntervalSeconds, bool force);

    // ---- Race dialog events (src/story/GameDialogEvents.cpp) ----
    // Fires every entry of the race dialog list whose "onEvent" is the name, on
    // the main thread; raised on another thread, the event waits in
    // m_QueuedDialogEvents for FireQueuedDialogEvents. The second value has no
    // effect (raisers pass 0 or 1).
    void TriggerDialogEvent(const std::string& name, bool force);
    // Main thread, before the 60 Hz ticks: the events other threads raised.
    void FireQueuedDialogEvents();
    // "boostChargedUp" and "firstboost".
    void OnBoostChargedUp();
    void OnFirstBoost();

    // ---- Title music ----
    // "Sounds\\TitleTrack.wav" looping in voice 2 through the content packs.
    void StartTitleMusic(float volume);
    void StopTitleMusic();
    bool IsTitleMusicPlaying() const;
    // The title music's last request could not be loaded (missing or bad file).
    bool TitleMusicFailed() const;

    // ---- Course results (src/core/GameQueries.cpp) ----
    // Each player rig's per-song list to i + 1 entries, entry i the current block.
    void ResizePlayerLists(int index);
    void ClearPerPlayerList();

    // ---- Story pieces the loading screens call (least form) ----
    void LoadDialogJson();

    // ---- Screen drawing helpers (src/render/GameDrawHelpers.cpp,
    //      GameMissionPanels.cpp, GameTitleHelpers.cpp): render thread ----
    // The mission's requirement panel at a mode-1 point; the height drawn (0 without a mission).
    float DrawMissionRequirements(float x, float y);
    // The objectives list of the current mission; the height drawn.
    float DrawMissionObjectives(float x, float y, bool showStates = false);
    void DrawRivalMarker(Car& rig, int64_t t, sf::CircleShape& circle, Car& player, RenderText* digits,
                         RenderText& mark);
    void DrawTwoPlayerPanel(Car& rig, RenderText& velocity, RenderText& speed, RenderText& health,
                            RenderText& boost);
    // A game action's prompt in a pixel rectangle: frame, key text or button picture.
    void DrawInputPrompt(int action, const ScreenRect& rect, float alpha, float pressed = 0.0f, bool ring = false);
    void DrawSpeedometerNeedle(const ScreenRect& square, float speedPercent, float alpha);
    void DrawSpinningMedal(const ScreenRect& rect, int mode, int medal, float alpha);
    void DrawSpinningModel(const ScreenRect& rect, int mode, float alpha, Model* model, Bitmap* texture, float size,
                           bool drawModel);
    void DrawCreditsCounter(float alpha);
    void DrawControllerDiagram(uint32_t mask, const ScreenRect& rect, float alpha);
    void DrawSpecialEvents(ScreenRect rect, float alpha);
    void DrawWaveformBackground();
    void DrawWaveformLine(const ScreenRect& rect, float alpha);
    void DrawTitleLogo(float x, float y, float alpha, bool fullWidth);

    // ---- Race HUD, in-race hints, mission dialog (src/render/RaceHud*.cpp,
    //      RaceHints.cpp): render thread unless said ----
    // The 2-D HUD over the composited race picture, every player.
    void DrawRaceHud(RenderThreadResources& hud, const RaceFrame& frame);
    // One player's hints and mission meters, after its note passes.
    void DrawRaceHints(int k, const RaceFrame& frame, RenderThreadResources& hud);
    // Once per frame: at most one entry of the mission's dialog list.
    void UpdateMissionDialog(const RaceFrame& frame);
    void DrawTutorialReset(const RaceFrame& frame);
    // Main thread, before the 60 Hz ticks: the rig changes the dialog step queued.
    void ApplyDialogRigEffects();

    // ---- Terminal texts and the monitor room (src/render/TerminalTexts.cpp) ----
    // Main thread: a new entry goes to the front of the list.
    void AddTerminalText(std::unique_ptr<TerminalText> text);
    // Waits for a draw under way.
    void ClearTerminalTexts();
    // Render thread: stacks and draws every entry under the list's mutex.
    void UpdateTerminalTexts();
    // Render thread. onBlack: nothing but black lies beneath the room (the
    // credits' opaque cover), so the colour already there need not be kept.
    // The camera's target moves by lookOffset (the story's free look and shake);
    // glowing screens show their pictures as light (the story's monitors).
    void DrawTerminalRoom(bool onBlack = false, const glm::vec3& lookOffset = glm::vec3(0.0f),
                          bool glowingScreens = false);

    // ---- Colours ----
    sf::Color FadedHighlightColor() const;
    // Fades the highlight from what it shows now to `to`, from `startMs` on.
    // Screens start fades on the main thread while frames read the colour.
    void StartHighlightFade(sf::Color to, int32_t startMs, bool keepPrevious = false);
    sf::Color NoteColorForType(int noteType) const;
    void SetPackedColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

    // ---- Render thread: events and 2-D shapes (src/render/) ----
    // Posts an event for the render thread; with `wait`, waits for its
    // acknowledgement, looking every 5 ms whether the render thread still runs
    // (returns at once when none does). Any thread.
    void DoRendererEvent(int kind, void* userData, bool wait);
    // Render thread: the next event, if any, and its acknowledgement once handled.
    bool TakeRendererEvent(RenderEvent& event);
    void AcknowledgeRendererEvent(const RenderEvent& event);
    // Render thread, paused: rests until an event is queued, 5 ms at most.
    void WaitForRendererEvent();
    // Render thread: a shape's fill and outline through the shared 2-D model with
    // the shape's transform (twice as wide while half the window is the viewport).
    void DrawShape(const sf::Shape& shape, float alpha, bool doBloom, SFMLModelShader* shader,
                   const glm::vec4* replaceColor = nullptr);
    // Model drawing binds environment cube map 1 instead of 0: the world's
    // second cube map is on and its height threshold is above the camera eye.
    bool UseSecondCubeMap() const;

    // ---- Render thread, window and shader programs (src/render/) ----
    // Starts the render thread; returns at once.
    void StartRenderer();
    // Sends the quit event straight onto the queue, waits for the thread and drops it.
    void KillRenderer();
    // Render thread: the GL state, the extension loader and every shader program.
    void InitGraphics();
    // The programs in build order and the flat-colour program (current context).
    void BuildShaderPrograms();
    // Creates the window from the settings, hands its GL context over, registers
    // raw mouse input and fills the pause menu. Main thread.
    void SetUpScreen();
    // The pause menu's eight rows, emptied first.
    void FillPauseMenu();
    void TearDownScreen();
    // Rebuilds window, render thread and every GPU object for changed video settings.
    void ChangeVideoSettings();
    // The windowed rectangle a settings file without one gets, from the desktop size.
    void DefaultWindowRectangle(unsigned desktopWidth, unsigned desktopHeight);
    // Keeps the windowed rectangle wholly on one monitor, logging what it changed.
    void KeepWindowOnDesktop(unsigned desktopWidth, unsigned desktopHeight);
    // Tells the render thread which screen to draw (and waits), then makes `next`
    // current unless it is m_CurrentScreen itself. Main thread.
    void SetCurrentScreen(std::unique_ptr<Screen>& next);
    // Parks the current screen in m_ScreensToDelete, sets `next` up, announces it
    // and makes it current; an empty `next` leaves no screen. Main thread.
    void GoToScreen(std::unique_ptr<Screen> next);
    // Leaves a song for the mission grid or the arcade track list. Main thread.
    void ReturnToMenus(bool afterRace);
    // The render thread, the audio thread, then this thread take `mission`
    // (null: arcade play). Main thread.
    void SetCurrentMission(MissionNode* mission);
    // Leaving the game (false) or the song (true) on request.
    void RequestQuit(bool song);
    // Main loop: window events of this iteration into m_FrameEvents.
    void PollWindowEventsStep();
    // Render thread: the on-screen messages in the lower left; at quit, all freed.
    void DrawScreenMessages();
    void FreeScreenMessages();
    // Render thread: kills the hold-glow particles and empties the held-note list.
    void ClearHoldParticles();
    // Render thread: the note models of a race (sent by nothing yet).
    void InitGameModels();
    // Under the push lock, without waiting: the quit event's road onto the queue.
    void PushRendererEvent(const RenderEvent& event);
    // After the render thread died: takes the waited events it left in the queue.
    void DropWaitedRendererEvents();
    // Render thread: the race frame's overlays over the whole window (editor
    // tools, messages, labels, pause menu, fades, result, song card, editor bar),
    // then the render-time sample and the frame rate. PlanRaceOverlays works out
    // what they show now.
    RaceOverlayPlan PlanRaceOverlays() const;
    void DrawRaceOverlays(RenderThreadResources& resources);
    // Render thread: keeps the frame's work time when a second of track time has
    // passed since the last sample.
    void SampleRenderThreadTime(int64_t trackTime, int32_t workMs);
    // The pace car finished ahead of the players; a race without one is never lost to it.
    bool PaceCarWon() const;
    // Render thread: viewport of the whole window, or of one player's half.
    void SetSingleViewport();
    void SetPlayerViewport(int player);
    // Render thread: the target-bar strip, rebuilt only when span or cylinder change.
    void BuildTargetBar(float span, float cylinder);
    // Render thread: a look-at camera for 3-D previews outside a race.
    void SetViewFromTarget(const glm::vec3& eye, const glm::vec3& target);

    // ---- Note judgement (src/race/GameJudgement.cpp), main thread ----
    // The windows of "timingDifficulty", generous timing, "Stricter Timing" and
    // the game speed into g_JudgementWindows; returns the late extension.
    float SetJudgementWindows();
    // Judges a press of column 0..9 (-1: none) by a player's rig at song time
    // pressTime, the input poll before it having been at prevPollTime.
    void HitUpdate(int player, Car& car, int column, int64_t pressTime, int64_t prevPollTime,
                   const PressModifiers& modifiers, bool fromMouse);
    // A key or pad binding of game button 0..8 is held now, with its modifiers,
    // as the input thread last published; false for other numbers.
    bool IsButtonHeld(int button) const;
    // The flash of a hit (particles come with the particle kinds): nothing for a
    // computer rig or a note of type -1; the column's hold glow ends.
    void AddButtonFlash(int player, const SongNote& note, Car& rig, int64_t time, bool hit, bool timedGlow,
                        bool noGlow);
    // A judgement popup: the text at (0, y) in shares of the window for 0.5 s.
    void ShowJudgementPopup(RenderText& text, float y, float driftY, int player);
    // The height of the popups at a beat, in shares of the window height.
    float JudgementPopupHeight(float beat) const;

    // ---- Missed notes, holds and lanes (src/core/GameMissedNotes.cpp), main thread ----
    // The race steps after the gameplay input: song time t, the previous
    // iteration's tp, the iteration's beat. Nothing counts as missed (no press,
    // no release) past `inputThrough`, the song time through which the input
    // thread had handed its events over: a press stamped in time but not yet
    // taken from a busy input thread is not lost to the check.
    void CheckMissedNotes(int64_t t, float beat, int64_t inputThrough = INT64_MAX);
    void CheckMissedHolds(int64_t t, int64_t tp, int64_t inputThrough = INT64_MAX);
    void CheckMissedLaneThings(int64_t t);
    void CheckCompletedLanes(int64_t t);
    void UpdateCurrentBoostLanes(int64_t t);

    // ---- Song switch, race start and end (src/race/GameStartSong.cpp,
    //      GameRivalSetup.cpp, GameEndSong.cpp), main thread ----
    // The render thread, the audio thread, then this thread take the song (null:
    // none); the editors' undo histories are cleared.
    void SetCurrentSong(Song* song);
    // The player rigs' per-race reset, as the race start does it.
    void ResetPlayerCars();
    // Tells every editor that the players were reset.
    void ResetEditors();
    // Turns the current song into a running race: note models, lane objects,
    // the start position, the player rigs, the computer rigs and their clocks.
    void StartSong();
    // Ends (quit false, after the finish) or abandons (quit true) the race and
    // puts the shared state back.
    void EndSong(bool quit);
    // The computer rigs of a race starting at sample s: the mission's or the
    // arcade's rivals, the extra rival, the pace car, their places, looks and skill.
    void SetUpRivalCars(int64_t s);
    // The players' looks and, in a two-player speed race, their lanes.
    void SetUpPlayerAppearances(int64_t s);
    // The dialog window of the race start: the earliest timed line (first, in
    // seconds, lowered from its start value) and the race end after the last one.
    void ApplyDialogWindow(double& first);

    // ---- Pause (src/race/GamePause.cpp), main thread ----
    // Pauses (true) or resumes the song; nothing when it already is so.
    void Pause(bool pause, bool narrate, bool keepCursor);
    // Every mixer voice gets the note that would sound in it at the song position.
    void RestoreVoicesAtSongPosition();
    // The practice rows of the pause menu: shown with practice mode, labelled by state.
    void PracticeModeLabel();
    // Sets the restart point at the editor cursor, or clears it; narrated.
    void ToggleRestartPoint();
    // Practice: PageUp (61), PageDown (62), End (63), Home (64) move the cursor
    // to a bar line and, while paused, song and rigs with it.
    void PracticeSeek(int key);
    // Jumps a running race to sample t: the intro skip (rivals keep their
    // distance) or a checkpoint return (rivals placed behind).
    void SkipToSongTime(int64_t t, bool placeRivalsBehind);
    // After a boost cleared them: the flashes on the player's notes of the next 3 s.
    void RearmUpcomingNotes(int player);
    // The race status of a player (-1: the first): pace-car gap, then combo or place and speed.
    std::string PaceCarGapText(int player) const;
    void NarratePaceCarGap(int player);

    // ---- Pause and quit input (src/core/GamePauseInput.cpp), main thread ----
    // "update pause": the pause binding on every device, the pause menu while
    // paused; may set restartRequested, never clears it.
    void HandlePauseInput(bool shift, bool ctrl, bool alt, bool& restartRequested);
    // "EnableDirectInputButtons": boost on joystick button 0, columns on 1 to 6.
    void HandleDirectInputButtons(int64_t t, int64_t previousT);
    // The pause menu's commands (RESUME, RESTART, QUIT, the practice rows).
    void ConnectPauseMenuActions();
    // Set by the pause menu's commands, cleared before the menu takes its input.
    bool m_PauseResumeRequested = false;
    bool m_PauseRestartRequested = false;
    bool m_PauseQuitRequested = false;
    // Game clock (ms) of the last left-stick-down and right-stick-down on an arcade-style controller.
    int32_t m_StickDownMs[2] = {0, 0};
    // The song flag of a quit waiting for the unsaved-changes answer.
    bool m_PendingQuitSong = false;

    // ---- Editor menu bar (src/ui/GameEditorMenuBar.cpp), main thread ----
    // Makes the editor bar when there is none and adds File, View and Play.
    void BuildEditorMenuBar();
    // The "Go To Beat" answer: cursor, anchor and song to the typed beat.
    void GoToBeat(const std::string& text, bool accepted);
    // "Save": true when the song was written; a failure is narrated and keeps
    // the last save time, so the autosave tries again.
    bool SaveEditedSong();
    // A user track is loaded: the current song exists and is a user track.
    bool IsUserTrackLoaded() const;

    // ---- End of a song, quitting and restarts (src/core/GameSongEnd.cpp), main thread ----
    // "maybe quit song": leaves the song for the menus when asked.
    void MaybeQuitSong();
    // "check for mission failure": -1, or the mission's result (a failure reads
    // 2 while an editor is up).
    int CheckMissionFailure();
    // "check for death": every player rig is wrecked.
    bool AllPlayersWrecked() const;
    // "detect end of song" at song time t.
    void DetectEndOfSong(int64_t t, int missionState, bool allWrecked);
    // "go to score screen after song is done"; true when the iteration ends here
    // (a course's next song is loading).
    bool GoToScoreScreenAfterSong(bool allWrecked);
    // "tutorial restart" at song time t.
    void TutorialRestart(int64_t t);
    // "check for restartSong".
    void CheckRestartSong();

    // ---- The 60 Hz race step (src/core/GameRaceStep.cpp), main thread ----
    // The call-beat flags of call and response at song time t.
    void UpdateCallBeatFlags(int64_t t);
    // Item 4 of a tick at ts: steering from the pads, the mouse and the keys.
    void SteerFromInput(int64_t ts);
    // Item 10: the fight meter and the feature effect of the mission features;
    // `beat` is the iteration's current beat.
    void UpdateMissionFeatures(int64_t ts, float beat);
    // The iteration's mouse button presses and releases into the held flags.
    void UpdateHeldMouseButtons();
    // The audible steering cues at beat b.
    void PlaySteeringCues(float beat);
    // The playback speed and the judgement windows for the next iteration.
    void RefreshGameSpeed();
    // The call-and-response flashes at song time t.
    void AddCallResponseFlashes(int64_t t);
    // "set m_LastMainThreadUpdateTimeFrame": the iteration's advance (t - tp),
    // once a second of song time.
    void TakeTimingSample(int64_t t, int64_t tp);

    // ---- Note models (NoteModelBuilders.cpp): main thread, each under its list's mutex ----
    void BuildZigZagModels(int player);
    void BuildHoldRibbons(int player);
    void BuildMagicLineModels(int player);
    // One cross-section of n vertices of a ribbon w wide at a sample.
    void AppendHoldSection(int player, int type, std::vector<std::vector<ZigZagModelData>>& sections, int64_t sample,
                           float w, float height, int n);
    // Shapes: 3 fade in, 2 fade out, 1 notch (fades out to the middle and back), else solid.
    void AppendZigZagRun(ZigZagModel& strip, int64_t s0, float l0, int64_t s1, float l1, int pass, math::Vec3& p,
                         int shape, float cylinder, int player);
    void AppendZigZagStep(ZigZagModel& strip, int64_t from, float l0, int64_t to, float l1, int pass, int j,
                          math::Vec3& p, float alpha, int player);

    // ---- The race frame (RaceFrame.cpp, RaceCamera.cpp, NotePasses.cpp): render thread ----
    // From "calculate songtime" to the last player's "PostDrawRender".
    void DrawRaceFrame(RaceFrameState& state);
    // The chase camera of player k: matrices, player uniforms, culling planes, bar chains.
    void SetUpRaceCamera(int k, RaceFrame& frame);
    // Its GL-free part: matrices, culling planes, bar chains and the kept values.
    void ComputeRaceCamera(int k, RaceFrame& frame);
    // "draw water": the water surface at the world's water level above the
    // track pose the player is at, drawn before the world objects so their
    // reflection pass draws behind it. Nothing without water shown.
    void DrawWater(const Transform& trackPose, float seconds, const math::Vec3& viewDirection, float horizonStretch);
    // The note passes of one player's view.
    void DrawNotePasses(int k, RaceFrame& frame, NoteDrawBackend& backend);
    // Hold glows whose notes stopped glowing are killed and forgotten.
    void ClearOldOnHoldParticles(int k, RaceFrame& frame, NoteDrawBackend& backend);
    // Hit flashes (HitFlash.cpp). Fills the slot [player][note type] from a
    // request, starting at track time now.
    void ActivateHitFlash(int player, const SongNote& note, int64_t now);
    // Lays player k's active flashes along the track ahead of the rig (the
    // frame's "Track Middle" moves the columns, line notes are absolute).
    void PlaceHitFlashes(int k, const RaceFrame& frame);
    // "draw hit flashes": takes every queued request, then draws player k's
    // active flashes from type 9 down to 0.
    void DrawHitFlashes(int k, const RaceFrame& frame);
    // Whether a command is drawn at song time t, and its alpha (in: the pulse).
    bool IsCommandVisible(int64_t t, const Car& rig, const SongCommand& command, float& alpha) const;
    bool InSongEditorEditMode() const;
    // Draw helpers of the note passes.
    void DrawNoteHead(int type, const Transform& pose, const glm::vec4& color, int64_t t, int64_t commandTime,
                      float alpha, float speedCurve, int player, NoteDrawBackend& backend);
    void DrawMagicLines(const Car& rig, int player, int64_t t, NoteDrawBackend& backend);
    void DrawZigZags(int player, int64_t t, const Car& rig, float alpha, bool shadow, NoteDrawBackend& backend);
    // The fight boss of "zvkFight" missions and the time-requirement markers
    // (the screen drawing helpers fill them).
    void DrawFightBoss(int64_t t);
    void DrawTargetBar(const Car& rig, int64_t t, int lanes);
    // The files the note passes draw (CPU side; the render thread makes the
    // textures and buffers at their first draw).
    void LoadNoteAssets();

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
    // Set with the song end; the editor panel reads it on the render thread.
    RelaxedValue<int64_t> m_MusicEndSample = 0;
    // Set when a song's commands are made (again on a restart); the render
    // thread reads it for the HUD and the track's end.
    RelaxedValue<int64_t> m_SongEndSample = 0;
    int64_t m_RaceEndSample = 0;
    int64_t m_FirstNoteSample = 0;
    // Dialog data by campaign name, from "dialog.json". Held by pointer so that
    // this header needs only the JSON declarations.
    std::unique_ptr<std::map<std::string, nlohmann::json>> m_DialogData;
    std::unique_ptr<Screen> m_CurrentScreen;
    // Whether m_CurrentScreen is set, for the threads that must not touch the
    // pointer (the mixer's course fade, the song-time readers).
    std::atomic<bool> m_HasCurrentScreen{false};
    std::vector<std::unique_ptr<Screen>> m_ScreensToDelete;
    // Set at start; the title screen picks mission or arcade play.
    bool m_MissionMode = true;
    bool m_QuitGame = false;
    // Set by the start-up loading screen when it hands over; the main loop then
    // updates the special events.
    bool m_SpecialEventsEnabled = false;
    // The mixer advances both while a song plays; the main thread sets them only
    // while it does not (song start, seeking while paused).
    std::atomic<int32_t> m_CommandCursor{0};
    std::atomic<int64_t> m_StoredSongPosition{0};
    bool m_KeyRepeatActive = false;
    // On in menus, off in races: the render thread sets it.
    std::atomic<bool> m_KeyRepeatEnabled{true};
    int32_t m_KeyRepeatDelayMs = 500;
    int32_t m_KeyRepeatIntervalMs = 32;
    // 0 normal, 1 above normal, 2 highest.
    std::atomic<int32_t> m_InputThreadPriority{0};
    // The input thread's rest per poll while the window has focus.
    std::atomic<int32_t> m_InputThreadSleepMs{1};
    // The clock time (GetClockMicroseconds) at the start of the input thread's
    // last finished poll: every key and pad event before it is in the queues.
    // -1 until its first poll. The main loop judges no note missed past it.
    std::atomic<int64_t> m_InputPolledThroughUs{-1};
    // A screen is current whose m_FastInput is 0. Screen switches and the main
    // loop publish it, so the input thread never touches a screen it may delete.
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
    // The game window (null while the screen is torn down, and without a display).
    std::unique_ptr<sf::RenderWindow> m_Window;
    // The render thread; null while none runs.
    std::unique_ptr<std::thread> m_RenderThread;
    // While set, render frames only handle events and sleep.
    std::atomic<bool> m_RendererPaused{false};
    // Whether the race may be drawn; only RenderEvent_SetDrawGame writes it.
    std::atomic<bool> m_DrawGame{true};
    // One render-work sample (ms) per second of track time, for the play log
    // the results screen writes; both under the lock (the render thread adds).
    std::mutex m_RenderThreadTimesLock;
    std::vector<int> m_RenderThreadTimes;
    int64_t m_LastRenderThreadUpdateTimeFrame = 0;
    // Average microseconds of the last five render frames' work.
    std::atomic<int64_t> m_RenderFrameWorkUs{0};
    // Game clock (ms) of the last timed window-event poll.
    int32_t m_LastWindowPollMs = 0;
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
    // Quit, pause and unpause for the output loop; the main thread is the only sender.
    moodycamel::ReaderWriterQueue<AudioThreadEvent> m_MainToWASAPIEvents{15};
    // Id of the last Event_Pause the output loop has taken: after it, the mixer
    // no longer moves the song position.
    std::atomic<int32_t> m_OutputPauseAcknowledged{0};
    // Set by the main thread when it resumes a held output at a song position
    // the newest playback record does not tell (a race start, a seek while
    // paused); the output loop clears it after the pass that took the resume has
    // published. Song time reads the stored position meanwhile: extrapolating
    // the record of before would read the old place in the song.
    std::atomic<bool> m_OutputPositionStale{false};
    // The mix rate, 44100 (the song sample rate under the output path's name).
    std::atomic<int32_t>& m_MixSampleRate = m_SongSampleRate;
    // The sample up to which the main loop has run its 60 Hz ticks.
    int64_t m_SimulatedSample = 0;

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
    // Read by the song-time readers on the render, input and audio threads.
    std::atomic<double> m_GameSpeed{1.0};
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
    // The race type: the song list's menus set it while the screens draw from it.
    RelaxedValue<int32_t> m_RaceMode = 0;

    // ---- GPU assets: fonts, texts, shaders, the shared 2-D model ----
    // Loaded in this order at start-up.
    FontInfo m_FontVT323;
    FontInfo m_FontRajdhaniBold;
    FontInfo m_FontRajdhaniBold2;
    FontInfo m_FontRajdhaniRegular;
    FontInfo m_FontRobotoMonoLight;
    FontInfo m_FontRobotoMonoLightItalic;
    FontInfo m_FontPressStart2P;
    // Judgement popups: the two GOOD texts are objects of their own.
    RenderText m_SyncText;
    RenderText m_GreatText;
    RenderText m_GoodEarlyText;
    RenderText m_GoodLateText;
    RenderText m_BadText;
    RenderText m_MissText;
    RenderText m_TooLateText;
    // Result banners over a finished race.
    RenderText m_SuccessText;
    RenderText m_FailedText;
    RenderText m_TryAgainText;
    // "sfml model shader", "health bar shader", "standard shader"; the render
    // thread builds their programs. The lighter 2-D ones stand in for the first on
    // plain draws (SFMLModel::Draw): flat for untextured ones, one colour for
    // untextured lists in one colour, tinted for textured ones in one colour.
    std::unique_ptr<SFMLModelShader> m_SFMLModelShader;
    std::unique_ptr<SFMLModelShader> m_SFMLFlatShader;
    std::unique_ptr<SFMLModelShader> m_SFMLOneColourShader;
    std::unique_ptr<SFMLModelShader> m_SFMLTintedShader;
    std::unique_ptr<Shader> m_HealthBarShader;
    std::unique_ptr<Shader> m_StandardShader;
    // Sent to every lit model draw as "edgyDarkness".
    float m_EdgyDarkness = 0.0f;
    // Lines and shapes, refilled at every draw.
    std::unique_ptr<SFMLModel> m_ShapeModel;
    // The rest of the programs, built by the render thread at its start.
    std::unique_ptr<Shader> m_WaterShader;
    std::unique_ptr<Shader> m_ParticleShader;
    std::unique_ptr<Shader> m_FullBrightShader;
    std::unique_ptr<Shader> m_SkyboxShader;
    std::unique_ptr<Shader> m_HoldShader;
    // "zig zag shader": hold ribbons and rig trails.
    std::unique_ptr<Shader> m_ZigZagShader;
    std::unique_ptr<Shader> m_TrackLinesShader;
    std::unique_ptr<Shader> m_ScreenShader;
    std::unique_ptr<Shader> m_BlurShader;
    std::unique_ptr<Shader> m_CompositeShader;
    std::unique_ptr<Shader> m_MotionBlurShader;
    std::unique_ptr<Shader> m_VisualizerShader;
    // Line overlays: a raw program, made anew in every render-thread context.
    FlatColorShader m_FlatColorShader;
    // Render targets and post-processing.
    ScreenStuff m_ScreenStuff;
    // The camera and the matrices of the 3-D draw in progress (render thread).
    ViewTransform m_ViewTransform;
    // Held while the render thread writes the view and projection matrices and
    // while the main thread projects or unprojects with them (the editors' gizmo).
    std::mutex m_ViewMutex;
    // The target-bar strip and the span and cylinder it was built for.
    Model m_TargetBarModel{5};
    float m_TargetBarSpan = 0.0f;
    float m_TargetBarCylinder = 0.0f;
    bool m_TargetBarBuilt = false;
    // Texts and meters the render thread fills at its start.
    RenderText m_MissionLabelText;
    RenderText m_MissionObjectivesText;
    RenderText m_BonusObjectivesText;
    RenderText m_BoostNotAvailableText;
    RequirementMeter m_RequirementMeters[5];
    // The race HUD's state (src/render/): the requirement panel's and the
    // objectives list's label texts by requirement (emptied at each new song),
    // the meter row of the pass, the credits the counter shows, and whether
    // the visualiser shader draws the waveform background.
    std::map<const MissionRequirement*, std::unique_ptr<RenderText>> m_RequirementLabels;
    std::map<const MissionRequirement*, std::unique_ptr<RenderText>> m_ObjectiveLabels;
    int32_t m_MeterRow = 0;
    int32_t m_CreditsShown = -2147483647 - 1;
    bool m_VisualizerEnabled = true;
    // Switches of the mission dialog (written by the render thread's dialog step).
    // (The highlights and the buttons-tutorial kind sit with the dialog boxes.)
    std::atomic<bool> m_TrainingWheels{false};
    // A tutorial restart: under way, the track time it began, the game-clock
    // ms it ended (-1 none). The main loop's tutorial restart writes them.
    std::atomic<bool> m_TutorialResetActive{false};
    std::atomic<int64_t> m_TutorialResetTrackTime{0};
    std::atomic<int32_t> m_TutorialResetEndMs{-1};
    // Rig changes of the dialog step, applied by the main thread.
    DialogRigEffectQueue m_DialogRigEffects;
    DialogEventQueue m_QueuedDialogEvents;
    // The credits and story screens' teletype lines, newest first.
    std::vector<std::unique_ptr<TerminalText>> m_TerminalTexts;
    std::mutex m_TerminalTextMutex;
    // Messages the render thread shows, oldest first; render thread only.
    std::vector<std::unique_ptr<ScreenMessage>> m_ShownScreenMessages;

    // ---- Note models and the race frame ----
    // Per player, each list under its own mutex (render thread order: ribbons,
    // wide notes, then zig-zags or magic lines inside).
    std::vector<ZigZagModelEntry> m_ZigZagModels[2];
    std::mutex m_ZigZagModelsMutex;
    std::vector<HoldRibbonEntry> m_HoldRibbons[2];
    std::mutex m_HoldRibbonsMutex;
    std::vector<Button4ModelEntry> m_Button4Models[2];
    std::mutex m_Button4ModelsMutex;
    std::vector<MagicLineEntry> m_MagicLines[2];
    std::mutex m_MagicLinesMutex;
    // Copies of the notes whose hold glow lives; render thread only.
    std::vector<SongNote> m_OnHoldNotes;
    // Culling and fading distances of the race frame (world units) and their
    // squares; the automatic mode's target and smoothed value persist.
    float m_DrawDistanceUnits = 1000.0f;
    float m_FadeDistance = 1000.0f;
    float m_DrawDistanceSq = 1000000.0f;
    float m_FadeDistanceSq = 1000000.0f;
    float m_AutoDrawDistanceTarget = 1000.0f;
    float m_AutoDrawDistance = 1000.0f;
    // Added by the edge HUD to the track distance of its items.
    float m_TrackEdgeHudOffset = 0.0f;
    float m_AberrationKick = 0.0f;
    // Each player's matrices and culling planes of this frame, and what the
    // chase camera keeps of each player between frames.
    PlayerView m_PlayerViews[2];
    RaceCameraState m_RaceCamera[2];
    // The note pass's per-frame draw flags of each player: wide note, outer
    // columns, inner columns, orange line, blue line.
    bool m_ButtonFlags[2][5] = {};
    // The note pulse shimmer of held notes.
    float m_NoteShimmer = 1.0f;
    // Files the note passes draw; the start-up asset step fills them.
    std::unique_ptr<Bitmap> m_TargetBarButtonBG[7];
    std::unique_ptr<Bitmap> m_TargetBarButtonPressed[7];
    std::unique_ptr<Bitmap> m_TargetBarBitmap;
    std::unique_ptr<Bitmap> m_BoostLaneBitmap;
    std::unique_ptr<Bitmap> m_WideHoldBitmap;
    std::unique_ptr<Bitmap> m_ZigZagBitmaps[2];
    std::unique_ptr<Bitmap> m_ZigZagShadowBitmap;
    std::unique_ptr<Bitmap> m_TrackLinesBitmap;
    std::unique_ptr<Bitmap> m_Button4DiffuseBitmap;
    std::unique_ptr<Bitmap> m_Button4EmissiveBitmap;
    std::unique_ptr<Model> m_ButtonTopModel;
    std::unique_ptr<Model> m_ButtonTopWideModel;
    std::unique_ptr<Model> m_ButtonShadowModel;
    std::unique_ptr<Model> m_HoldEndMarkerModel;

    // ---- Start-up models, pictures and texts (the loading thread's asset step) ----
    std::unique_ptr<Model> m_AnimatedCubeModel;
    // Bronze, silver, gold.
    std::unique_ptr<Model> m_MedalModels[3];
    std::unique_ptr<Model> m_CoinModel;
    std::unique_ptr<Model> m_UnitQuadModel;
    std::unique_ptr<Model> m_SanityPickupModel;
    std::unique_ptr<Model> m_ZvkModel;
    std::unique_ptr<Model> m_ZvkTailModel;
    std::unique_ptr<Model> m_ColumnHoldNoteModel;
    std::unique_ptr<Model> m_ButtonBaseModel;
    // The seven rigs in rig order (ruzezi, reridoda, vedevur, ridodedez,
    // rivorares, bot, brivosrig): base model and five colourable parts.
    std::unique_ptr<Model> m_RigBaseModels[7];
    std::vector<RigPart> m_RigParts[7];
    // The pace car is drawn with this appearance (the first rig's parts).
    RigAppearance m_PaceCarAppearance;
    // The eight rival rigs, rival1..8: each a whole model, held as the one
    // part its rival appearance draws.
    std::vector<RigPart> m_RivalRigParts[8];
    std::unique_ptr<Model> m_ThrusterFlameModel;
    std::unique_ptr<Model> m_ShieldBubbleModel;
    std::unique_ptr<Model> m_BoostFlameModel;
    std::unique_ptr<Model> m_BarrierSidesModel;
    // Blue, orange, white.
    std::unique_ptr<Model> m_BarrierBeamModels[3];
    std::unique_ptr<Model> m_BarrierEmitterModels[3];
    std::unique_ptr<Model> m_SphereModels[2];
    std::unique_ptr<Model> m_FlatTorusModel;
    std::unique_ptr<Model> m_TargetBarBeamModel;
    std::unique_ptr<Model> m_SupporterIconModel;
    std::unique_ptr<Model> m_LockModel;
    std::unique_ptr<Model> m_DlcIconModel;
    // Raceway, pumpkin, pumpkin bunch, then the six dive badges bronze to quadruple gold.
    std::unique_ptr<Model> m_BadgeModels[9];
    std::unique_ptr<Bitmap> m_VignetteBitmap;
    std::unique_ptr<Bitmap> m_GrainBitmap;
    std::unique_ptr<Bitmap> m_GrainVignetteBitmap;
    std::unique_ptr<Bitmap> m_SpeakerNameBgBitmap;
    std::unique_ptr<Bitmap> m_SpeedLinesBitmap;
    std::unique_ptr<Bitmap> m_BoostPadBitmap;
    std::unique_ptr<Bitmap> m_SpeedometerBitmap;
    std::unique_ptr<Bitmap> m_FlashBitmap;
    std::unique_ptr<Bitmap> m_MenuIconBitmap;
    // By gamepad button id 0..21; the stick clicks (22, 23) have none.
    std::unique_ptr<Bitmap> m_LargeGamepadGlyphBitmaps[22];
    std::unique_ptr<Bitmap> m_SmallGamepadGlyphBitmaps[22];
    std::unique_ptr<Bitmap> m_ArcadeGlyphBitmaps[15];
    // Gamepad, keyboard, arcade-style controller.
    std::unique_ptr<Bitmap> m_ControlModeBitmaps[3];
    std::unique_ptr<Bitmap> m_ButtonBackgroundGlowBitmap;
    std::unique_ptr<Bitmap> m_ButtonBackgroundBitmap;
    std::unique_ptr<Bitmap> m_ControllerDiagramBackground;
    std::unique_ptr<Bitmap> m_ControllerDiagramOverlays[22];
    std::unique_ptr<Bitmap> m_DraftStreakBitmap;
    std::unique_ptr<Bitmap> m_NoteHilightArrowBitmap;
    // The title word mark: the first word, then one letter each of the second.
    RenderText m_TitleWordMarkTexts[6];
    RenderText m_CreditsCounterText;
    // SYNCHRONIZED, GREAT, BAD, MISS, TOO EARLY, TOO LATE, GOOD (early), GOOD (late).
    RenderText m_JudgementTexts[8];
    // The large gamepad glyph of a button id; null for ids without one.
    Bitmap* GamepadGlyph(int buttonId) const;

    // ---- Group 8: sounds and music ----
    // The silent instrument that notes naming no instrument of their song play.
    std::unique_ptr<Instrument> m_StopInstrument;
    // Owns the instruments that belong to no song file (interface and cue sounds).
    std::unique_ptr<Song> m_SoundHolderSong;
    // Declared after the sound-holder song: its loaders read that song, and it
    // waits for them when it goes.
    AsyncAudioPlayer m_TitleMusicPlayer;
    // Messages for the render thread, which frees them.
    moodycamel::ReaderWriterQueue<std::unique_ptr<ScreenMessage>> m_ScreenMessages{15};
    // Interface sounds of the menus: a selection move and a changed value. Empty
    // until the start-up sounds load them (playing an empty one is silent).
    Instrument* m_CursorMoveInstrument = nullptr;
    Instrument* m_SettingAdjustInstrument = nullptr;
    // "MenuSelection": a dialog command chosen.
    Instrument* m_MenuSelectionInstrument = nullptr;
    // "SongSelectChange": the arcade list moved.
    Instrument* m_SongSelectChangeInstrument = nullptr;
    // What the interface-sound pointers above point at, once the start-up
    // sounds have loaded them.
    std::vector<std::unique_ptr<Instrument>> m_InterfaceInstruments;
    // "Sounds\hyperend.wav": also the refusal of a search without a match.
    // Replaced like the race effects, under their lock.
    std::unique_ptr<SoundEffect> m_HyperEndSound;
    // "FailSound" and "UnlockSound" (owned by m_InterfaceInstruments).
    Instrument* m_FailSoundInstrument = nullptr;
    Instrument* m_UnlockInstrument = nullptr;

    // ---- The mixer (audio thread) and what the main thread shows it ----
    // Slots 0..15 carry the song's channels, 16 the empty-press replay, 17 the
    // clap, 2 the title music.
    MixerVoice m_Voices[kMixerVoiceCount];
    // The song position in samples: the mixer's own clock while a song plays
    // (the stored song position under its mixer name).
    std::atomic<int64_t>& m_SongSamplePosition = m_StoredSongPosition;
    // Frames mixed while a song was current; the limiters' and effects' clock.
    std::atomic<int64_t> m_MixedFrames{0};
    StereoLimiter m_LowLimiter;
    StereoLimiter m_MidLimiter;
    StereoLimiter m_HighLimiter;
    StereoLimiter m_MasterLimiter;
    LimiterSettings m_DefaultLimiterSettings;
    // Events to the mixer and their echoes; the main thread is the only sender.
    moodycamel::ReaderWriterQueue<AudioThreadEvent> m_MainToAudioEvents{15};
    moodycamel::ReaderWriterQueue<AudioThreadEvent> m_AudioToMainEvents{15};
    // The race's sound effects by name; without frames until the start-up
    // sounds load them. The loading thread replaces the set under the lock, and
    // a play holds it from the look-up to the play's command, so the old set's
    // last play is queued before the replacement stops every effect.
    mutable std::mutex m_RaceSoundEffectsLock;
    std::unique_ptr<RaceSoundEffects> m_RaceSoundEffects;
    // The "HelperClap" interface sound; its owner is whoever loaded it.
    Instrument* m_ClapInstrument = nullptr;
    // Call-and-response cue kits by cue sound: one-shot, held (looping) and
    // reversed (none for 9); the two section cymbals; the clap LoadCueSounds made.
    std::unique_ptr<Instrument> m_CueKits[3][10];
    std::unique_ptr<Instrument> m_SectionCymbal;
    std::unique_ptr<Instrument> m_SectionCymbalLow;
    std::unique_ptr<Instrument> m_HelperClap;
    // Loads the cue kits, the section cymbals and "HelperClap" (into
    // m_ClapInstrument); the cue generators need their lengths.
    void LoadCueSounds();
    // The practice menu's clap on every slice start.
    std::atomic<bool> m_SliceClapEnabled{false};
    // 1.0 while a screen is current, else the "gameSpeed" setting.
    std::atomic<double> m_CurrentGameSpeed{1.0};
    std::atomic<bool> m_SongFinished{false};
    std::atomic<int32_t> m_SongFinishedMs{0};
    // Fades around a tutorial's checkpoint return; -8820000 is none.
    std::atomic<bool> m_CheckpointFadeOut{false};
    std::atomic<int64_t> m_CheckpointFadeOutStart{-8820000};
    std::atomic<int64_t> m_CheckpointFadeInStart{-8820000};
    // Race effects on the music and the cue bus.
    std::atomic<bool> m_BeatDucking{false};
    std::atomic<float> m_CueGain{1.0f};
    std::atomic<float> m_MusicBalance{0.0f};
    std::atomic<bool> m_Underwater{false};

    // The volume of the voice in a slot, as the mixer uses it from its next frame
    // (music fades of the one-file players and the results screen). Main thread.
    void SetPlayerValue(int slot, float volume);
    // The refusal sound (a search without a match, a restart not allowed).
    void PlayHyperEndSound();
    // The same operation under its runtime name.
    void SetVoiceVolume(int slot, float volume) { SetPlayerValue(slot, volume); }

    // ---- Group 9: colours and bindings ----
    sf::Color m_AccentColors[7];
    sf::Color* m_AccentColorTable[7] = {};
    sf::Color m_LaneColors[14];
    const char* m_LaneColorNames[14] = {};
    ColorF m_MedalColors[3];
    ColorF* m_MedalColorTable[3] = {};
    sf::Color m_DifficultyColors[5];
    sf::Color* m_DifficultyColorTable[5] = {};
    // The highlight fade, under m_HighlightMutex.
    mutable std::mutex m_HighlightMutex;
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
    std::unique_ptr<Track> m_Track;
    // The track's surface textures by track type (1 to 4, 6 and 7 are used);
    // the start-up assets fill them, an empty entry strips draw untextured.
    std::unique_ptr<Bitmap> m_TrackSurfaceTextures[10];
    // The two shared view transforms and the shared view object, made first in
    // construction; the renderer reads them through their shared pointers.
    std::shared_ptr<Transform> m_ViewTransforms[2];
    std::shared_ptr<Transform> m_SharedViewObject;

    // The placed world objects in order (their numbers in the world block and in
    // edit commands) and the autopopulated ones; the loading, main and render
    // threads reach both under the recursive lock.
    std::vector<std::shared_ptr<WorldObject>> m_WorldObjects;
    std::vector<std::shared_ptr<WorldObject>> m_AutopopulatedObjects;
    std::recursive_mutex m_WorldObjectsMutex;

    std::unique_ptr<TrackEditor> m_TrackEditor;
    std::unique_ptr<SongEditor> m_SongEditor;
    std::unique_ptr<WorldEditor> m_WorldEditor;
    // Track, song, world.
    std::vector<Editor*> m_Editors;
    // Read by the mixer every block and by the song-time readers on every thread.
    std::atomic<Editor*> m_CurrentEditor{nullptr};
    std::atomic<bool> m_Paused{false};
    // The song plays while an editor scrubs it (the render thread reads it).
    std::atomic<bool> m_ScrubPlaying{false};
    // An editor asked for a snippet from the cursor; where the snippet started.
    bool m_ScrubRequested = false;
    int64_t m_ScrubStartSample = 0;
    // The editors' menu bar and its standard drop-downs.
    std::unique_ptr<MenuBar> m_EditorMenuBar;
    std::unique_ptr<EditorMenuRows> m_EditorMenuRows;
    // Game-clock milliseconds of the last editor save; the autosave counts from it.
    int32_t m_LastEditorSaveMs = 0;
    // The two render editors' panels (they draw nothing yet).
    UIBase m_RenderEditorPanels[2];
    // The render thread's overlay step shows the pause menu; the pause handling reads it.
    std::atomic<bool> m_PauseMenuShown{false};
    bool m_RegenerateCommandsOnUnpause = false;
    // Set by editor changes; cleared when the song is saved or loaded.
    bool m_UnsavedEditorChanges = false;
    // The pause menu and its eight rows, rebuilt by every SetUpScreen.
    Menu m_PauseMenu{0.03f, 2};
    MenuCommand m_PauseResume{"RESUME", "", nullptr};
    MenuCommand m_PauseRestart{"RESTART", "", nullptr};
    MenuCommand m_PauseQuit{"QUIT", "", nullptr};
    SelectionItem m_PauseScrollSpeed{"SCROLL SPEED"};
    FloatItem m_PauseGameSpeed{"GAME SPEED", 1.0f, 0.05f, nullptr};
    BooleanItem m_PauseAutoplay{"AUTOPLAY", false, nullptr};
    MenuCommand m_PauseSetRestartPoint{"SET RESTART POINT", "", nullptr};
    MenuCommand m_PausePracticeMode{"PRACTICE MODE", "", nullptr};
    // The shared dialogs (made by Initialize; the render thread draws them last
    // in every frame) and the editors' six key prompts.
    std::unique_ptr<GetTextFromUser> m_TextEntryDialog;
    std::unique_ptr<AskYesNo> m_YesNoDialog;
    ButtonPrompt m_ButtonPrompts[6];
    // Small button pictures by gamepad button id and by arcade mapping slot; null
    // where there is no picture. The start-up images fill them.
    Bitmap* m_SmallGamepadGlyphs[22] = {};
    Bitmap* m_ArcadeGlyphs[15] = {};

    // ---- Group 11: players ----
    Car m_PlayerCars[2];
    // The player rigs under their race name.
    Car (&m_PlayerRigs)[2] = m_PlayerCars;
    int32_t m_NumPlayers = 1;
    // -1 none, -2 the mission failed.
    int32_t m_RaceResult = -1;
    // Credits the mission award paid for this race (the results screen shows them).
    int32_t m_CreditsEarned = 0;
    // Seconds of songs played over every run ("totalPlayTimeSeconds" of the
    // progress file); each results screen adds its race.
    float m_TotalPlayTimeSeconds = 0.0f;
    // Set by the mission start: play the story's prolog before the race and its
    // epilog after a won race.
    bool m_PlayProlog = false;
    bool m_PlayEpilog = false;
    // Practice mode's restart point; notes before it do not play.
    Position m_RestartPoint;
    bool m_RestartPointSet = false;
    // The running mission's dialog entries (a JSON array) under their mutex; by
    // pointer, so that this header needs only the JSON declarations.
    std::unique_ptr<nlohmann::json> m_DialogLines;
    std::mutex m_DialogMutex;
    // Index of the next entry of m_DialogLines to consider (under m_DialogMutex).
    int32_t m_NextDialogLine = 0;
    // One bit per whole beat: the call halves of call and response. Written by
    // command generation under g_SongCommandsMutex.
    std::vector<bool> m_CallBeatBits;
    // Per column (mod 10) the last judged or missed keysound note, in voice 16:
    // what an empty press replays. The song start clears it.
    SongNote m_HitSoundTable[10];
    // Every positive input poll interval of the judged presses (samples).
    std::vector<int64_t> m_InputPollIntervals;
    // Keys the input thread saw held at its last poll, one bit per key code;
    // the judgement asks it whether a button is held.
    std::atomic<uint64_t> m_HeldKeyBits[2] = {};
    // The race's computer cars (rivals, pace car); the entity registry owns them.
    std::vector<Car*> m_ComputerCars;
    // Song time of the current 60 Hz simulation tick (t = k x 735); the frame's
    // own song time is m_SongTime. Main thread.
    int64_t m_TickSample = 0;
    // Samples by which player 0's rig runs ahead of player 1's in a two-player
    // speed race: the tick moves it, the race start sets it to 0.
    int64_t m_TwoPlayerGap = 0;
    // A boost tutorial's dialog has switched boosting off.
    std::atomic<bool> m_BoostDisabledForTutorial{false};
    // Set by dialog lines while their box lives: the HUD highlights the health
    // bar or the boost charges; the buttons tutorial shown last (0 none).
    // Written by dialog events on any thread, read by the render thread.
    std::atomic<bool> m_HighlightHealth{false};
    std::atomic<bool> m_HighlightBoostCharges{false};
    std::atomic<int32_t> m_ButtonsTutorialStep{0};
    // 57005 asks the next particle draw for the developer's test crash.
    std::atomic<int32_t> m_RequestedCrashMarker{0};
    // Hits judged on the main thread, taken by the render thread's race frame;
    // the render thread's flash slots [player][note type].
    moodycamel::ReaderWriterQueue<HitFlashRequest> m_HitFlashRequests{64};
    HitFlashSlot m_HitFlashSlots[2][10];
    // The current mission's active requirements, asked in order for a rig's
    // set-up and the pace car's bonus. Not owned.
    std::vector<MissionRequirement*> m_ActiveRequirements;
    int32_t m_SecondPlayerDeviceIndex = 1;
    int16_t m_SelectedRig[2] = {0, 0};
    RigCustomization m_RigCustomization[2][7];
    // Read by the render thread's HUD while a race's result unlocks them.
    RelaxedValue<bool> m_UnlockedBoost = false;
    RelaxedValue<bool> m_UnlockedSteering = false;
    RelaxedValue<bool> m_UnlockedHyper = false;
    RelaxedValue<bool> m_UnlockedShop = false;
    RelaxedValue<bool> m_UnlockedPassiveItems = false;
    RelaxedValue<bool> m_UnlockedActiveItems = false;
    // Bit i: rig skin i is unlocked (Ruzezi's always).
    uint32_t m_BadgeAndSkinMask = 1;
    // Unlock keys a mission result earned, waiting for the mission screen to
    // announce them; under m_ShopMutex (the render thread draws them).
    std::vector<std::string> m_PendingUnlocks;
    std::mutex m_ShopMutex;
    // The mission screen's hints: the mission that last earned its first medal
    // (its next set-up reveals what it opens), the next-mission hint after the
    // first mission, and the upgrades highlight after a shop or item unlock.
    std::atomic<MissionNode*> m_NewlyCompletedMission{nullptr};
    std::atomic<bool> m_ShowNextMissionHint{false};
    std::atomic<bool> m_HighlightUpgrades{false};

    // ---- Group 12: campaigns and the rest ----
    float m_HudLimitMin = 0.1f;
    float m_HudLowestFloat;
    float m_HudHighestFloat;
    bool m_HudLimitFlag = false;
    float m_HudTwoPi = 6.2831853f;
    std::vector<std::string> m_ContentRoots{""};
    // Expansion product name -> its folder or archive name below DLC\\.
    std::map<std::string, std::string> m_DlcFolderByName;
    // The highest song rating of the catalogue: reset by the start-up song step
    // and raised by each song header the loading thread reads; the track list's
    // texts read it on the main thread.
    std::atomic<float> m_HighestSongRating{0.0f};
    std::vector<std::unique_ptr<Campaign>> m_Campaigns;
    Campaign* m_CurrentCampaign = nullptr;
    // Campaign values the progress file keeps: the highest unlocked difficulty
    // (0..4) and rival difficulty (0..7), and the arcade race settings last
    // chosen ("raceType" 1 score run, 2 speed race; "numRivals"; "rivalDifficulty").
    int32_t m_HighestUnlockedDifficulty = 2;
    int32_t m_HighestUnlockedRivalDifficulty = 0;
    int32_t m_SavedRaceType = 1;
    int32_t m_SavedNumRivals = 5;
    int32_t m_SavedRivalDifficulty = 0;
    // The arcade list's entry last shown; a new list opens on it. Null until one is.
    // Written by the info texts on the render thread, read by the list's set-up.
    std::atomic<PlayableBase*> m_LastSelectedPlayable{nullptr};
    std::vector<std::shared_ptr<SeasonalEvent>> m_SpecialEvents;

    // ---- The race's hazards and lane objects ----
    // Game clock (ms) at the song start; water sounds wait 500 ms after it.
    int32_t m_SongStartMs = 0;
    // Writes the rigs' lane-object search to the log.
    bool m_DebugLog = false;
    // The fight missions' meter, the call-beat flag of call and response, and
    // the pace car's speed that the race reset reads.
    float m_FightMeter = 0.0f;
    // Song time at which a player last fired the weapon in a fight mission (the
    // race start sets it to -441000); the meter swings by 1 at each shot.
    int64_t m_FightStamp = -441000;
    bool m_CallBeat = false;
    float m_PaceCarSpeed = 0.0f;
    // The mission pickup's model (the second sphere model); null until loaded, and
    // a null model is not drawn.
    std::unique_ptr<Model> m_MissionPickupModel;

    // ---- Race start, end and restarts ----
    // The pause menu's quit asks to leave the song; a race start clears it.
    bool m_QuitSongRequested = false;
    // Song time of the finish (the finish sample).
    int64_t m_FinishSongTime = 0;
    // The arcade race settings "RIVALS" and "RIVAL DIFFICULTY" (0 to 7).
    int32_t m_ArcadeRivalCount = 5;
    int32_t m_ArcadeRivalDifficulty = 0;
    // The tutorial's checkpoints: the current one, and the game clock and count
    // of its restarts (pending flag and samples are the mixer's fade values).
    int32_t m_TutorialCheckpoint = -1;
    int32_t m_TutorialRestartMs = 0;
    int32_t m_TutorialRestarts = 0;
    // Song time at which the renderer showed the tutorial reset screen; -1 none.
    int64_t m_TutorialResetScreenStamp = -1;
    // The mission features' 0..1 effect (sanity, reveal, fight) the renderer reads.
    std::atomic<float> m_FeatureEffect{1.0f};
    // The curvature value of the last steering cue.
    int32_t m_LastSteeringCue = 0;
    // Call and response: the response buttons flash one scroll length early
    // while set; the renderer reads it.
    std::atomic<bool> m_CallFlash{false};
    // Milliseconds of song time each iteration advanced, one sample a second of
    // song time, for the play log; and the song time of the last sample.
    std::vector<float> m_MainThreadTimes;
    int64_t m_LastMainThreadUpdateTimeFrame = 0;
    // Mouse buttons held, by button, as this thread's mouse events left them.
    bool m_MouseButtonsHeld[8] = {};
    // The race-type flag of the HUD: an arcade score run.
    bool m_HudScoreRun = false;
    // The colour every rival's body takes.
    float m_RivalColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The rig looks: 13 rival records, seven player rig records by rig kind, and
    // the pace car's (declared with the rig models). Rival looks 0..7 wear the
    // rival rigs; 8..12 wear the player rigs bot, vedevur, ridodedez, rivorares
    // and brivosrig (the start-up assets link them).
    RigAppearance m_RivalAppearances[13];
    RigAppearance m_PlayerRigAppearances[7];

    // ---- Front-end screens ----
    // Ctrl+F5 on the title: the rigs' object collisions go to the log.
    std::atomic<bool> m_ObjectCollisionLogging{false};
    // The name of the campaign last chosen on the title (the progress file's "campaign").
    std::string m_LastPlayedCampaign = "Default";
    // "SongSelectScreenEnter": a screen chosen on the title or a first-run screen
    // (owned by m_InterfaceInstruments).
    Instrument* m_ScreenEnterInstrument = nullptr;
};

extern Game* g_Game;

// Beats at a time in seconds on the calling thread's current song; without a
// current song the seconds unchanged.
float SecondsToBeats(float seconds);

// When a dialog entry fires, in song seconds: the largest float while it waits
// for an "onEvent" (isTimed false), else its "time" or the time of its "beat",
// plus the song's end and 1 s when "aftersong" is true.
float ReadOnEventTrigger(const nlohmann::json& entry, const Song* song, bool& isTimed);
