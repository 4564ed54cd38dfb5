#pragma once
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

// A rig change of the mission dialog step. The render thread runs the step but
// the simulation owns the rigs, so the step queues its changes and the main
// thread applies them before its next 60 Hz tick.
struct DialogRigEffect {
    enum Kind : int32_t {
        RivalBoost,    // each rival: gauge += capacity x value, one-shot boost request
        PlayerBoost,   // each player: gauge += capacity x value
        PlayerHealth,  // each player: health += maximum health x value
        ResetMisses,   // player 1's consecutive misses back to 0
        StayAhead,     // the single stay-ahead rival's lead, start and hold
    };
    Kind kind = PlayerBoost;
    float value = 0.0f;
    int64_t start = 0;
    int64_t hold = 0;
};

class DialogRigEffectQueue {
public:
    void Push(const DialogRigEffect& effect) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Effects.push_back(effect);
    }
    // Everything queued so far, oldest first; the queue is left empty.
    std::vector<DialogRigEffect> TakeAll() {
        std::vector<DialogRigEffect> taken;
        std::lock_guard<std::mutex> lock(m_Mutex);
        taken.swap(m_Effects);
        return taken;
    }

private:
    std::mutex m_Mutex;
    std::vector<DialogRigEffect> m_Effects;
};
