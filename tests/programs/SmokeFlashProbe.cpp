#include "programs/SmokeFlashProbe.h"

#include <GL/glew.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <sstream>
#include <vector>

#include "core/Game.h"
#include "render/HitFlash.h"
#include "render/NewParticle.h"
#include "render/Particle.h"
#include "render/RaceStepProbe.h"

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
    bool flashRead = false;
    bool glowRead = false;
    std::array<ColumnSeen, 4> columns{};
    int endFrames = 0;
    int64_t endPixels = 0;
    int glowFrames = 0;
    int64_t glowPixels = 0;
};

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

void OnRaceStep(const char* label) {
    Game* game = Game::Get();
    if (!game) return;
    FlashProbeState& probe = Probe();
    std::lock_guard<std::mutex> lock(probe.mutex);
    const auto& slots = game->m_HitFlashSlots[0];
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
        // before, gone after (drawn once more at alpha 0). A slot taken by a new
        // hit this frame is not drawn in it.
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
        } else if (alive == 1 && ended == 0 && aliveType >= 0 && aliveType < 4) {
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
        int glows = 0, others = 0;
        {
            std::lock_guard<std::recursive_mutex> particles(g_ParticleMutex);
            for (Particle* particle : g_Particles) {
                if (!particle->m_InWorld || particle->m_Layer != 0 || (particle->m_PassMask & 1) == 0) continue;
                const auto* effect = dynamic_cast<const NewParticle*>(particle);
                if (effect && effect->m_Kind == "HoldGlow" && !particle->m_Done.load()) ++glows;
                else ++others;
            }
        }
        probe.glowRead = glows > 0 && others == 0 && ReadFrame(probe, probe.before);
        return;
    }
    if (std::strcmp(label, "done drawing particles") == 0 && probe.glowRead) {
        probe.glowRead = false;
        if (!ReadFrame(probe, probe.after) || probe.after.size() != probe.before.size()) return;
        ++probe.glowFrames;
        probe.glowPixels += Compare(probe).pixels;
    }
}

}  // namespace

void StartFlashProbe() { g_RaceStepProbe.store(&OnRaceStep, std::memory_order_release); }

void StopFlashProbe() {
    g_RaceStepProbe.store(nullptr, std::memory_order_release);
    // A step under way finishes under the probe's mutex.
    std::lock_guard<std::mutex> lock(Probe().mutex);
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
