// The game as main runs it, with a test screen made current at start-up: a white
// rectangle in the middle drawn with the bloom flag through the 2-D pipeline, and
// one line in the on-screen message channel. With KORVANE_SMOKE_CRASH=1 the
// screen's third draw raises the developer's test crash on the render thread.
// A SIGUSR1 has the screen's next update fault on the main thread: a real fault,
// at a point of the loop, while the render thread draws.
// With KORVANE_SMOKE_SONG=<key> it takes the song of that key from the catalogue
// built at start-up, loads it, races it through the song loading screen and the
// song start, and quits once the race runs (exit code 1 when no song has the key).
//
// With KORVANE_SMOKE_ARCADE=1 it goes, once start-up loading is done, to the
// arcade track list as the title screen's ARCADE MODE will.
//
// With KORVANE_SMOKE_RACE=<mode> a race scenario runs instead: its screen's
// Update drives the race harness on the real main loop, its Draw reads the rigs
// on the real render thread, and the scenario ends with one summary line in the
// log before the game quits through m_QuitGame.
//
// KORVANE_SMOKE_RACE=frame races Velkaron at expert through the real song start
// and the real race frame (KORVANE_SMOKE_PLAYERS=2 for two players,
// KORVANE_SMOKE_GAMEVERSION=<n> to draw it as a song of that format version);
// after 6 s of song time it logs the frames drawn and quits.
//
// KORVANE_SMOKE_RACE=judgement plays Mirevane at difficulty 2 for one player on
// the real audio thread with autoplay on; the main loop's own missed-note steps
// judge every note, and 2 s after the last note it logs the tallies and quits.
//
// KORVANE_SMOKE_RACE=rivals is the judgement scenario with five racing rivals
// at +0.2, +0.1, -0.1, -0.2 and -0.3 s, wearing rival looks 0, 3, 6, 9 and 12:
// the main loop's own "60hz updates" move every rig. 2 s after the last note it logs the ticks, whether the player
// finished and, per rival, the notes it judged and its place at the player's
// finish, and quits.
//
// KORVANE_SMOKE_RACE=load leaves the start-up loading screen in place until its
// load is done, then hands Velkaron (or the song KORVANE_SMOKE_LOAD_SONG names;
// with KORVANE_SMOKE_WORLD=1 it logs the world read back 2 s in and races on
// until the file "world-captured" appears) (difficulty KORVANE_SMOKE_DIFFICULTY,
// default 0) to an arcade song loading screen; 3 s into the race it logs
// "race smoke load: racing" and quits. KORVANE_SMOKE_RACE=hud does the same
// but, 3 s in, streams "HUD SMOKE MESSAGE" into the screen channel, logs "race
// smoke hud: ready" and races on for the window to be read.
//
// KORVANE_SMOKE_RACE=start has no harness and no screen of its own: once the
// start-up load is done it loads Mirevane at difficulty 2 as the song loading
// screen does and starts it through the real song switch and race start, in
// speed mode with five arcade rivals, autoplay on after every start; 5 s into
// the race it asks for a restart once. When the results screen is current it
// logs the player's tallies, the rivals and the starts, and quits.
//
// KORVANE_SMOKE_RACE=results and =resultsfail race Mirevane the same way as a
// SCORE run without rivals or restart: autoplay hits every note, or (fail) no
// note is played and the misses wreck the rig. On the results screen the driver
// logs "race smoke results: showing" once and waits for the player (a test
// sends Return); when the arcade list follows it logs "race smoke results: back
// to the list" and quits. In the success run it also logs the result music's
// voice volume as the screen asks for the music and 2.5 s, 5 s and 10 s later,
// with the loudest sample the null device played since the screen came.
//
// KORVANE_SMOKE_RACE=mission: see SmokeMission.h.
// KORVANE_SMOKE_RACE=story: see SmokeStory.h.
// KORVANE_SMOKE_RACE=pause: see SmokePause.cpp.
// KORVANE_SMOKE_RACE=title: see SmokeTitle.h.
// KORVANE_SMOKE_RACE=editorbar: see SmokeEditorBar.cpp.
// KORVANE_SMOKE_RACE=gizmo: see SmokeGizmo.cpp.
// KORVANE_SMOKE_RACE=worldedit: see SmokeWorldEdit.cpp.
// KORVANE_SMOKE_RACE=trackdrag: see SmokeTrackDrag.cpp.
// KORVANE_SMOKE_RACE=bindings: see SmokeBindings.cpp.
// KORVANE_SMOKE_RACE=tap: see SmokeTap.cpp.
// KORVANE_SMOKE_RACE=course and =courseranks: see SmokeCourse.cpp.
//
// KORVANE_SMOKE_RACE=particles is the load mode at difficulty 4 with autoplay
// on: every note is hit, so the race shows button flashes, hold glows and hit
// flashes. It keeps the race going for 8 s of song time and until its frame
// read-backs hold what the test reads (30 s at most), counts the effects it
// saw in the particle list, and logs "race smoke particles: ..." before quitting;
// meanwhile it reads its frames back around the hit flashes and the in-world
// particle pass and logs what they added ("race smoke flashes: ...").
//
// KORVANE_SMOKE_RACE=effects and KORVANE_SMOKE_PICTURES=1: see SmokeEffects.cpp.
//
// Every mode that starts a song or reads the catalogue waits for the start-up
// load first: its last step replaces the sounds a race plays.
#include <SFML/Graphics/RectangleShape.hpp>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/GameMain.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "core/RelaxedAccess.h"
#include "library/SongData.h"
#include "library/SongSelectionScreen.h"
#include "platform/CrashGuard.h"
#include "platform/NullAudioDevice.h"
#include "platform/QuitSignal.h"
#include "platform/X11Connection.h"
#include "programs/SmokeEffects.h"
#include "programs/SmokeFlashProbe.h"
#include "programs/SmokeWorld.h"
#include "programs/SmokeFocus.h"
#include "programs/SmokeCourse.h"
#include "programs/SmokeEditorBar.h"
#include "programs/SmokeGizmo.h"
#include "programs/SmokeWorldEdit.h"
#include "programs/SmokeTrackDrag.h"
#include "programs/SmokeStory.h"
#include "programs/SmokeMission.h"
#include "programs/SmokeBindings.h"
#include "programs/SmokePause.h"
#include "programs/SmokeTap.h"
#include "programs/SmokeTitle.h"
#include "race/Car.h"
#include "race/Entity.h"
#include "render/NewParticle.h"
#include "render/Particle.h"
#include "render/RaceFrame.h"
#include "render/RenderEvent.h"
#include "render/RenderThread.h"
#include "screens/ScoreScreen.h"
#include "song/Song.h"
#include "song/Track.h"
#include "support/RaceHarness.h"
#include "core/SeasonalEvent.h"
#include "ui/LoadingScreen.h"
#include "ui/Screen.h"
#include "ui/SongLoadingScreen.h"

// Xlib's own header names a type Screen, which the game's Screen cannot share a
// translation unit with.
extern "C" int XInitThreads(void);

namespace {

// Stands in for the start-up loading screen once a mode's hook has replaced it,
// and hands over to the mode when the start-up load is done.
class StartupWaitScreen : public Screen {
public:
    explicit StartupWaitScreen(std::function<void(Game&)> then) : m_Then(std::move(then)) {}
    const char* GetName() const override { return "StartupWaitScreen"; }
    void Update() override {
        if (m_Handed || !LoadingScreen::s_LoadingDone.load(std::memory_order_acquire)) return;
        m_Handed = true;
        m_Then(*Game::Get());
    }

private:
    std::function<void(Game&)> m_Then;
    bool m_Handed = false;
};

// Replaces the start-up loading screen now and runs `then` once its load is done.
void AfterStartupLoad(Game& game, std::function<void(Game&)> then) {
    game.GoToScreen(std::make_unique<StartupWaitScreen>(std::move(then)));
}

// KORVANE_SMOKE_RACE=load, run from the main loop as a special event: once the
// start-up load is done and the window has focus it goes to an arcade song
// loading screen for Velkaron; once the race runs without a screen it waits
// for 3 s of song time and quits.
class LoadSmokeDriver : public SeasonalEvent {
public:
    // hud: at 3 s it posts a screen message and logs "race smoke hud: ready",
    // then races on for KORVANE_SMOKE_HUD_MS (default 4000) for the window to
    // be read before it quits.
    explicit LoadSmokeDriver(bool particles = false, bool hud = false) : m_Particles(particles), m_Hud(hud) {}
    void Update() override {
        Game& game = *Game::Get();
        if (!m_Handed) {
            if (!m_Focus.Ready(game)) return;
            m_Handed = true;
            const char* difficulty = std::getenv("KORVANE_SMOKE_DIFFICULTY");
            const int level = difficulty && *difficulty ? std::atoi(difficulty) : (m_Particles ? 4 : 0);
            if (m_Particles) g_AutoPlay = true;
            const char* chosen = std::getenv("KORVANE_SMOKE_LOAD_SONG");
            std::istringstream keys(chosen && *chosen ? chosen : "Velkaron");
            for (std::string key; std::getline(keys, key, ',');)
                if (!key.empty()) m_Songs.push_back(key);
            if (m_Songs.empty()) m_Songs.push_back("Velkaron");
            m_Level = level;
            game.m_MissionMode = false;
            for (Car& car : game.m_PlayerCars) RelaxedStore(car.m_RigLevel, static_cast<int32_t>(level));
            LoadNext(game);
            return;
        }
        if (m_Done || game.m_HasCurrentScreen.load() || !t_CurrentSong) return;
        // A list of songs: each race logs its scenery once it runs, then the
        // next song is loaded as a course does after a song.
        // Counted, not compared by address: a new song may take the freed one's.
        if (!m_Particles && !m_Hud && m_LoggedCount < m_Next) {
            if (game.GetSongTimeSamples() < 44100) return;
            m_LoggedCount = m_Next;
            Logger::Get() << "race smoke world: " << m_Songs[m_Next - 1] << " " << AutopopulatedReport(game) << "\n";
            if (m_Next < m_Songs.size()) {
                LoadNext(game);
                game.EndSong(false);
                return;
            }
        }
        if (m_Particles) {
            // The race start switches autoplay off; it goes on again once the race runs.
            if (!m_AutoplayAfterStart) {
                m_AutoplayAfterStart = true;
                g_AutoPlay = true;
                StartFlashProbe();
            }
            CountEffects();
            PlayFirstHold(game);
            ObserveHitGlows(game);
            // A slow render thread draws few frames with one flash alive: the race
            // goes on until the probe has them, up to the song's last 2 s, not for
            // a fixed song time.
            const int64_t songTime = game.GetSongTimeSamples();
            const int64_t songEnd = game.m_SongEndSample.Load();
            const int64_t lastChance = songEnd > 12 * 44100 ? songEnd - 2 * 44100 : 30 * 44100;
            if (songTime < 8 * 44100 || (!FlashProbeHasEnough() && songTime < lastChance)) return;
            m_Done = true;
            g_AutoPlay = false;
            StopFlashProbe();
            Logger::Get() << "race smoke particles: button flashes " << m_Flashes.size() << ", hold glows "
                          << m_Glows.size() << ", other " << m_Other.size() << "\n";
            Logger::Get() << FlashProbeReport() << "\n";
            Logger::Get() << HitGlowReport() << "\n";
            RelaxedStore(game.m_QuitGame, true);
            return;
        }
        if (!WorldCaptured(game)) return;
        if (game.GetSongTimeSamples() < 3 * 44100) return;
        if (m_Hud) {
            if (m_ReadyMs < 0) {
                m_ReadyMs = game.GetClockMilliseconds();
                GetScreenChannel() << "HUD SMOKE MESSAGE";
                const Car& rig = game.m_PlayerCars[0];
                Logger::Get() << "race smoke hud: ready window " << game.m_windowWidth.load() << " x "
                              << game.m_windowHeight.load() << " layout " << game.m_LayoutWidth.load() << " health "
                              << rig.m_Health << " shown " << rig.m_HealthShown << " of " << rig.GetMaxHealth()
                              << " shield " << rig.m_Shield << " of " << rig.m_MaxShield << " boost " << rig.m_BoostPower
                              << " of " << rig.GetBoostCapacity() << "\n";
                return;
            }
            const char* wait = std::getenv("KORVANE_SMOKE_HUD_MS");
            const int waitMs = wait && *wait ? std::atoi(wait) : 4000;
            if (game.GetClockMilliseconds() - m_ReadyMs < waitMs) return;
            m_Done = true;
            Logger::Get() << "race smoke hud: done\n";
            RelaxedStore(game.m_QuitGame, true);
            return;
        }
        m_Done = true;
        Logger::Get() << "race smoke load: racing\n";
        RelaxedStore(game.m_QuitGame, true);
    }

private:
    // KORVANE_SMOKE_WORLD=1: 2 s in, the world read back is logged and the race
    // goes on until the file "world-captured" appears in the working folder.
    bool WorldCaptured(Game& game) {
        const char* world = std::getenv("KORVANE_SMOKE_WORLD");
        if (!world || std::string(world) != "1" || m_WorldCaptured) return true;
        if (game.GetSongTimeSamples() < 2 * 44100) return false;
        if (!m_WorldProbe) {
            m_WorldProbe = true;
            StartWorldProbe();
            return false;
        }
        if (!m_WorldLogged) {
            const std::string report = WorldProbeReport(game);
            if (report.empty()) return false;
            m_WorldLogged = true;
            Logger::Get() << report << "\nrace smoke world: capture now\n";
            return false;
        }
        m_WorldCaptured = std::filesystem::exists("world-captured");
        return m_WorldCaptured;
    }
    bool m_WorldProbe = false;
    bool m_WorldLogged = false;
    bool m_WorldCaptured = false;

    // The ids of every effect seen in the particle list so far, by kind.
    void CountEffects() {
        std::lock_guard<std::recursive_mutex> lock(g_ParticleMutex);
        for (Particle* particle : g_Particles) {
            const auto* effect = dynamic_cast<const NewParticle*>(particle);
            if (!effect) continue;
            if (effect->m_Kind == "ButtonFlash") m_Flashes.insert(effect->m_Id);
            else if (effect->m_Kind == "HoldGlow") m_Glows.insert(effect->m_Id);
            else m_Other.insert(effect->m_Id);
        }
    }

    void LoadNext(Game& game) {
        const std::string& key = m_Songs[m_Next++];
        SongData* entry = FindSongByKey(key);
        if (!entry) {
            m_OwnEntries.push_back(std::make_unique<SongData>());
            m_OwnEntries.back()->m_Key = key;
            m_OwnEntries.back()->m_Name = key;
            entry = m_OwnEntries.back().get();
        }
        game.GoToScreen(std::make_unique<SongLoadingScreen>(entry, nullptr, m_Level, 0));
    }
    std::vector<std::string> m_Songs;
    size_t m_Next = 0;
    int m_Level = 0;
    size_t m_LoggedCount = 0;

    bool m_Particles = false;
    bool m_Hud = false;
    int32_t m_ReadyMs = -1;
    bool m_AutoplayAfterStart = false;
    std::set<int64_t> m_Flashes, m_Glows, m_Other;
    smoke::FocusSettle m_Focus;
    bool m_Handed = false;
    bool m_Done = false;
    std::vector<std::unique_ptr<SongData>> m_OwnEntries;
};

// KORVANE_SMOKE_RACE=start, run from the main loop as a special event.
class StartSmokeDriver : public SeasonalEvent {
public:
    // 0 the restart scenario; 1 a SCORE run to the results and back; 2 the same, failed.
    explicit StartSmokeDriver(int results = 0) : m_Results(results) {}
    void Update() override {
        Game& game = *Game::Get();
        if (m_Done) return;
        if (!m_Song) {
            if (!m_Focus.Ready(game)) return;
            Start(game);
            return;
        }
        if (m_Results) {
            FollowResults(game);
            return;
        }
        // The race start switches autoplay off: a start since the last update
        // (the restart's) gets it back before any note is judged.
        if (m_RestartAsked && !g_RestartSongRequested.load() && !m_Restarted) {
            m_Restarted = true;
            ++m_Starts;
            Autoplay();
        }
        if (!m_RestartAsked && !game.m_HasCurrentScreen.load() && game.GetSongTimeSamples() >= 5 * 44100) {
            m_RestartAsked = true;
            g_RestartSongRequested = true;
        }
        if (!game.m_CurrentScreen || std::string(game.m_CurrentScreen->GetName()) != "ScoreScreen") return;
        m_Done = true;
        const JudgementCounts& c = game.m_PlayerRigs[0].m_Judgements;
        const int judged = c.m_Sync + c.m_Great + c.m_Good + c.m_Bad + c.m_Miss;
        std::ostringstream line;
        line << "race smoke start: notes " << c.m_Notes << ", judged " << judged << ", miss " << c.m_Miss
             << ", rivals " << game.m_ComputerCars.size() << ", starts " << m_Starts;
        g_AutoPlay = false;
        game.SetCurrentSong(nullptr);
        Logger::Get() << line.str() << "\n";
        RelaxedStore(game.m_QuitGame, true);
    }

private:
    void FollowResults(Game& game) {
        const std::string screen = game.m_CurrentScreen ? game.m_CurrentScreen->GetName() : "";
        if (screen == "ScoreScreen" && !m_Showing) {
            m_Showing = true;
            g_AutoPlay = false;
            auto* results = static_cast<ScoreScreen*>(game.m_CurrentScreen.get());
            std::ostringstream line;
            line << "race smoke results: showing, new record " << results->m_NewRecord[0];
            if (m_Results == 1) platform::NullDeviceCapture().Take();
            Logger::Get() << line.str() << "\n";
        } else if (screen == "ScoreScreen" && m_Results == 1) {
            FollowMusicFade(game, *static_cast<ScoreScreen*>(game.m_CurrentScreen.get()));
        } else if (screen == "SongSelectionScreen" && m_Showing) {
            m_Done = true;
            Logger::Get() << "race smoke results: back to the list\n";
            RelaxedStore(game.m_QuitGame, true);
        }
    }
    // The success music's fade as the mixer reads it, at the first updates from
    // the request and 2.5 s, 5 s and 10 s after it, and whether the null device
    // heard it.
    // The special events come before the screen's update in an iteration, so the
    // volume read here was set between the last iteration's time and now.
    void FollowMusicFade(Game& game, ScoreScreen& results) {
        const int32_t asked = results.m_MusicStartMs.load();
        const int32_t now = game.GetClockMilliseconds();
        const int32_t last = m_LastUpdateMs;
        m_LastUpdateMs = now;
        if (asked == 0 || last == 0 || m_FadeSamples >= 4) return;
        const std::vector<int16_t> heard = platform::NullDeviceCapture().Take();
        for (int16_t s : heard) m_MusicPeak = std::max(m_MusicPeak, std::abs(static_cast<int>(s)));
        static constexpr int32_t kAt[4] = {0, 2500, 5000, 10000};
        if (last - asked < kAt[m_FadeSamples]) return;
        Logger::Get() << "race smoke results: voice 2 after " << last - asked << " to " << now - asked << " ms at "
                      << game.m_Voices[2].m_Volume << ", output peak " << m_MusicPeak << "\n";
        if (++m_FadeSamples == 4) Logger::Get() << "race smoke results: music followed\n";
    }
    static void Autoplay() {
        g_AutoPlayDeterministic = true;
        g_AutoPlayAccuracy = 1.0f;
        g_AutoPlay = true;
    }
    void Start(Game& game) {
        game.m_MissionMode = false;
        RelaxedStore(game.m_NumPlayers, int32_t{1});
        game.m_RaceMode = m_Results ? 1 : 2;
        game.m_ArcadeRivalCount = m_Results ? 0 : 5;
        for (Car& car : game.m_PlayerRigs) RelaxedStore(car.m_RigLevel, int32_t{2});
        SongData* entry = FindSongByKey("Mirevane");
        if (!entry) {
            m_OwnEntry = std::make_unique<SongData>();
            m_OwnEntry->m_Key = "Mirevane";
            m_OwnEntry->m_Name = "Mirevane";
            entry = m_OwnEntry.get();
        }
        // What the song loading thread does with the new song.
        m_Song = std::make_unique<Song>("Mirevane", entry);
        t_CurrentSong = m_Song.get();
        m_Song->GenerateCommands(false, false);
        DoTrackSplineAutogen(m_Song.get());
        game.m_Track->GenerateTrackVertices(m_Song.get());
        game.SetCurrentSong(m_Song.get());
        game.StartSong();
        // The race runs with no screen, as after the song loading screen.
        game.GoToScreen(nullptr);
        ++m_Starts;
        if (m_Results != 2) Autoplay();
    }

    std::unique_ptr<SongData> m_OwnEntry;
    std::unique_ptr<Song> m_Song;
    smoke::FocusSettle m_Focus;
    bool m_RestartAsked = false;
    bool m_Restarted = false;
    bool m_Done = false;
    int m_Starts = 0;
    int m_Results = 0;
    bool m_Showing = false;
    int m_FadeSamples = 0;
    int m_MusicPeak = 0;
    int32_t m_LastUpdateMs = 0;
};

// Set by SIGUSR1. A signal sent from outside arrives at any instruction, inside
// malloc or the sanitizer's runtime too, where no fault of ours can strike: the
// fault it asks for is raised by the next update instead.
std::atomic<bool> g_FaultAsked{false};

void AskForFault(int) { g_FaultAsked.store(true); }

class SmokeScreen : public Screen {
public:
    explicit SmokeScreen(bool crash) : m_Crash(crash) {}
    const char* GetName() const override { return "SmokeScreen"; }
    void Update() override {
        if (g_FaultAsked.load()) platform::RaiseTestFault();
    }
    void Draw() override {
        Game& game = *Game::Get();
        {
            const float w = static_cast<float>(game.m_windowWidth.load());
            const float h = static_cast<float>(game.m_windowHeight.load());
            sf::RectangleShape rect(sf::Vector2f(0.2f * w, 0.2f * h));
            rect.setPosition(0.4f * w, 0.4f * h);
            rect.setFillColor(sf::Color::White);
            game.DrawShape(rect, 1.0f, true, nullptr);
        }
        // The crash below jumps past every destructor: the shape goes first, or its
        // vertices would leak.
        if (++m_Frames == 3) {
            if (m_Crash) game.ExecuteRequestedCrash();
            Logger::Get() << "smoke screen drawn\n";
        }
    }

private:
    bool m_Crash;
    std::atomic<int> m_Frames{0};
};

// The catalogue entry of the key, loaded here once on its own for the log line;
// the song loading screen then loads it again for the race.
SongData* LoadCatalogueSong(Game& game, const std::string& key, bool& missing) {
    SongData* data = FindSongByKey(key);
    if (!data) {
        Logger::Get() << "smoke: no song " << key << "\n";
        missing = true;
        return nullptr;
    }
    Logger::Get() << "smoke: catalogue song " << key << ", pack " << data->m_PackName << "\n";
    RelaxedStore(game.m_PlayerCars[0].m_RigLevel, int32_t{2});
    Song song(key, data);
    song.GenerateCommands(false, false);
    Logger::Get() << "smoke: song " << key << " loaded from " << data->GetFolderPath(nullptr, false) << ", "
                  << song.m_InstrumentList.size() << " instruments, " << game.m_PlayerCars[0].m_Judgements.m_Notes
                  << " notes at medium\n";
    return data;
}

// KORVANE_SMOKE_SONG: once the race of the song runs without a screen, quits.
class SongRaceQuitDriver : public SeasonalEvent {
public:
    void Update() override {
        Game& game = *Game::Get();
        if (m_Done || game.m_HasCurrentScreen.load() || !t_CurrentSong) return;
        m_Done = true;
        LogTrackShape(game);
        Logger::Get() << "smoke: racing\n";
        RelaxedStore(game.m_QuitGame, true);
    }

private:
    // The spline edits the load placed and the points they made, for the
    // track autogeneration's end-to-end test.
    static void LogTrackShape(Game& game) {
        Track& track = *game.m_Track;
        std::ostringstream out;
        out << "smoke: beat positions " << t_CurrentSong->GetBeatPositions(16.0f).size() << "\n";
        std::lock_guard<std::recursive_mutex> lock(track.m_SplineMutex);
        for (const auto& node : track.m_SplineEdits.m_Nodes)
            out << "smoke: spline edit " << node.m_Position.value << " " << node.m_Value.HorizontalMirror << " "
                << node.m_Value.SnippetName << "\n";
        out << "smoke: control points " << track.m_ControlPoints.size();
        for (const TrackControlPoint& cp : track.m_ControlPoints)
            out << " " << cp.position.x << "," << cp.position.y << "," << cp.position.z;
        Logger::Get() << out.str() << "\n";
    }

    bool m_Done = false;
};

// One race scenario of KORVANE_SMOKE_RACE. The screen below calls SetUp and
// Finish on the main thread, Update on every main-loop iteration with the
// scenario's song time, and Draw on the render thread between them.
class RaceScenario {
public:
    virtual ~RaceScenario() = default;
    // Song time runs at this many times the game clock's pace, up to Length.
    virtual double Pace() const { return 1.0; }
    virtual int64_t Length() const = 0;
    virtual bool SetUp(RaceHarness& harness) = 0;
    virtual void Update(RaceHarness& harness, int64_t songTime) { harness.RunTo(songTime); }
    virtual void Draw(RaceHarness& harness, int64_t songTime) = 0;
    // After the render thread has stopped reading: the summary line.
    virtual std::string Finish(RaceHarness& harness) = 0;
};

// Entity counts read under the registry's lock, as the render thread draws under it.
size_t EntityCount() {
    std::lock_guard<std::mutex> lock(g_EntitiesMutex);
    return g_Entities.size();
}

// Two player rigs and four rivals at +0.2, +0.1, -0.1 and -0.2 s for 10 s of song
// time at four times the pace; every frame reads each rig's clock and lateral record.
class ClocksScenario : public RaceScenario {
public:
    double Pace() const override { return 4.0; }
    int64_t Length() const override { return 441000; }
    bool SetUp(RaceHarness& harness) override {
        if (!harness.LoadSong("Velkaron")) return false;
        harness.SetUpRigs(2, {8820, 4410, -4410, -8820});
        return true;
    }
    void Draw(RaceHarness& harness, int64_t songTime) override {
        Entity::DrawAll();
        harness.ReadRigs(songTime, m_Stats);
    }
    std::string Finish(RaceHarness& harness) override {
        harness.DestroyRivals();
        std::ostringstream line;
        line << "race smoke clocks: ticks " << harness.m_Ticks << ", render reads " << m_Stats.reads
             << ", mismatches " << (m_Stats.mismatches + harness.m_TickMismatches) << ", torn " << m_Stats.torn
             << ", entities left " << EntityCount();
        return line.str();
    }

private:
    RaceReadStats m_Stats;  // render thread
};

// The boost script (a hold, a tap into hyper drift, a refused press, a second
// hold; a rival running into the player) for 20 s of song time at four times
// the pace. Every frame the render thread asks the player rig, without a lock as
// the game's render thread does, whether it may play notes at the last tick,
// whether it boosts and whether the hyper lock-out has passed (the HUD), and
// checks the first answer against what the stamps and the tempo map say. The
// ticks are numbered odd while they run, so a read that overlapped one is
// known and not checked.
class BoostScenario : public RaceScenario {
public:
    double Pace() const override { return 4.0; }
    int64_t Length() const override { return BoostScript::kLength; }
    bool SetUp(RaceHarness& harness) override { return BoostScript::SetUp(harness); }
    void Update(RaceHarness& harness, int64_t songTime) override {
        Game& game = harness.GetGame();
        for (int64_t k = game.m_SimulatedSample * 60 / 44100; k < songTime * 60 / 44100; ++k) {
            // The tick's writes stay after the odd number, and before the even one.
            m_TickNumber.fetch_add(1, std::memory_order_acq_rel);
            harness.Tick(k * 735);
            m_LastTick.store(k * 735, std::memory_order_relaxed);
            m_TickNumber.fetch_add(1, std::memory_order_release);
        }
        game.m_SimulatedSample = songTime;
    }
    void Draw(RaceHarness& harness, int64_t songTime) override {
        (void)songTime;
        Entity::DrawAll();
        const uint64_t before = m_TickNumber.load(std::memory_order_acquire);
        if (before == 0 || before % 2 != 0) return;
        const int64_t tick = m_LastTick.load(std::memory_order_relaxed);
        const Car& player = *harness.Players()[0];
        const bool locked = !player.CanPlayNotes(tick, -1);
        const bool boosting = player.GetBoostFlag();
        player.HyperLockoutPassed(tick);
        // A second look, a load only: the render thread publishes nothing to the
        // ticks, so the sanitizer still sees a later tick's write beside these reads.
        if (m_TickNumber.load(std::memory_order_acquire) != before) return;
        if (locked != BoostScript::Locked(tick, *harness.GetSong())) ++m_LockMismatches;
        m_BoostingReads += boosting;
        ++m_Reads;
    }
    std::string Finish(RaceHarness& harness) override {
        const Car& player = *harness.Players()[0];
        std::ostringstream line;
        line << "race smoke boost: ticks " << harness.m_Ticks << ", hyper drifts " << player.m_HyperCount
             << ", refused " << harness.m_Refused << ", collisions " << player.m_RigCollisions
             << ", lock mismatches " << m_LockMismatches << ", render reads " << m_Reads << ", boosting reads "
             << m_BoostingReads;
        harness.DestroyRivals();
        return line.str();
    }

private:
    // Odd while a tick runs; the last tick's time is published after it.
    std::atomic<uint64_t> m_TickNumber{0};
    std::atomic<int64_t> m_LastTick{0};
    int64_t m_LockMismatches = 0;  // render thread
    int64_t m_Reads = 0;
    int64_t m_BoostingReads = 0;
};

// The movement script (Velkaron under a mission with damaging barriers,
// checkpoints and damaging track, one player and three rivals, the whole song)
// at four times the pace. The mission and the song are current on every
// thread. Every frame the render thread takes each rig's newest lateral record
// and checks it against the rig's own, and draws the lane objects for player 0
// at the last tick.
class MoveScenario : public RaceScenario {
public:
    double Pace() const override { return 4.0; }
    int64_t Length() const override { return m_Length; }
    bool SetUp(RaceHarness& harness) override {
        MoveScript::SetUpMission(m_Mission);
        // Note generation reads the mission; the other threads learn of it at
        // the first update, once they run.
        t_CurrentMission = &m_Mission;
        if (!m_Script.SetUp(harness)) return false;
        m_Length = m_Script.Length(harness);
        return m_Length > 0;
    }
    void Update(RaceHarness& harness, int64_t songTime) override {
        Game& game = harness.GetGame();
        if (!m_Shared) {
            m_Shared = true;
            game.SetCurrentMission(&m_Mission);
            game.DoRendererEvent(RenderEvent_SetSong, harness.GetSong(), true);
        }
        std::lock_guard<std::mutex> lock(m_TickMutex);
        for (int64_t k = game.m_SimulatedSample * 60 / 44100; k < songTime * 60 / 44100; ++k) {
            harness.Tick(k * 735);
            m_Script.Observe(harness, k * 735);
            m_LastTick = k * 735;
            m_Ticked = true;
        }
        game.m_SimulatedSample = songTime;
    }
    void Draw(RaceHarness& harness, int64_t songTime) override {
        (void)songTime;
        std::lock_guard<std::mutex> lock(m_TickMutex);
        if (!m_Ticked) return;
        auto take = [&](Car& car) {
            car.TakeLatestLateral();
            const LateralRecord& a = car.m_LateralDrawn;
            const LateralRecord& b = car.m_Lateral;
            if (a.start != b.start || a.rate != b.rate || a.base != b.base) ++m_Mismatches;
        };
        for (Car* car : harness.Players()) take(*car);
        for (Car* car : harness.Rivals()) take(*car);
        Game& game = harness.GetGame();
        game.m_Track->DrawTrackObjects(*harness.Players()[0], false, m_LastTick);
        ++m_Frames;
    }
    std::string Finish(RaceHarness& harness) override {
        Game& game = harness.GetGame();
        harness.StopLaneObjects();
        game.DoRendererEvent(RenderEvent_SetSong, nullptr, true);
        game.SetCurrentMission(nullptr);
        std::ostringstream line;
        line << "race smoke move: ticks " << harness.m_Ticks << ", off the track " << m_Script.m_OffTrack
             << ", barriers met " << m_Script.m_BarriersMet << " of " << m_Script.m_WhiteBarriers
             << ", surface damage " << m_Script.m_SurfaceDamage << ", lateral mismatches " << m_Mismatches
             << ", frames " << m_Frames;
        harness.DestroyRivals();
        return line.str();
    }

private:
    MissionNode m_Mission;
    MoveScript m_Script;
    int64_t m_Length = 0;
    bool m_Shared = false;
    std::mutex m_TickMutex;
    int64_t m_LastTick = 0;  // under m_TickMutex
    bool m_Ticked = false;
    int64_t m_Mismatches = 0;  // render thread
    int64_t m_Frames = 0;
};

std::unique_ptr<RaceScenario> MakeRaceScenario(const std::string& mode) {
    if (mode == "move") return std::make_unique<MoveScenario>();
    if (mode == "clocks") return std::make_unique<ClocksScenario>();
    if (mode == "boost") return std::make_unique<BoostScenario>();
    return nullptr;
}

// The screen a race scenario runs behind. Its lock keeps the render thread's
// reading and the main thread's set-up and finish apart, as the race start does.
class RaceSmokeScreen : public Screen {
public:
    RaceSmokeScreen(std::string mode, std::unique_ptr<RaceScenario> scenario)
        : m_Mode(std::move(mode)), m_Scenario(std::move(scenario)), m_Harness(*Game::Get()) {}
    const char* GetName() const override { return "RaceSmokeScreen"; }
    void SetUp() override {
        Game& game = *Game::Get();
        std::lock_guard<std::mutex> lock(m_ReadMutex);
        if (!m_Scenario || !m_Scenario->SetUp(m_Harness)) {
            Logger::Get() << "race smoke " << m_Mode << ": set-up failed\n";
            RelaxedStore(game.m_QuitGame, true);
            return;
        }
        m_Reading = true;
    }
    void Update() override {
        if (!m_Reading) return;
        Game& game = *Game::Get();
        // The song clock starts once the render thread draws, so the whole run
        // is read (its start-up takes a while on a busy machine).
        if (!m_Started) {
            if (!m_Drawn.load()) return;
            m_Started = true;
            m_StartMs = game.GetClockMilliseconds();
        }
        const double elapsed = static_cast<double>(game.GetClockMilliseconds() - m_StartMs);
        const int64_t songTime =
            std::min(static_cast<int64_t>(elapsed * 44.1 * m_Scenario->Pace()), m_Scenario->Length());
        m_Scenario->Update(m_Harness, songTime);
        m_SongTime.store(songTime);
        if (songTime < m_Scenario->Length()) return;
        {
            std::lock_guard<std::mutex> lock(m_ReadMutex);
            m_Reading = false;
        }
        Logger::Get() << m_Scenario->Finish(m_Harness) << "\n";
        RelaxedStore(game.m_QuitGame, true);
    }
    void Draw() override {
        std::lock_guard<std::mutex> lock(m_ReadMutex);
        if (!m_Reading) return;
        m_Scenario->Draw(m_Harness, m_SongTime.load());
        m_Drawn.store(true);
    }

private:
    std::string m_Mode;
    std::unique_ptr<RaceScenario> m_Scenario;
    RaceHarness m_Harness;
    std::mutex m_ReadMutex;
    bool m_Reading = false;  // under m_ReadMutex on the render thread
    bool m_Started = false;
    int32_t m_StartMs = 0;
    std::atomic<bool> m_Drawn{false};
    std::atomic<int64_t> m_SongTime{0};
};

// Drives the race of KORVANE_SMOKE_RACE=frame from the main loop. It draws
// nothing and lets the race show behind it: once start-up focus has settled it
// starts the song as the race start does, then waits for 6 s of song time.
class FrameSmokeScreen : public Screen {
public:
    FrameSmokeScreen() { m_DrawRaceBehind = true; }
    const char* GetName() const override { return "FrameSmokeScreen"; }
    void Draw() override {}
    void Update() override {
        Game& game = *Game::Get();
        if (m_FirstMs < 0) m_FirstMs = game.GetClockMilliseconds();
        if (!m_Started) {
            if (game.GetClockMilliseconds() - m_FirstMs < 1500 || !game.m_WindowHasFocus.load()) return;
            Start(game);
            return;
        }
        // 6 s of song time, and ten race frames unless 30 s pass first: a
        // sanitized render thread on a busy machine draws a frame a second.
        if (m_Done) return;
        const int64_t songTime = game.GetSongTimeSamples();
        const int64_t framesSoFar = RaceFrameStateOfRenderThread().framesDrawn.load();
        if (songTime < 6 * 44100 || (framesSoFar < 10 && songTime < 30 * 44100)) return;
        m_Done = true;
        std::string steps;
        {
            std::lock_guard<std::mutex> lock(m_Steps.mutex);
            for (const std::string& label : m_Steps.labels) steps += (steps.empty() ? "" : " | ") + label;
        }
        g_RaceFrameStepRecord.store(nullptr);
        Logger::Get() << "race smoke frame steps: " << steps << "\n";
        const int64_t frames = RaceFrameStateOfRenderThread().framesDrawn.load();
        game.SetCurrentSong(nullptr);
        Logger::Get() << "race smoke frame: race frames " << frames << "\n";
        RelaxedStore(game.m_QuitGame, true);
    }

private:
    void Start(Game& game) {
        m_Started = true;
        const char* players = std::getenv("KORVANE_SMOKE_PLAYERS");
        RelaxedStore(game.m_NumPlayers, int32_t{players && std::string(players) == "2" ? 2 : 1});
        SongData* entry = FindSongByKey("Velkaron");
        if (!entry) {
            // The results screen still draws the song's card after this screen
            // is gone, so the entry lives as long as the program.
            static SongData s_OwnEntry;
            s_OwnEntry.m_Key = "Velkaron";
            entry = &s_OwnEntry;
        }
        if (const char* version = std::getenv("KORVANE_SMOKE_GAMEVERSION"))
            entry->m_GameVersion = std::atoi(version);
        for (Car& car : game.m_PlayerCars) RelaxedStore(car.m_RigLevel, int32_t{4});
        game.LoadNoteAssets();
        m_Song = std::make_unique<Song>("Velkaron", entry);
        m_Song->GenerateCommands(false, false);
        // The demo song has no track block, and the default track is 4 s
        // long: a long gently winding one shows the notes ahead.
        Track& track = *game.m_Track;
        track.m_ControlPoints.clear();
        for (int i = 0; i < 16; ++i) {
            TrackControlPoint point;
            point.position = math::Vec3(30.0f * std::sin(static_cast<float>(i) * 0.7f), 0.0f, 400.0f * static_cast<float>(i));
            point.up = math::Vec3(0.0f, 1.0f, 0.0f);
            track.m_ControlPoints.push_back(point);
        }
        track.RebuildSpline();
        game.m_Track->GenerateTrackVertices(m_Song.get());
        game.SetCurrentSong(m_Song.get());
        game.m_ArcadeRivalCount = 0;
        game.StartSong();
        // Nobody presses keys here: the demo songs are dense enough that a rig
        // missing every note is wrecked in about two seconds and the race ends
        // before the frame has been looked at.
        g_AutoPlay = true;
        g_RaceFrameStepRecord.store(&m_Steps);
    }

    int32_t m_FirstMs = -1;
    bool m_Started = false;
    bool m_Done = false;
    // Static: should the race end early, the results screen draws the current
    // song after this screen is gone.
    static inline std::unique_ptr<Song> m_Song;
    RaceFrameStepRecord m_Steps;
};

// Drives KORVANE_SMOKE_RACE=judgement: the race shows behind it and it runs no
// race step itself. Once start-up focus has settled it sets the race up through
// the harness and makes the song current on every thread, so the null device
// plays it and the main loop judges it; then it waits for the song to pass.
class JudgementSmokeScreen : public Screen {
public:
    explicit JudgementSmokeScreen(bool rivals = false) : m_Harness(*Game::Get()), m_WithRivals(rivals) {
        m_DrawRaceBehind = true;
    }
    const char* GetName() const override { return "JudgementSmokeScreen"; }
    void Draw() override {}
    void Update() override {
        Game& game = *Game::Get();
        if (m_FirstMs < 0) m_FirstMs = game.GetClockMilliseconds();
        if (!m_Started) {
            if (game.GetClockMilliseconds() - m_FirstMs < 1500 || !game.m_WindowHasFocus.load()) return;
            Start(game);
            return;
        }
        if (m_Done || game.GetSongTimeSamples() < m_LastNote + 88200) return;
        m_Done = true;
        const Car& rig = game.m_PlayerRigs[0];
        const JudgementCounts& c = rig.m_Judgements;
        std::ostringstream line;
        line.setf(std::ios::fixed);
        line.precision(3);
        line << "race smoke judgement: notes " << c.m_Notes << ", sync " << c.m_Sync << ", great " << c.m_Great
             << ", good " << c.m_Good << ", bad " << c.m_Bad << ", miss " << c.m_Miss << ", kept " << c.m_HoldsKept
             << ", dropped " << c.m_HoldsDropped << ", accuracy " << c.GetAccuracy();
        g_AutoPlay = false;
        std::ostringstream rivals;
        if (m_WithRivals) {
            // The ticks run since the song start at 0, one per 735 samples.
            rivals << "race smoke rivals: ticks " << game.m_SimulatedSample * 60 / 44100 << ", player finished "
                   << (rig.m_Finished ? 1 : 0) << "\n";
            const std::vector<Car*>& list = m_Harness.Rivals();
            for (size_t k = 0; k < list.size(); ++k) {
                const JudgementCounts& r = list[k]->m_Judgements;
                const auto& place = list[k]->m_PlaceAtPlayerFinish;
                rivals << "race smoke rival " << k + 1 << ": judged " << r.m_Sync + r.m_Great + r.m_Good + r.m_Miss
                       << ", place " << (place.set ? place.place : 0) << "\n";
            }
        }
        game.SetCurrentSong(nullptr);
        Logger::Get() << line.str() << "\n" << rivals.str();
        RelaxedStore(game.m_QuitGame, true);
    }

private:
    void Start(Game& game) {
        m_Started = true;
        RelaxedStore(game.m_NumPlayers, int32_t{1});
        RelaxedStore(game.m_PlayerCars[0].m_RigLevel, int32_t{2});
        if (!m_Harness.LoadSong("Mirevane")) {
            Logger::Get() << "race smoke judgement: set-up failed\n";
            RelaxedStore(game.m_QuitGame, true);
            m_Done = true;
            return;
        }
        if (m_WithRivals) game.m_RaceMode = 2;
        // The race start brings no rivals of its own here: the harness's come after it.
        game.m_ArcadeRivalCount = 0;
        game.SetCurrentSong(m_Harness.GetSong());
        game.StartSong();
        // The rivals join with the game not drawn, as the race start's own do: the
        // render thread walks the rival list every frame.
        game.DoRendererEvent(RenderEvent_SetDrawGame, nullptr, true);
        m_Harness.SetUpRigs(1, m_WithRivals ? std::vector<int64_t>{8820, 4410, -4410, -8820, -13230} : std::vector<int64_t>{});
        // Looks 0, 3, 6, 9 and 12: three rival rigs and two player rigs.
        const std::vector<Car*>& rivals = m_Harness.Rivals();
        for (size_t k = 0; k < rivals.size(); ++k) rivals[k]->m_RigAppearance = &game.m_RivalAppearances[k * 3 % 13];
        game.DoRendererEvent(RenderEvent_SetDrawGame, reinterpret_cast<void*>(uintptr_t{1}), true);
        for (Car* rival : m_Harness.Rivals()) rival->m_AIDifficulty = 0.8f;
        game.m_RaceEndSample = game.m_SongEndSample;
        for (const auto& command : m_Harness.GetSong()->m_PlayerCommands[0])
            if (command->m_NoteCount > 0) m_LastNote = command->m_Time;
        // The race ends with the last note, so the player finishes before the log.
        if (m_WithRivals) game.m_RaceEndSample = m_LastNote;
        // After the start, which switches autoplay off.
        g_AutoPlay = true;
    }

    RaceHarness m_Harness;
    bool m_WithRivals = false;
    int32_t m_FirstMs = -1;
    bool m_Started = false;
    bool m_Done = false;
    int64_t m_LastNote = 0;
};

// KORVANE_SMOKE_AUTOPLAY=1: the game as a player meets it, but every race
// plays itself. The song start clears autoplay, so each start (a race with no
// screen over it) turns it on again.
class AutoplayEveryRace : public SeasonalEvent {
public:
    void Update() override {
        Game& game = *Game::Get();
        const bool racing = !game.m_HasCurrentScreen.load() && t_CurrentSong != nullptr;
        if (racing && !m_Racing) {
            g_AutoPlayDeterministic = true;
            g_AutoPlayAccuracy = 1.0f;
            g_AutoPlay = true;
            Logger::Get() << "smoke autoplay: on\n";
        }
        m_Racing = racing;
    }

private:
    bool m_Racing = false;
};

}  // namespace

int main(int argc, char** argv) {
    XInitThreads();
    platform::InstallCrashHandlers();
    platform::InstallXErrorHandler();
    platform::InstallQuitSignalHandlers();
    ::signal(SIGUSR1, AskForFault);
    const char* crash = std::getenv("KORVANE_SMOKE_CRASH");
    const bool crashes = crash && std::string(crash) == "1";
    if (const char* race = std::getenv("KORVANE_SMOKE_RACE"); race && *race) {
        const std::string mode = race;
        if (mode == "pause")
            return RunPauseSmoke(argc, argv);
        if (mode == "editorbar")
            return RunEditorBarSmoke(argc, argv);
        if (mode == "gizmo")
            return RunGizmoSmoke(argc, argv);
        if (mode == "worldedit")
            return RunWorldEditSmoke(argc, argv);
        if (mode == "trackdrag")
            return RunTrackDragSmoke(argc, argv);
        if (mode == "bindings")
            return RunBindingsSmoke(argc, argv);
        if (mode == "tap")
            return RunTapSmoke(argc, argv);
        if (mode == "mission")
            return RunMissionSmoke(argc, argv);
        if (mode == "story")
            return RunStorySmoke(argc, argv);
        if (mode == "course" || mode == "courseranks")
            return RunCourseSmoke(argc, argv, mode == "course");
        if (mode == "load" || mode == "particles" || mode == "hud" || mode == "start" || mode == "results" ||
            mode == "resultsfail")
            return RunGameMainGuarded(argc, argv, [mode](Game& game) {
                if (mode == "start" || mode == "results" || mode == "resultsfail")
                    game.m_SpecialEvents.push_back(
                        std::make_shared<StartSmokeDriver>(mode == "results" ? 1 : mode == "resultsfail" ? 2 : 0));
                else
                    game.m_SpecialEvents.push_back(
                        std::make_shared<LoadSmokeDriver>(mode == "particles", mode == "hud"));
                if (mode == "particles") UseHoldKeyboard();
                game.m_SpecialEventsEnabled = true;
            });
        if (mode == "title")
            return RunGameMainGuarded(argc, argv, [](Game& game) {
                game.m_SpecialEvents.push_back(MakeTitleSmokeDriver());
                game.m_SpecialEventsEnabled = true;
            });
        if (mode == "frame")
            return RunGameMainGuarded(argc, argv, [](Game& game) {
                AfterStartupLoad(game, [](Game& loaded) { loaded.GoToScreen(std::make_unique<FrameSmokeScreen>()); });
            });
        if (mode == "effects")
            return RunGameMainGuarded(argc, argv, [](Game& game) {
                AfterStartupLoad(game, [](Game& loaded) { loaded.GoToScreen(MakeEffectsSmokeScreen()); });
            });
        if (mode == "judgement" || mode == "rivals")
            return RunGameMainGuarded(argc, argv, [mode](Game& game) {
                AfterStartupLoad(game, [mode](Game& loaded) {
                    loaded.GoToScreen(std::make_unique<JudgementSmokeScreen>(mode == "rivals"));
                });
            });
        return RunGameMainGuarded(argc, argv, [mode](Game& game) {
            AfterStartupLoad(game, [mode](Game& loaded) {
                std::unique_ptr<RaceScenario> scenario = MakeRaceScenario(mode);
                if (!scenario) Logger::Get() << "race smoke: unknown mode " << mode << "\n";
                loaded.GoToScreen(std::make_unique<RaceSmokeScreen>(mode, std::move(scenario)));
            });
        });
    }
    if (const char* pictures = std::getenv("KORVANE_SMOKE_PICTURES"); pictures && std::string(pictures) == "1") {
        return RunGameMainGuarded(argc, argv, [](Game& game) {
            AfterStartupLoad(game, [](Game& loaded) { loaded.GoToScreen(MakePicturesSmokeScreen()); });
        });
    }
    if (const char* arcade = std::getenv("KORVANE_SMOKE_ARCADE"); arcade && std::string(arcade) == "1") {
        return RunGameMainGuarded(argc, argv, [](Game& game) {
            AfterStartupLoad(game, [](Game& loaded) {
                loaded.m_MissionMode = false;
                loaded.GoToScreen(std::make_unique<SongSelectionScreen>(false));
            });
        });
    }
    if (const char* autoplay = std::getenv("KORVANE_SMOKE_AUTOPLAY"); autoplay && std::string(autoplay) == "1") {
        return RunGameMainGuarded(argc, argv, [](Game& game) {
            game.m_SpecialEvents.push_back(std::make_shared<AutoplayEveryRace>());
            game.m_SpecialEventsEnabled = true;
        });
    }
    const char* songKey = std::getenv("KORVANE_SMOKE_SONG");
    bool songMissing = false;
    int result = RunGameMainGuarded(argc, argv, [&](Game& game) {
        if (songKey) {
            AfterStartupLoad(game, [&](Game& loaded) {
                SongData* data = LoadCatalogueSong(loaded, songKey, songMissing);
                if (!data) {
                    RelaxedStore(loaded.m_QuitGame, true);
                    return;
                }
                // The arcade road: the song loading screen builds the race and starts it.
                loaded.m_MissionMode = false;
                loaded.m_SpecialEvents.push_back(std::make_shared<SongRaceQuitDriver>());
                loaded.m_SpecialEventsEnabled = true;
                loaded.GoToScreen(std::make_unique<SongLoadingScreen>(data, nullptr, 2, 0));
            });
            return;
        }
        game.GoToScreen(std::make_unique<SmokeScreen>(crashes));
        GetScreenChannel() << "smoke screen up";
    });
    return result == 0 && songMissing ? 1 : result;
}
