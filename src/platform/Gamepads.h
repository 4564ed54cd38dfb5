#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

constexpr int kMaxPads = 4;
constexpr uint32_t kPadConnected = 0;
constexpr uint32_t kPadNotConnected = 1167;  // the "device not connected" status

// Button bits of a pad, fourteen in all.
enum PadButton : uint16_t {
    kPadDpadUp = 0x0001,
    kPadDpadDown = 0x0002,
    kPadDpadLeft = 0x0004,
    kPadDpadRight = 0x0008,
    kPadStart = 0x0010,
    kPadBack = 0x0020,
    kPadLeftThumb = 0x0040,
    kPadRightThumb = 0x0080,
    kPadLeftShoulder = 0x0100,
    kPadRightShoulder = 0x0200,
    kPadA = 0x1000,
    kPadB = 0x2000,
    kPadX = 0x4000,
    kPadY = 0x8000,
};

// One pad's state: triggers 0..255, sticks -32768..32767 with +y up. Dead zones
// are the caller's business. The packet number changes whenever the state does.
struct PadState {
    uint32_t packetNumber = 0;
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0;
    uint8_t rightTrigger = 0;
    int16_t thumbLX = 0, thumbLY = 0, thumbRX = 0, thumbRY = 0;

    bool SameInput(const PadState& other) const {
        return buttons == other.buttons && leftTrigger == other.leftTrigger && rightTrigger == other.rightTrigger &&
               thumbLX == other.thumbLX && thumbLY == other.thumbLY && thumbRX == other.thumbRX &&
               thumbRY == other.thumbRY;
    }
};

// Four pad slots. Poll and SetMotors belong to the input thread; GetState may
// be called from any thread.
class GamepadSource {
public:
    virtual ~GamepadSource() = default;
    // Gets the pads' library going (input thread, before its first poll; Poll
    // starts it too when this was not called).
    virtual void Start() {}
    // Takes in connections, removals and new states.
    virtual void Poll() = 0;
    // kPadConnected with the state, kPadNotConnected (state untouched).
    virtual uint32_t GetState(int slot, PadState& state) = 0;
    // Motor speeds 0..65535; strong is the left, low-frequency motor.
    virtual uint32_t SetMotors(int slot, uint16_t strong, uint16_t weak) = 0;
    // Stops every motor and lets the devices go (input thread, at its end).
    virtual void Shutdown() = 0;
};

GamepadSource& CurrentGamepads();
// Replaces the source; nullptr restores the SDL one.
void SetGamepadSource(GamepadSource* source);

// Mapping from SDL's ranges: triggers 0..32767 to 0..255, stick y flipped to +up.
uint8_t PadTriggerFromAxis(int16_t value);
int16_t PadStickYFromAxis(int16_t value);

// Names of the other game controllers (SFML's joysticks, 8 slots; "" for an empty slot).
std::vector<std::string> OtherControllerNames();

}  // namespace platform
