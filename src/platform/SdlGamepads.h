#pragma once
#include <array>
#include <atomic>
#include <cstdint>

#include "platform/Gamepads.h"

struct _SDL_GameController;

namespace platform {

// Game controllers through SDL2, on the input thread only. A new controller takes
// the lowest free slot of four; a removed one empties its slot. The states are
// double-buffered behind an atomic index so other threads read them without locks.
class SdlGamepads : public GamepadSource {
public:
    SdlGamepads() = default;
    ~SdlGamepads() override;

    void Poll() override;
    uint32_t GetState(int slot, PadState& state) override;
    uint32_t SetMotors(int slot, uint16_t strong, uint16_t weak) override;
    void Start() override { EnsureStarted(); }
    void Shutdown() override;

    // Rumble pacing: a change is sent at most every 10 ms; a running motor is
    // sent again every 50 ms, as each request lasts only 100 ms.
    static constexpr uint32_t kRumbleMinGapMs = 10;
    static constexpr uint32_t kRumbleRefreshMs = 50;
    static constexpr uint32_t kRumbleDurationMs = 100;

    // Whether a motor pair is due now, given what was last sent and when.
    static bool RumbleDue(uint16_t strong, uint16_t weak, uint16_t sentStrong, uint16_t sentWeak, bool everSent,
                          uint32_t nowMs, uint32_t sentAtMs);

private:
    bool EnsureStarted();
    void CloseSlot(int slot);

    struct Slot {
        _SDL_GameController* controller = nullptr;
        int32_t instanceId = -1;
        PadState last;
        uint16_t sentStrong = 0, sentWeak = 0;
        bool everSent = false;
        uint32_t sentAtMs = 0;
    };
    struct Snapshot {
        std::array<PadState, kMaxPads> states{};
        std::array<bool, kMaxPads> connected{};
    };

    bool m_Started = false;
    bool m_Failed = false;
    std::array<Slot, kMaxPads> m_Slots{};
    Snapshot m_Buffers[2];
    std::atomic<int> m_Front{0};
};

}  // namespace platform
