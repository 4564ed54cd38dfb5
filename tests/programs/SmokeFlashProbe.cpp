#include "programs/SmokeFlashProbe.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "core/Game.h"
#include "core/InputBindings.h"
#include "core/Logger.h"
#include "platform/Keyboard.h"
#include "render/HitFlash.h"
#include "render/NewParticle.h"
#include "render/Particle.h"
#include "render/RaceFrame.h"
#include "render/RaceStepProbe.h"
#include "race/Car.h"
#include "song/Song.h"

namespace {

struct ColumnSeen {
    int frames = 0;
    int64_t pixels = 0;
    double sumX = 0.0;
    double sum[3] = {0.0, 0.0, 0.0};
    int lowest = 0;
};

struct SlotState {
    bool active = false;
    int64_t start = 0;
};

// Render thread but for the report, which takes the mutex.
struct FlashProbeState {
    std::mutex mutex;
    std::vector<uint8_t> before;
    std::vector<uint8_t> after;
    int width = 0;
    int height = 0;
    std::array<SlotState, 10> slots{};
    // This frame's track time, worked out as the frame does at its start.
    int64_t frameTrackTime = 0;
    bool flashRead = false;
    bool glowRead = false;
    std::array<ColumnSeen, 4> columns{};
    int endFrames = 0;
    int64_t endPixels = 0;
    int glowFrames = 0;
    int64_t glowPixels = 0;
    // The hit's own hold glows (they follow the player's lane frame): live
    // ones are taken out of the game's in-world pass and drawn by the same
    // registry pass right after it (which also removes what was killed in
    // between, a frame early). Frames with live ones, frames whose pass still
    // draws one already killed, and frames just after the last live one (the
    // registry holds none).
    std::vector<std::pair<int64_t, uint8_t>> hitGlowIds;
    int hitGlowRead = 0;
    int framesSinceHitGlow = 1000;
    int hitGlowFrames = 0;
    int64_t hitGlowPixels = 0;
    double hitGlowSumX = 0.0;
    int hitGlowLowest = 0;
    int afterFrames = 0;
    int killedFrames = 0;
};

// A pass bit no player's view uses.
constexpr uint8_t kHitGlowMask = 0x80;

FlashProbeState& Probe() {
    static FlashProbeState* state = new FlashProbeState();
    return *state;
}

bool ReadFrame(FlashProbeState& probe, std::vector<uint8_t>& into) {
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] <= 0 || viewport[3] <= 0) return false;
    probe.width = viewport[2];
    probe.height = viewport[3];
    into.resize(static_cast<size_t>(probe.width) * probe.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(viewport[0], viewport[1], probe.width, probe.height, GL_RGBA, GL_UNSIGNED_BYTE, into.data());
    return true;
}

// The pixels a step changed: their count, mean x, sums of their colour and the
// lowest row (from the top) among them.
struct Change {
    int64_t pixels = 0;
    double sumX = 0.0;
    double sum[3] = {0.0, 0.0, 0.0};
    int lowest = 0;
};

Change Compare(const FlashProbeState& probe) {
    Change change;
    for (int y = 0; y < probe.height; ++y)
        for (int x = 0; x < probe.width; ++x) {
            const size_t i = (static_cast<size_t>(y) * probe.width + x) * 4;
            bool changed = false;
            for (int c = 0; c < 3; ++c) changed = changed || std::abs(probe.after[i + c] - probe.before[i + c]) > 4;
            if (!changed) continue;
            ++change.pixels;
            change.sumX += static_cast<double>(x) / probe.width;
            for (int c = 0; c < 3; ++c) change.sum[c] += probe.after[i + c];
            // GL rows run from the bottom.
            change.lowest = std::max(change.lowest, probe.height - 1 - y);
        }
    return change;
}

// A flash fades linearly over its life, and one whose start is not yet behind
// the frame's time is not drawn: only a frame in the first half of its life
// shows its column's strip for certain (frames run a few milliseconds apart
// from the time worked out here, hence the margin at the start).
bool FlashClearlyDrawn(int64_t age) { return age >= 441 && age < kHitFlashFadeSamples / 2; }

void OnRaceStep(const char* label) {
    Game* game = Game::Get();
    if (!game) return;
    FlashProbeState& probe = Probe();
    std::lock_guard<std::mutex> lock(probe.mutex);
    const auto& slots = game->m_HitFlashSlots[0];
    if (std::strcmp(label, "calculate songtime") == 0) {
        if (Song* song = t_CurrentSong) {
            const int64_t draw = DrawTimeFromRaw(game->GetSongTimeSamples(), game->VideoOffsetWithBufferMs());
            probe.frameTrackTime =
                static_cast<int64_t>(song->AudioToTrackSeconds(static_cast<double>(draw) / 44100.0) * 44100.0);
        }
        return;
    }
    if (std::strcmp(label, "draw hit flashes") == 0) {
        bool any = false;
        for (int type = 0; type < 10; ++type) {
            probe.slots[static_cast<size_t>(type)] = {slots[type].m_Active, slots[type].m_Start};
            any = any || slots[type].m_Active;
        }
        probe.flashRead = any && ReadFrame(probe, probe.before);
        return;
    }
    if (std::strcmp(label, "draw target bar") == 0 && probe.flashRead) {
        probe.flashRead = false;
        // Drawn alive: active before and after with the same start. Ended: active
        // before, gone after (drawn once more at alpha 0, so it adds no pixels: the
        // ended frames show it). A slot taken by a new hit this frame is not drawn
        // in it. So a frame with one flash alive shows that flash alone, whatever
        // ended beside it.
        int alive = 0, aliveType = -1, ended = 0;
        for (int type = 0; type < 10; ++type) {
            const SlotState& was = probe.slots[static_cast<size_t>(type)];
            if (!was.active) continue;
            if (!slots[type].m_Active) ++ended;
            else if (slots[type].m_Start == was.start) {
                ++alive;
                aliveType = type;
            }
        }
        if (!ReadFrame(probe, probe.after) || probe.after.size() != probe.before.size()) return;
        const Change change = Compare(probe);
        if (alive == 0 && ended > 0) {
            ++probe.endFrames;
            probe.endPixels += change.pixels;
        } else if (alive == 1 && aliveType >= 0 && aliveType < 4 &&
                   FlashClearlyDrawn(probe.frameTrackTime - slots[aliveType].m_Start)) {
            ColumnSeen& seen = probe.columns[static_cast<size_t>(aliveType)];
            ++seen.frames;
            seen.pixels += change.pixels;
            seen.sumX += change.sumX;
            for (int c = 0; c < 3; ++c) seen.sum[c] += change.sum[c];
            seen.lowest = std::max(seen.lowest, change.lowest);
        }
        return;
    }
    if (std::strcmp(label, "draw some particles") == 0) {
        // Only frames whose in-world pass holds nothing but hold glows.
        int glows = 0, others = 0, hitAlive = 0, hitKilled = 0;
        probe.hitGlowIds.clear();
        {
            std::lock_guard<std::recursive_mutex> particles(g_ParticleMutex);
            for (Particle* particle : g_Particles) {
                if (!particle->m_InWorld || particle->m_Layer != 0 || (particle->m_PassMask & 1) == 0) continue;
                const auto* effect = dynamic_cast<const NewParticle*>(particle);
                const bool glow = effect && effect->m_Kind == "HoldGlow";
                const bool done = particle->m_Done.load();
                if (glow && !done) ++glows;
                else if (!glow) ++others;
                // A hit's glow follows the player's lane frame; a coming note's its own pose.
                if (!glow || particle->m_Follow != game->m_ViewTransforms[0]) continue;
                // A killed one is drawn by the game's pass once more and removed at its end.
                if (done) {
                    ++hitKilled;
                    continue;
                }
                ++hitAlive;
                // Drawn by a pass of its own after the game's, so its pixels are known.
                probe.hitGlowIds.push_back({particle->m_Id, particle->m_PassMask});
                particle->m_PassMask = kHitGlowMask;
            }
        }
        probe.glowRead = glows > 0 && others == 0 && ReadFrame(probe, probe.before);
        probe.hitGlowRead = hitAlive > 0 ? 1 : 0;
        if (hitKilled > 0) ++probe.killedFrames;
        if (hitAlive > 0) probe.framesSinceHitGlow = 0;
        else if (++probe.framesSinceHitGlow <= 6) ++probe.afterFrames;
        return;
    }
    if (std::strcmp(label, "done drawing particles") == 0) {
        if (probe.glowRead) {
            probe.glowRead = false;
            if (ReadFrame(probe, probe.after) && probe.after.size() == probe.before.size()) {
                ++probe.glowFrames;
                probe.glowPixels += Compare(probe).pixels;
            }
        }
        const int hitGlowRead = probe.hitGlowRead;
        probe.hitGlowRead = 0;
        if (hitGlowRead == 0) return;
        const bool read = ReadFrame(probe, probe.before);
        // The same registry pass the game's is, over the hit glows alone.
        DrawParticles(true, 1.0f / 60.0f, 0, kHitGlowMask);
        {
            std::lock_guard<std::recursive_mutex> particles(g_ParticleMutex);
            for (const auto& [id, mask] : probe.hitGlowIds)
                if (Particle* particle = FindParticle(id)) particle->m_PassMask = mask;
        }
        if (!read || !ReadFrame(probe, probe.after) || probe.after.size() != probe.before.size()) return;
        const Change change = Compare(probe);
        ++probe.hitGlowFrames;
        probe.hitGlowPixels += change.pixels;
        probe.hitGlowSumX += change.sumX;
        probe.hitGlowLowest = std::max(probe.hitGlowLowest, change.lowest);
    }
}

}  // namespace

namespace {

// Main thread: each hit glow by id.
struct HitGlowLife {
    int64_t holdStart = 0;
    int64_t holdEnd = 0;
    int64_t firstSeen = 0;
    int64_t lastAlive = 0;
    int64_t goneAt = -1;
    int column = -1;
    // Passes that still listed it after the game had taken the key's release
    // at or past the hold's end.
    int aliveAfterRelease = 0;
};

struct HitGlowWatch {
    std::map<int64_t, HitGlowLife> glows;
    int64_t lastUpdate = -1;
    int64_t longestUpdateGap = 0;
};

HitGlowWatch& HitGlows() {
    static HitGlowWatch* watch = new HitGlowWatch();
    return *watch;
}

// The hold a player plays on the fake keyboard. The main thread finds it and
// watches its judgement; the keyboard itself presses and lets go when the song
// reaches them, stamped with those moments, as a real keyboard's events carry
// the moment they happened. No thread of the smoke has to run in time: pressed
// from a main-loop update (up to 1.2 s apart under load) or from a thread of
// its own (starved for over 100 ms), the key came late and the note was missed.
struct HoldPlay {
    int stage = 0;  // main thread: 0 to find, 1 played, 2 judged, 3 none ahead
    int64_t start = 0;
    int64_t end = 0;
    const SongNote* note = nullptr;
    // The first update that saw the note judged: its glow starts at the hit,
    // which is the press taken, not the note's time.
    int64_t takenAt = -1;
};

HoldPlay& PlayedHold() {
    static HoldPlay* play = new HoldPlay();
    return *play;
}

// Input thread, but for Play: each poll hands over the press once the song has
// passed the hold's start, and the release once past its end.
class HoldKeyboardSource : public platform::FakeKeyboard {
public:
    void Play(int key, int64_t start, int64_t end) {
        std::lock_guard<std::mutex> lock(m_PlayMutex);
        m_Key = key;
        m_Start = start;
        m_End = end;
    }
    bool Snapshot(platform::KeyboardState& state) override {
        const bool known = FakeKeyboard::Snapshot(state);
        std::lock_guard<std::mutex> lock(m_PlayMutex);
        if (known && m_Key >= 0) state.down[m_Key] = m_Stage == 1;
        return known;
    }
    void TakeInput(std::vector<platform::KeyboardInput>& out) override {
        FakeKeyboard::TakeInput(out);
        Game* game = Game::Get();
        std::lock_guard<std::mutex> lock(m_PlayMutex);
        if (!game || m_Key < 0 || m_Stage == 2) return;
        const int64_t clockUs = game->GetClockMicroseconds();
        const int64_t song = game->SongTimeAtClock(clockUs);
        const double samplesPerUs = 44100.0 * game->m_GameSpeed.load() / 1e6;
        // The key goes down or up at the moment the song reached `sample`.
        auto hand = [&](bool down, int64_t sample) {
            platform::KeyboardInput input;
            input.key = m_Key;
            input.down = down;
            const auto before = static_cast<int64_t>(static_cast<double>(song - sample) / samplesPerUs);
            input.stampUs = game->m_ClockStartUs + static_cast<uint64_t>(clockUs - before);
            out.push_back(input);
        };
        if (m_Stage == 0 && song >= m_Start) {
            hand(true, m_Start);
            m_Stage = 1;
            pressTakenAt.store(song);
        }
        if (m_Stage == 1 && song >= m_End) {
            hand(false, m_End);
            m_Stage = 2;
        }
    }
    std::atomic<int64_t> pressTakenAt{-1};

private:
    std::mutex m_PlayMutex;
    int m_Key = -1;
    int64_t m_Start = 0;
    int64_t m_End = 0;
    int m_Stage = 0;  // 0 before the press, 1 held, 2 let go
};

HoldKeyboardSource& HoldKeyboard() {
    static HoldKeyboardSource* keyboard = new HoldKeyboardSource();
    return *keyboard;
}

}  // namespace

void UseHoldKeyboard() { platform::SetKeyboardSource(&HoldKeyboard()); }

void PlayFirstHold(Game& game) {
    HoldPlay& play = PlayedHold();
    const int64_t now = game.GetSongTimeSamples();
    Song* song = t_CurrentSong;
    if (play.stage == 0 && song) {
        for (const auto& command : song->m_PlayerCommands[0]) {
            if (!command || command->m_Time < now + 22050) continue;
            for (const SongNote& note : command->m_Notes) {
                const int type = note.m_ButtonType;
                if (note.m_HoldLength <= 0 || type < 0 || type > 4) continue;
                const int key = game.m_KeyBindings[KeySlot::Button0 + type].key;
                if (key < 0) continue;
                play.start = command->m_Time;
                play.end = command->m_Time + note.m_HoldLength;
                play.note = &note;
                play.stage = 1;
                HoldKeyboard().Play(key, play.start, play.end);
                Logger::Get() << "race smoke hold: column " << type << " from " << play.start << " to " << play.end
                              << "\n";
                break;
            }
            if (play.stage == 1) break;
        }
        if (play.stage == 0) play.stage = 3;  // none ahead
        // Autoplay judges a note the moment its time passes, and an autoplayed
        // hold makes no glow: it stays off until the game has judged the press,
        // so the notes before wait the good window as a player's would.
        if (play.stage == 1) g_AutoPlay = false;
    }
    if (play.stage == 1) {
        const bool hit = play.note->m_Hit, missed = play.note->m_Missed;
        // A note out of the rig's reach is never judged: autoplay comes back a second on.
        if (hit || missed || now >= play.start + 44100) {
            play.stage = 2;
            play.takenAt = now;
            g_AutoPlay = true;
            Logger::Get() << "race smoke hold: handed to the input thread at " << HoldKeyboard().pressTakenAt.load()
                          << ", taken at " << now << ": "
                          << (hit ? "hit" : missed ? "missed" : "not judged") << ", judgement "
                          << static_cast<int32_t>(play.note->m_Judgement) << "\n";
        }
    }
}

void ObserveHitGlows(Game& game) {
    HitGlowWatch& watch = HitGlows();
    const int64_t now = game.GetSongTimeSamples();
    if (watch.lastUpdate >= 0) watch.longestUpdateGap = std::max(watch.longestUpdateGap, now - watch.lastUpdate);
    watch.lastUpdate = now;
    std::vector<int64_t> alive;
    {
        std::lock_guard<std::recursive_mutex> lock(g_ParticleMutex);
        for (Particle* particle : g_Particles) {
            const auto* effect = dynamic_cast<const NewParticle*>(particle);
            if (!effect || effect->m_Kind != "HoldGlow" || particle->m_Follow != game.m_ViewTransforms[0] ||
                particle->m_Done.load())
                continue;
            alive.push_back(particle->m_Id);
        }
    }
    const Car& rig = game.m_PlayerRigs[0];
    for (int64_t id : alive) {
        auto [it, added] = watch.glows.try_emplace(id);
        HitGlowLife& life = it->second;
        if (added) {
            life.firstSeen = now;
            for (int column = 0; column < 10; ++column) {
                const LaneSlot& slot = rig.m_LaneSlots[column];
                if (slot.effectHandle != id) continue;
                life.holdStart = slot.noteTime;
                life.holdEnd = slot.noteTime + slot.holdLength;
                life.column = column;
            }
        }
        life.lastAlive = now;
        // The smoke looks before the race's update: a release the game took in
        // the last pass's update has ended the glow by now.
        if (life.column >= 0 && life.holdEnd > life.holdStart && now >= life.holdEnd && !rig.m_ButtonHeld[life.column])
            ++life.aliveAfterRelease;
    }
    for (auto& [id, life] : watch.glows)
        if (life.goneAt < 0 && std::find(alive.begin(), alive.end(), id) == alive.end()) life.goneAt = now;
}

std::string HitGlowReport() {
    const HitGlowWatch& watch = HitGlows();
    // In milliseconds: the most any glow started after its hit (the played
    // hold's judgement as the smoke saw it, else its note's time), ended before
    // its hold's end (last update alive), and outlived it (first update gone).
    const HoldPlay& play = PlayedHold();
    int ended = 0, unknown = 0;
    double startLate = 0.0, aliveShort = -1e9, goneLate = -1e9;
    int aliveAfterRelease = 0;
    for (const auto& [id, life] : watch.glows) {
        if (life.holdEnd <= life.holdStart) {
            ++unknown;
            continue;
        }
        // A glow still listed when the run ended counts here too.
        aliveAfterRelease = std::max(aliveAfterRelease, life.aliveAfterRelease);
        if (life.goneAt < 0) continue;  // still held when the run ended
        ++ended;
        const int64_t hit = life.holdStart == play.start && play.takenAt >= 0 ? play.takenAt : life.holdStart;
        startLate = std::max(startLate, static_cast<double>(life.firstSeen - hit) / 44.1);
        aliveShort = std::max(aliveShort, static_cast<double>(life.holdEnd - life.lastAlive) / 44.1);
        goneLate = std::max(goneLate, static_cast<double>(life.goneAt - life.holdEnd) / 44.1);
    }
    FlashProbeState& probe = Probe();
    std::lock_guard<std::mutex> lock(probe.mutex);
    std::ostringstream line;
    line << "race smoke hit glows: " << watch.glows.size() << " glows, ended " << ended << ", without a hold "
         << unknown << ", start late " << startLate << " ms, alive short " << aliveShort << " ms, gone late "
         << goneLate << " ms, update gap " << static_cast<double>(watch.longestUpdateGap) / 44.1
         << " ms, alive after the release " << aliveAfterRelease << "; drawn: alive frames "
         << probe.hitGlowFrames << " pixels " << probe.hitGlowPixels << " x "
         << (probe.hitGlowPixels > 0 ? probe.hitGlowSumX / static_cast<double>(probe.hitGlowPixels) : 0.0)
         << " lowest " << (probe.height > 0 ? static_cast<double>(probe.hitGlowLowest) / probe.height : 0.0)
         << "; killed frames " << probe.killedFrames << "; frames after, none listed "
         << probe.afterFrames;
    return line.str();
}

void StartFlashProbe() { g_RaceStepProbe.store(&OnRaceStep, std::memory_order_release); }

void StopFlashProbe() {
    g_RaceStepProbe.store(nullptr, std::memory_order_release);
    // A step under way finishes under the probe's mutex.
    std::lock_guard<std::mutex> lock(Probe().mutex);
}

bool FlashProbeHasEnough() {
    FlashProbeState& probe = Probe();
    std::lock_guard<std::mutex> lock(probe.mutex);
    int columns = 0;
    for (const ColumnSeen& seen : probe.columns) columns += seen.frames > 0 ? 1 : 0;
    return columns >= 2 && probe.endFrames > 0 && probe.glowFrames > 0;
}

std::string FlashProbeReport() {
    FlashProbeState& probe = Probe();
    std::lock_guard<std::mutex> lock(probe.mutex);
    Game* game = Game::Get();
    std::ostringstream line;
    line << "race smoke flashes:";
    for (int type = 0; type < 4; ++type) {
        const ColumnSeen& seen = probe.columns[static_cast<size_t>(type)];
        double similarity = 0.0, meanX = 0.0, lowest = 0.0;
        if (seen.frames > 0 && seen.pixels > 0 && game) {
            const sf::Color colour = game->NoteColorForType(type);
            const double want[3] = {colour.r / 255.0, colour.g / 255.0, colour.b / 255.0};
            double dot = 0.0, a = 0.0, b = 0.0;
            for (int c = 0; c < 3; ++c) {
                dot += seen.sum[c] * want[c];
                a += seen.sum[c] * seen.sum[c];
                b += want[c] * want[c];
            }
            similarity = a > 0.0 && b > 0.0 ? dot / std::sqrt(a * b) : 0.0;
            meanX = seen.sumX / static_cast<double>(seen.pixels);
            lowest = probe.height > 0 ? static_cast<double>(seen.lowest) / probe.height : 0.0;
        }
        line << " column " << type << " frames " << seen.frames << " pixels " << seen.pixels << " x " << meanX
             << " colour " << similarity << " lowest " << lowest << ";";
    }
    line << " ended frames " << probe.endFrames << " pixels " << probe.endPixels << "; glow frames "
         << probe.glowFrames << " pixels " << probe.glowPixels;
    return line.str();
}
