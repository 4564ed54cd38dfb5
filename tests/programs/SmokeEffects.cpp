// Two korvane_smoke modes the rig effects and the background pictures add.
//
// KORVANE_SMOKE_RACE=effects races Velkaron (level KORVANE_SMOKE_DIFFICULTY,
// default 4) for one player with autoplay on, counting every particle the race
// code adds (race::g_ParticleAddHook). The first frame drawn from half a second
// before the first note, in the lead-in, is held (the window keeps it, as at a
// screen switch) and "race smoke effects: look now" logged for a capture: no
// hit has turned the rig yet, and its drawn turns settle per frame, so later
// the pose would depend on the frame rate. Drawing goes on once a file "looked"
// appears in the run folder; the race goes on meanwhile. At 8 s (or 2 s after
// the first line note) autoplay goes off; 0.6 s later it logs the kinds counted
// so far with the jump and line notes autoplay hit and the jumps the drawing
// showed in the air (counted on the render thread, with the kinds, at one
// frame), then holds column 1's key on a fake keyboard for 0.2 s (this screen
// hands the press the input thread saw to the judgement, as the race's input
// step will) and logs what that press added (kind and pass mask), and quits.
//
// KORVANE_SMOKE_PICTURES=1, once start-up loading is done (the vignette),
// requests Velkaron's pictures, draws the background and the preview panel,
// logs "pictures shown: " with both paths once that pair is drawn at full
// opacity with its textures, and stays up until the window closes.
#include "programs/SmokeEffects.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include <SFML/Window/Keyboard.hpp>

#include <atomic>

#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "core/GameHelpers.h"
#include "core/Logger.h"
#include "graphics/BackgroundImages.h"
#include "graphics/Bitmap.h"
#include "graphics/Draw2D.h"
#include "library/SongData.h"
#include "platform/Keyboard.h"
#include "race/Car.h"
#include "race/Judgement.h"
#include "race/RaceEffects.h"
#include "render/NewParticle.h"
#include "render/RenderEvent.h"
#include "render/RigAppearance.h"
#include "song/Song.h"
#include "support/RaceHarness.h"
#include "ui/LoadingScreen.h"
#include "ui/Screen.h"

namespace {

struct KindCount {
    int64_t count = 0;
    uint8_t masks = 0;  // every pass mask seen, or-ed
};

std::mutex g_EffectCountsMutex;
std::map<std::string, KindCount> g_EffectCounts;

void CountParticle(const NewParticle& particle) {
    std::lock_guard<std::mutex> lock(g_EffectCountsMutex);
    KindCount& kind = g_EffectCounts[particle.m_Kind];
    ++kind.count;
    kind.masks |= particle.m_PassMask;
}

std::map<std::string, KindCount> EffectCounts() {
    std::lock_guard<std::mutex> lock(g_EffectCountsMutex);
    return g_EffectCounts;
}

bool StartupLoaded(Game& game) {
    return LoadingScreen::s_LoadingDone.load(std::memory_order_acquire) && game.m_WindowHasFocus.load();
}

class EffectsSmokeScreen : public Screen {
public:
    EffectsSmokeScreen() : m_Harness(*Game::Get()) { m_DrawRaceBehind = true; }
    ~EffectsSmokeScreen() override {
        race::g_ParticleAddHook.store(nullptr);
        platform::SetKeyboardSource(nullptr);
    }
    const char* GetName() const override { return "EffectsSmokeScreen"; }
    // Render thread, before each race frame. A landing circle comes from the
    // drawing, when a frame that showed the rig in the air is followed by one
    // that shows it down; how many jumps the drawing showed in the air depends
    // on its frame rate. What the drawing has done so far is read here, on its
    // own thread, all at one time.
    void Draw() override {
        const bool inAir = Game::Get()->m_PlayerRigs[0].m_JumpEffectShown;
        if (inAir && !m_DrawnInAir) ++m_JumpsDrawnInAir;
        m_DrawnInAir = inAir;
        // The frame this call begins is the one the look sees: the render
        // thread draws it at this song time, shows it and then waits.
        Game& game = *Game::Get();
        if (const int64_t t = game.GetSongTimeSamples(); !m_Held.load() && t >= m_LookAt.load()) {
            game.m_RendererPaused.store(true, std::memory_order_relaxed);
            m_HeldAt = t;
            m_HeldAfterMs = game.GetClockMilliseconds() - RelaxedLoad(game.m_SongStartMs);
            m_Held.store(true);
        }
        if (m_SnapshotAsked.load() && !m_SnapshotTaken.load()) {
            m_Before = EffectCounts();
            m_SnapshotJumpsInAir = m_JumpsDrawnInAir;
            m_SnapshotInAir = inAir;
            m_SnapshotTaken.store(true);
        }
    }
    void Update() override {
        Game& game = *Game::Get();
        if (m_FirstMs < 0) m_FirstMs = game.GetClockMilliseconds();
        if (!m_Started) {
            if (game.GetClockMilliseconds() - m_FirstMs < 1500 || !StartupLoaded(game)) return;
            Start(game);
            return;
        }
        if (m_Done) return;
        const int64_t t = game.GetSongTimeSamples();
        const sf::Keyboard::Key column1 = sf::Keyboard::F;
        if (m_Stage == 0 && m_Held.load()) {
            // Once an event is taken the held frame is shown.
            const uintptr_t drawGame = game.m_DrawGame.load(std::memory_order_relaxed) ? 1 : 0;
            game.DoRendererEvent(RenderEvent_SetDrawGame, reinterpret_cast<void*>(drawGame), true);
            Logger::Get() << "race smoke effects: look now: song time " << m_HeldAt << ", "
                          << m_HeldAfterMs << " ms after the start\n";
            m_Stage = 1;
        } else if (m_Stage == 1 && !m_Looked) {
            std::error_code error;
            if (std::filesystem::exists("looked", error)) {
                game.m_RendererPaused.store(false, std::memory_order_relaxed);
                m_Looked = true;
            }
        } else if (m_Stage == 1 && t >= m_AutoplayEnd) {
            g_AutoPlay = false;
            m_Stage = 2;
        } else if (m_Stage == 2 && t >= m_AutoplayEnd + 26460) {
            m_SnapshotAsked.store(true);
            m_Stage = 7;
        } else if (m_Stage == 7 && m_SnapshotTaken.load()) {
            Logger::Get() << "race smoke effects: autoplay: jump notes " << NotesBefore(m_AutoplayEnd, 4, 4)
                          << ", line notes " << NotesBefore(m_AutoplayEnd, 5, 8) << Describe(m_Before)
                          << ", drawn in the air " << m_SnapshotJumpsInAir << ", in the air now "
                          << (m_SnapshotInAir ? 1 : 0) << "\n";
            m_Keyboard.Hold(column1, true);
            m_Stage = 3;
        } else if (m_Stage == 3) {
            // The race's input step is not in the main loop yet: this screen
            // stands in for it, handing the key the input thread saw to the
            // judgement as that step will.
            if (KeyHeld(game, column1)) {
                game.HitUpdate(0, game.m_PlayerRigs[0], 1, t, t - 735, PressModifiers{}, false);
                m_PressedAt = t;
                m_Stage = 4;
            }
        } else if (m_Stage == 4 && t >= m_PressedAt + 8820) {
            m_Keyboard.Hold(column1, false);
            m_Stage = 5;
        } else if (m_Stage == 5 && !KeyHeld(game, column1)) {
            game.m_PlayerRigs[0].SetButtonHeld(1, false);
            m_Stage = 6;
        } else if (m_Stage == 6 && t >= m_PressedAt + 22050) {
            std::map<std::string, KindCount> added = EffectCounts();
            for (auto& [kind, count] : added) count.count -= m_Before[kind].count;
            std::ostringstream line;
            line << "race smoke effects: press:";
            for (const char* kind : {"LightningArc", "LightningOrb"})
                line << " " << kind << " " << added[kind].count << " mask " << static_cast<int>(added[kind].masks);
            Logger::Get() << line.str() << "\n";
            m_Done = true;
            game.SetCurrentSong(nullptr);
            RelaxedStore(game.m_QuitGame, true);
        }
    }

private:
    static bool KeyHeld(Game& game, int key) {
        return (game.m_HeldKeyBits[key / 64].load() >> (key % 64)) & 1u;
    }

    void Start(Game& game) {
        m_Started = true;
        RelaxedStore(game.m_NumPlayers, int32_t{1});
        const char* difficulty = std::getenv("KORVANE_SMOKE_DIFFICULTY");
        RelaxedStore(game.m_PlayerCars[0].m_RigLevel, difficulty && *difficulty ? std::atoi(difficulty) : 4);
        if (!m_Harness.LoadSong("Velkaron")) {
            Logger::Get() << "race smoke effects: set-up failed\n";
            RelaxedStore(game.m_QuitGame, true);
            m_Done = true;
            return;
        }
        // The race start resets the rigs, brings its own rivals and switches
        // autoplay off: start first, then the harness's rig and autoplay.
        game.m_ArcadeRivalCount = 0;
        game.SetCurrentSong(m_Harness.GetSong());
        game.StartSong();
        m_Harness.SetUpRigs(1, {});
        m_LookAt.store(FirstNote() - 22050);
        // Autoplay runs at least 8 s and past the first line notes.
        if (const int64_t line = FirstLineNote(); line >= 0)
            m_AutoplayEnd = std::clamp<int64_t>(line + 88200, 8 * 44100, 40 * 44100);
        // The first rig's parts, whatever look the race start gave.
        m_Look.m_Parts = &game.m_RigParts[0];
        game.m_PlayerRigs[0].m_RigAppearance = &m_Look;
        game.m_RaceEndSample = game.m_SongEndSample;
        race::g_ParticleAddHook.store(&CountParticle);
        platform::SetKeyboardSource(&m_Keyboard);
        g_AutoPlay = true;
    }

    // Song time of the first note of any kind; 0 for none.
    int64_t FirstNote() {
        for (const auto& command : m_Harness.GetSong()->m_PlayerCommands[0])
            for (const SongNote& note : command->m_Notes)
                if (note.m_ButtonType >= 0) return command->m_Time;
        return 0;
    }

    // Song time of the first line note (columns 5 to 8); -1 for none.
    int64_t FirstLineNote() {
        for (const auto& command : m_Harness.GetSong()->m_PlayerCommands[0])
            for (const SongNote& note : command->m_Notes)
                if (note.m_ButtonType >= 5 && note.m_ButtonType <= 8) return command->m_Time;
        return -1;
    }

    // Notes of button types first..last before song time `end`.
    int NotesBefore(int64_t end, int first, int last) {
        int n = 0;
        for (const auto& command : m_Harness.GetSong()->m_PlayerCommands[0])
            if (command->m_Time < end)
                for (const SongNote& note : command->m_Notes)
                    n += note.m_ButtonType >= first && note.m_ButtonType <= last ? 1 : 0;
        return n;
    }

    static std::string Describe(const std::map<std::string, KindCount>& counts) {
        std::ostringstream text;
        for (const char* kind : {"JumpCircle", "JumpChevron", "JumpLandCircle", "ZigZagSwirl", "LightningArc",
                                 "LightningOrb", "FlameSpark"}) {
            auto it = counts.find(kind);
            text << ", " << kind << " " << (it == counts.end() ? 0 : it->second.count);
        }
        return text.str();
    }

    RaceHarness m_Harness;
    RigAppearance m_Look;
    platform::FakeKeyboard m_Keyboard;
    std::map<std::string, KindCount> m_Before;
    int32_t m_FirstMs = -1;
    int64_t m_PressedAt = 0;
    int64_t m_AutoplayEnd = 8 * 44100;
    int m_Stage = 0;
    bool m_Started = false;
    bool m_Done = false;
    bool m_Looked = false;
    // The render thread's own, and what it hands over: m_Before and the two
    // snapshot fields are written before m_SnapshotTaken and read after it.
    int m_JumpsDrawnInAir = 0;
    bool m_DrawnInAir = false;
    int m_SnapshotJumpsInAir = 0;
    bool m_SnapshotInAir = false;
    std::atomic<bool> m_SnapshotAsked{false};
    std::atomic<bool> m_SnapshotTaken{false};
    // Set on the main thread at the start, read by the render thread.
    std::atomic<int64_t> m_LookAt{std::numeric_limits<int64_t>::max()};
    std::atomic<bool> m_Held{false};
    // The held frame's song time and clock: written before m_Held, read after.
    int64_t m_HeldAt = 0;
    int32_t m_HeldAfterMs = 0;
};

class PicturesSmokeScreen : public Screen {
public:
    const char* GetName() const override { return "PicturesSmokeScreen"; }
    void Update() override {
        Game& game = *Game::Get();
        if (!m_Requested) {
            if (!LoadingScreen::s_LoadingDone.load(std::memory_order_acquire) || !game.m_VignetteBitmap) return;
            m_Entry = FindSongByKey("Velkaron");
            if (!m_Entry) {
                Logger::Get() << "pictures smoke: no Velkaron\n";
                RelaxedStore(game.m_QuitGame, true);
                return;
            }
            BackgroundImages::Instance().Request(m_Entry);
            m_Requested = true;
            m_Folder = "\\" + m_Entry->m_Key + "\\";
            m_Ready.store(true);
        }
    }
    void Draw() override {
        if (!m_Ready.load()) return;
        BackgroundImages& images = BackgroundImages::Instance();
        images.DrawBackground();
        // The preview panel, in window heights from the layout area's left.
        images.DrawPreview(0.1f, 0.3f, 0.4f, 0.4f);
        std::string background, preview;
        // The pair the start-up left up may still be the newest one shown while
        // the request waits (a slow, sanitized build): only the song's own counts.
        if (!m_Logged && images.NewestPairFullyShown(background, preview) &&
            background.find(m_Folder) != std::string::npos) {
            m_Logged = true;
            Logger::Get() << "pictures shown: " << background << " | " << preview << "\n";
        }
    }

private:
    SongData* m_Entry = nullptr;
    bool m_Requested = false;
    std::string m_Folder;  // written before m_Ready, read by the render thread after it
    std::atomic<bool> m_Ready{false};
    bool m_Logged = false;
};

}  // namespace

std::unique_ptr<Screen> MakeEffectsSmokeScreen() { return std::make_unique<EffectsSmokeScreen>(); }

std::unique_ptr<Screen> MakePicturesSmokeScreen() { return std::make_unique<PicturesSmokeScreen>(); }
