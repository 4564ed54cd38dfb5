#pragma once
#include <array>
#include <deque>
#include <optional>
#include <vector>

#include "platform/Gamepads.h"

namespace platform {

// Test pads: each Poll takes the next scripted step of every slot (an empty
// optional is a disconnected slot); motor writes are recorded.
class ScriptedPads : public GamepadSource {
public:
    void Poll() override;
    uint32_t GetState(int slot, PadState& state) override;
    uint32_t SetMotors(int slot, uint16_t strong, uint16_t weak) override;
    void Shutdown() override { shutDown = true; }

    // Steps per slot, used one per Poll; the last step stays.
    std::array<std::deque<std::optional<PadState>>, kMaxPads> script;

    struct MotorWrite {
        int slot;
        uint16_t strong, weak;
        bool operator==(const MotorWrite& o) const { return slot == o.slot && strong == o.strong && weak == o.weak; }
    };
    std::vector<MotorWrite> motorWrites;
    bool shutDown = false;

private:
    std::array<std::optional<PadState>, kMaxPads> m_Current;
};

}  // namespace platform
