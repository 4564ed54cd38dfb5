/*
 * Feeds pad states from a script: Poll moves each slot to its next step, and GetState and
 * SetMotors answer from the step now current.
 */
#include "platform/ScriptedPads.h"

namespace platform {

void ScriptedPads::Poll() {
    for (int slot = 0; slot < kMaxPads; ++slot) {
        auto& steps = script[slot];
        if (steps.empty()) continue;
        m_Current[slot] = steps.front();
        // The last step is kept, so a slot holds its final state however often Poll runs.
        if (steps.size() > 1) steps.pop_front();
    }
}

uint32_t ScriptedPads::GetState(int slot, PadState& state) {
    if (slot < 0 || slot >= kMaxPads || !m_Current[slot]) return kPadNotConnected;
    state = *m_Current[slot];
    return kPadConnected;
}

uint32_t ScriptedPads::SetMotors(int slot, uint16_t strong, uint16_t weak) {
    if (slot < 0 || slot >= kMaxPads) return kPadNotConnected;
    motorWrites.push_back({slot, strong, weak});
    return m_Current[slot] ? kPadConnected : kPadNotConnected;
}

}  // namespace platform
