/*
 * Shows what is about to be played while a worker thread replaces the old song with a new one.
 * SetUp detaches the old song from the game, hands it over in g_SongToDelete and starts
 * LoadingThread, which deletes it, builds the new song and publishes it in g_LoadedSong. Update
 * gathers confirm and back requests, and once loading is done it gives the song to the Game and
 * leaves. Draw shows the mission's controls or objectives, or the song card. Update owns the song
 * once it has exchanged it out of g_LoadedSong; until then the destructor has to delete it.
 */
#include "ui/SongLoadingScreen.h"

#include <GL/glew.h>
#include <SFML/Window/Event.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "campaign/Campaign.h"
#include "campaign/CampaignStartup.h"
#include "campaign/MissionNode.h"
#include "core/Controller.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "core/RelaxedAccess.h"
#include "editors/WorldEditor.h"
#include "graphics/Bitmap.h"
#include "graphics/GlCheck.h"
#include "graphics/GraphicsBase.h"
#include "library/Course.h"
#include "library/LibraryStartup.h"
#include "library/PlayableCard.h"
#include "library/SongData.h"
#include "platform/Thread.h"
#include "song/Song.h"
#include "song/Track.h"
#include "ui/Narrator.h"
#include "world/WorldObject.h"

// Carries the old song from SetUp to the loading thread. A plain pointer is enough, because SetUp
// writes it before creating the thread that reads it.
Song* g_SongToDelete = nullptr;
std::atomic<Song*> g_LoadedSong{nullptr};

namespace {

constexpr int kButtonA = 2;
constexpr int kButtonB = 3;
constexpr int kRightStickClick = 23;
constexpr int kDeviceKeyboard = 0;
constexpr int kDeviceGamepad = 1;

// The modifier names the mission screen shows; the campaigns issue owns the table.
const char* ModifierName(int id) {
    (void)id;
    return "";
}

int32_t ElapsedSince(Game& game, int32_t startMs) { return game.GetClockMilliseconds() - startMs; }

}  // namespace

SongLoadingScreen::SongLoadingScreen(SongData* songEntry, Course* course, int difficulty, int courseIndex) {
    Game& game = *Game::Get();
    m_DrawRaceBehind = false;
    m_FastInput = 0;
    m_Course = course;
    m_SongEntry = songEntry;
    m_Difficulty = difficulty;
    RelaxedStore(game.m_CurrentCourse, course);
    RelaxedStore(game.m_CourseSongIndex, static_cast<int32_t>(courseIndex));
    if (courseIndex == 0)
        game.ClearPerPlayerList();
    else
        game.ResizePlayerLists(courseIndex - 1);
    // The sign is tested before the cast to size_t, where -1 would become a huge index. A song
    // passed in takes precedence; the course supplies one only when none was given.
    const bool inCourse = course && courseIndex >= 0 && static_cast<size_t>(courseIndex) < course->m_Songs.size();
    if (!m_SongEntry && inCourse) m_SongEntry = course->m_Songs[static_cast<size_t>(courseIndex)].first;
    // A ranked course fixes every song's difficulty.
    if (inCourse && course->m_Ranking)
        for (Car& car : game.m_PlayerCars)
            RelaxedStore(car.m_RigLevel, static_cast<int32_t>(course->m_Songs[static_cast<size_t>(courseIndex)].second));
    Logger::Get() << "new song loading screen: " << static_cast<const void*>(this) << "\n";
    if (m_SongEntry) m_SongFolder = m_SongEntry->m_Key;
    MissionNode* mission = t_CurrentMission;
    const int32_t* missionDifficulty = game.CurrentMissionDifficulty();
    // Only mission difficulty 1 takes the tutorial from the mission. Scheme 1 shows the inputs of
    // the active columns and scheme 2 shows inputs 5 to 8, while 0 leads to the objectives.
    if (mission && missionDifficulty && *missionDifficulty == 1) {
        m_ControlScheme = mission->m_ButtonTutorial;
        // Without the full set of rhythm inputs there are no lines to show.
        if (game.m_NumberOfRhythmInputs != 0 && m_ControlScheme == 2) m_ControlScheme = 0;
    }
}

SongLoadingScreen::~SongLoadingScreen() {
    // The thread writes to this screen's members until it ends, so it has to be joined before they
    // are destroyed; after that m_BuiltSong can be read without a lock.
    if (m_Thread.joinable()) m_Thread.join();
    // A screen left before its song was taken (quit, or a switch away while
    // loading) still owns the song its thread built; a song another screen's
    // thread has built since is not this screen's to delete.
    Song* built = m_BuiltSong;
    // The swap succeeds only if the global still holds this screen's song. Once Update has taken
    // it the global is null, the swap fails and the Game keeps the song.
    if (built && g_LoadedSong.compare_exchange_strong(built, nullptr, std::memory_order_acq_rel)) delete built;
}

void SongLoadingScreen::SetUp() {
    Game& game = *Game::Get();
    KeyBinding enter;
    enter.key = sf::Keyboard::Enter;
    KeyBinding escape;
    escape.key = sf::Keyboard::Escape;
    // The button callbacks only raise flags; Update acts on them after reading all of the step's
    // input, so the screen is not left from within the button handling.
    m_ContinueButton.Init({0.154f, 0.952f, 0.25f, 0.018f}, &game.m_FontRajdhaniBold, "CONTINUE", kButtonA, enter, -1,
                          [this] { m_ConfirmRequested = true; });
    m_BackButton.Init({0.154f, 0.952f, 0.25f, 0.018f}, &game.m_FontRajdhaniBold, "BACK", kButtonB, escape, -1,
                      [this] { m_BackRequested = true; });
    m_Buttons.AddWidget(&m_ContinueButton);
    m_Buttons.AddWidget(&m_BackButton);
    m_DoneLoading.store(false, std::memory_order_release);

    // Every voice and thread lets go of the old song before the thread deletes it:
    // the mixer stops reading its commands, then its voices are cleared, and only
    // then does the cursor go back to the start. A cursor at 0 while the old song
    // is still the mixer's starts its notes again, one a frame, and those voices
    // would play the song's samples after the thread has freed them.
    g_SongToDelete = t_CurrentSong;
    game.SetCurrentSong(nullptr);
    game.StopAllSounds();
    game.m_CommandCursor.store(0);
    game.m_StoredSongPosition.store(-8820000);
    game.m_SimulatedSample = -8820000;
    g_LoadedSong.store(nullptr, std::memory_order_release);
    // Copied on the main thread, because the loading thread has its own t_CurrentMission and sets
    // it from this member.
    m_Mission = t_CurrentMission;
    // Set before the thread exists; afterwards it could overwrite the false that a quick thread
    // stores at its end.
    m_ThreadRunning.store(true, std::memory_order_release);
    m_Thread = std::thread(&SongLoadingScreen::LoadingThread, this);

    struct Line {
        RenderText& text;
        FontInfo* font;
        float size;
        int mode;
        bool centred;
        const char* string;
    };
    const Line lines[] = {
        {m_LoadingText, &game.m_FontRobotoMonoLight, 0.02f, 1, true, "LOADING"},
        {m_KeyboardHintText, &game.m_FontRobotoMonoLight, 0.015f, 0, false,
         "PRESS ANY KEYBOARD KEY TO SHOW KEYBOARD CONTROLS"},
        {m_GamepadHintText, &game.m_FontRobotoMonoLight, 0.015f, 0, false,
         "PRESS ANY GAMEPAD BUTTON TO SHOW GAMEPAD CONTROLS"},
        {m_TutorialTitle, &game.m_FontRajdhaniBold, 0.03f, 2, true, "THIS TUTORIAL USES THESE BUTTONS"},
        {m_HomeRowNote, &game.m_FontRobotoMonoLight, 0.015f, 2, true,
         "* USE THE 'HOME ROW' OF THE KEYBOARD, BY DEFAULT"},
    };
    for (const Line& line : lines) {
        line.text.SetFont(line.font, line.size, line.mode);
        line.text.m_Centered = line.centred;
        line.text.SetString(line.string);
    }
    if (m_Mission) {
        game.ClearTerminalTexts();
        for (int modifier : m_Mission->m_Modifiers) GetScreenChannel() << ModifierName(modifier);
    } else {
        // Arcade play starts as soon as the song is loaded.
        m_ConfirmRequested = true;
    }
    m_DeviceBeforeThisStep = game.m_LastInputDevice.load(std::memory_order_relaxed);
}

// Requests persist between steps: a confirm made while loading waits in m_ConfirmRequested and
// takes effect when the song is ready, while back is accepted only once loading is done. In a
// tutorial, a key or button on a device other than the one last used before this step repeats the
// announcement instead of acting.
void SongLoadingScreen::Update() {
    Game& game = *Game::Get();
    // Read once, so the whole step agrees on it; a song that finishes meanwhile is picked up in
    // the next step.
    const bool done = IsDoneLoading();
    // The buttons exist on a mission's screen once loading is done; before,
    // their keys must not count (Escape is ignored while loading).
    if (m_Mission && done) m_Buttons.HandleInput();
    const bool tutorial = m_ControlScheme == 1 || m_ControlScheme == 2;
    const int32_t device = m_DeviceBeforeThisStep;
    for (const sf::Event& event : game.m_FrameEvents) {
        if (event.type != sf::Event::KeyPressed) continue;
        if (event.key.code == sf::Keyboard::F1) {
            NarrateHelp();
        } else if (tutorial && device != kDeviceKeyboard) {
            // The first key names the keyboard controls, and does nothing else.
            Announce();
        } else if (event.key.code == sf::Keyboard::Space || event.key.code == sf::Keyboard::Enter) {
            m_ConfirmRequested = true;
        } else if (event.key.code == sf::Keyboard::Escape && done) {
            m_BackRequested = true;
        }
    }
    // A left click anywhere confirms, but the buttons were handled above, so a click that already
    // chose BACK does not also confirm.
    if (done)
        for (const sf::Event& event : game.m_FrameEvents)
            if (event.type == sf::Event::MouseButtonReleased && event.mouseButton.button == sf::Mouse::Left &&
                !m_BackRequested)
                m_ConfirmRequested = true;
    for (const ControllerEvent& event : game.m_FrameControllerEvents) {
        if (event.released != 0) continue;
        if (event.button == kRightStickClick) {
            NarrateHelp();
        } else if (tutorial && device != kDeviceGamepad) {
            Announce();
        } else if (event.button == kButtonA) {
            m_ConfirmRequested = true;
        } else if (event.button == kButtonB && done) {
            m_BackRequested = true;
        }
    }
    // Stored after the event loops, which need the earlier value: m_LastInputDevice may already
    // name the device whose events they read.
    m_DeviceBeforeThisStep = game.m_LastInputDevice.load(std::memory_order_relaxed);
    if (!done) return;
    // Back is tested ahead of confirm and wins when both are set, as can happen in arcade play,
    // where confirm is set from the start.
    if (m_BackRequested) {
        Narrator::Get().Interrupt();
        // The exchange takes the song and leaves null, so the destructor will not delete what the
        // Game now holds. Even on the way back to the menus the song is handed over rather than
        // freed here.
        game.SetCurrentSong(g_LoadedSong.exchange(nullptr, std::memory_order_acq_rel));
        // Emptied so that later readers of this frame's input do not react to the same press.
        game.m_FrameEvents.clear();
        game.m_FrameControllerEvents.clear();
        game.ReturnToMenus(false);
        return;
    }
    if (m_ConfirmRequested) {
        Narrator::Get().Interrupt();
        game.SetCurrentSong(g_LoadedSong.exchange(nullptr, std::memory_order_acq_rel));
        game.StartSong();
        game.m_FrameEvents.clear();
        game.m_FrameControllerEvents.clear();
        game.m_MouseEvents.clear();
        game.GoToScreen(nullptr);
    }
}

void SongLoadingScreen::Draw() {
    Game& game = *Game::Get();
    GL_CHECK(glDisable(GL_DEPTH_TEST));
    // Swings between 0 and 1 with a period of about 2.5 seconds (2 pi times 400 ms): 0.5 at clock
    // 0, 1 at about 628 ms.
    const float pulse = 0.5f + 0.5f * std::sin(static_cast<float>(game.GetClockMilliseconds()) / 400.0f);
    const bool done = IsDoneLoading();
    MissionNode* mission = t_CurrentMission;
    if (mission) {
        const float w = static_cast<float>(game.m_windowWidth.load());
        const float h = static_cast<float>(game.m_windowHeight.load());
        // The layout uses a centred area at most 1.6 times as wide as the window is high. A 1920
        // by 1080 window gives u = 1728 and left = 96; 1280 by 1024 gives u = 1280 and left = 0.
        const float u = std::min(w, h * 1.6f);
        const float left = (w - u) / 2.0f;
        const uint32_t mask = game.ActiveColumnMask() & 31u;
        const bool keyboard = game.m_LastInputDevice.load(std::memory_order_relaxed) == kDeviceKeyboard;
        if (m_ControlScheme == 1 || m_ControlScheme == 2) {
            Bitmap* picture = game.m_ControlModeBitmaps[keyboard ? 1 : 0].get();
            if (picture) picture->Draw({0.1f, 0.9f, 0.12f, 0.05f}, 1.0f, 1, 2);
            // Names the device not in use, since pressing something there switches the display.
            RenderText& hint = keyboard ? m_GamepadHintText : m_KeyboardHintText;
            hint.Draw(0.103f * h + left, 0.967f * h, 1.0f);
            m_TutorialTitle.Draw(0.0f, 0.25f, 1.0f);
        }
        if (m_ControlScheme == 1) {
            if (!keyboard) {
                game.DrawControllerDiagram(mask, {left + 0.35f * u, 0.364f * h, 0.3f * u, 0.15f * h}, 1.0f);
            } else {
                const std::pair<int, float> prompts[5] = {
                    {0, 0.26875f}, {1, 0.36875f}, {4, 0.46875f}, {2, 0.56875f}, {3, 0.66875f}};
                // Slots are 0.1 u apart, exactly the width of a prompt. An input missing from the
                // mask leaves its slot empty and the others keep their places.
                for (const auto& [input, f] : prompts)
                    if (mask & (1u << input)) game.DrawInputPrompt(input, {left + f * u, 0.45f * h, 0.1f * u, 0.1f * h}, 1.0f);
            }
            m_HomeRowNote.Draw(0.0f, 0.575f, 1.0f);
        } else if (m_ControlScheme == 2) {
            if (!keyboard) {
                // 480 is 32 + 64 + 128 + 256, that is bits 5 to 8, the same inputs the keyboard
                // branch shows.
                game.DrawControllerDiagram(480u, {left + 0.35f * u, 0.364f * h, 0.3f * u, 0.15f * h}, 1.0f);
            } else {
                const std::pair<int, float> prompts[4] = {{5, 0.31875f}, {6, 0.41875f}, {7, 0.51875f}, {8, 0.61875f}};
                for (const auto& [input, f] : prompts)
                    game.DrawInputPrompt(input, {left + f * u, 0.45f * h, 0.1f * u, 0.1f * h}, 1.0f);
            }
            m_HomeRowNote.Draw(0.0f, 0.6f, 1.0f);
        } else {
            game.DrawMissionObjectives(0.378125f, 0.4f);
            mission->DrawRankedRivalTable();
        }
        m_ContinueButton.m_Alpha = pulse;
        m_BackButton.m_Alpha = pulse;
        // Drawn only when done, in step with Update, which ignores the buttons until then.
        if (done) m_Buttons.Draw();
        return;
    }
    DrawPlayableCard(0.29f, 0.473f, 1.0f, 1.0f, m_Difficulty, m_SongEntry, m_Course, false);
    if (!done) m_LoadingText.Draw(0.0f, 0.9f, 1.0f);
}

std::string SongLoadingScreen::AnnouncementText() const {
    Game& game = *Game::Get();
    std::string text;
    if (m_Mission) {
        text = "Loading Mission, ";
        if (m_ControlScheme == 1 || m_ControlScheme == 2) {
            const int32_t device = game.m_LastInputDevice.load(std::memory_order_relaxed);
            const bool gamepad = device == kDeviceGamepad;
            text += gamepad ? "This tutorial uses these buttons: " : "This tutorial uses these keys: ";
            std::vector<int> inputs;
            if (m_ControlScheme == 1) {
                const uint32_t mask = game.ActiveColumnMask();
                // A mask of 5 has bits 0 and 2 set, so inputs 0 and 2 are read out.
                for (int input : {0, 1, 2, 3, 4})
                    if (mask & (1u << input)) inputs.push_back(input);
            } else {
                inputs = {5, 6, 7, 8};
            }
            for (int input : inputs) {
                if (device != kDeviceKeyboard)
                    text += Controller::ButtonDisplayName(game.GetControllerBinding(input));
                else
                    text += game.GetKeyBinding(input).ToString(false);
                text += ", ";
            }
            text += gamepad ? "Press any keyboard key to hear the keyboard controls."
                            : "Press any gamepad button to hear the gamepad controls.";
        } else {
            text += m_Mission->NarrateObjectives();
        }
    } else if (m_SongEntry) {
        text = "Loading " + m_SongEntry->m_Name + " " + DifficultyNameExtreme(m_Difficulty);
    } else {
        text = "Loading ";
    }
    if (game.m_PracticeMode) text += " practice mode. ";
    return text;
}

void SongLoadingScreen::Announce() { Narrator::Get().Narrate(AnnouncementText(), false, true, false); }

void SongLoadingScreen::NarrateHelp() {
    // Without a mission nothing is spoken, so F1 and the stick click stay silent in arcade play.
    if (m_Mission) Narrator::Get().Narrate(m_Mission->NarratePreRace(), false, true, false);
}

// Works in a fixed order: the old song is deleted, then come the commands, splines, track
// vertices, autopopulated world, set piece and mission objects, and last the models of the placed
// objects are preloaded. The result is published only after all this, so the main thread never
// gets a partly built song.
void SongLoadingScreen::LoadingThread(SongLoadingScreen* screen) {
    platform::SetCurrentThreadName("songload");
    Game& game = *Game::Get();
    Logger& log = Logger::Get();
    MessageChannel& debug = GetDebugChannel();
    // What the thread needs, copied now: the screen may be gone by the end.
    MissionNode* const mission = screen->m_Mission;
    const std::string folder = screen->m_SongFolder;
    SongData* const entry = screen->m_SongEntry;
    log << "SongLoadingScreen::LoadingThread()\n";
    RelaxedStore(game.m_RestartPointSet, false);
    t_CurrentMission = mission;
    if (!mission) {
        std::lock_guard<std::mutex> lock(game.m_DialogMutex);
        if (game.m_DialogLines) *game.m_DialogLines = nlohmann::json::array();
    }
    int32_t start = game.GetClockMilliseconds();
    // Null when no song was current, and deleting null does nothing. Freeing the old song before
    // building the new one keeps the two from being in memory together.
    Song* old = g_SongToDelete;
    g_SongToDelete = nullptr;
    delete old;
    log << "deleted song: " + ToLogText(static_cast<const void*>(old)) + "\n";
    debug << "\tdeleted song " << ElapsedSince(game, start) << " ticks.\n";

    start = game.GetClockMilliseconds();
    auto* song = new Song(folder, entry);
    debug << "\tnew song " << ElapsedSince(game, start) << " ticks.\n";
    start = game.GetClockMilliseconds();
    // The new song is current on this thread only while it is built.
    t_CurrentSong = song;
    song->GenerateCommands(false, false);
    debug << "\tgeneratecommands() " << ElapsedSince(game, start) << " ticks.\n";
    debug << "\tDoTrackSplineAutogen\n";
    DoTrackSplineAutogen(song);
    debug << "\tgeneratetrackvertices()\n";
    game.m_Track->GenerateTrackVertices(song);
    if (game.m_WorldEditor) game.m_WorldEditor->AutopopulateWorld(song);
    start = game.GetClockMilliseconds();
    game.PlaceCourseComboSetPiece(song, -1.0f, false);
    debug << "\tgenerateontrackobjects() " << ElapsedSince(game, start) << " ticks.\n";
    if (mission) {
        mission->SetUpTrackObjects(song, game.m_Track.get());
        if (!mission->m_AssetCategories.empty()) {
            debug << "\tpreloading mission stuff\n";
            TagFilter filter;
            filter.include = std::set<std::string>(mission->m_AssetCategories.begin(), mission->m_AssetCategories.end());
            GraphicsBase::PreloadMatching(&filter);
        }
    }
    {
        // Held for the whole walk, since the lists must not change while they are iterated and
        // counted.
        std::lock_guard<std::recursive_mutex> lock(game.m_WorldObjectsMutex);
        // Counted for the log alone. An object with 3 placements and 2 stretched ones, of which
        // one has a model, adds 4.
        size_t onTrack = 0;
        for (auto* list : {&game.m_WorldObjects, &game.m_AutopopulatedObjects})
            for (auto& object : *list)
                if (object) {
                    object->PreloadModels();
                    onTrack += object->m_Placements.size();
                    for (const StretchedPlacement& record : object->m_StretchedPlacements) onTrack += record.model ? 1 : 0;
                }
        std::string environment = "none";
        if (game.m_WorldEditor)
            if (const auto current = game.m_WorldEditor->m_Environment.load()) environment = current->Name;
        log << "world ready: environment " << environment << ", placed " << game.m_WorldObjects.size()
            << ", autopopulated " << game.m_AutopopulatedObjects.size() << ", on-track placements " << onTrack << "\n";
    }
    t_CurrentSong = nullptr;
    // The order matters: the destructor needs m_BuiltSong to recognise its song, and g_LoadedSong
    // must be filled before m_DoneLoading is set, or Update could take a null and start without a
    // song. The release stores make the finished song visible to the thread that takes it.
    screen->m_BuiltSong = song;
    g_LoadedSong.store(song, std::memory_order_release);
    log << "loaded song: " << static_cast<const void*>(song) << "\n";
    screen->m_DoneLoading.store(true, std::memory_order_release);
    if (mission)
        Narrator::Get().Narrate("done loading.  Press [confirmbutton] to continue, or [backbutton] to go back.", false,
                                false, false);
    // This is the thread's last access to the screen. A replaced screen may be deleted once its
    // thread no longer counts as running, and the join in the destructor then has next to nothing
    // to wait for.
    screen->m_ThreadRunning.store(false, std::memory_order_release);
}
