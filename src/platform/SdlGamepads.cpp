/*
 * Reads game controllers through SDL and offers them as numbered pad slots. Poll starts SDL when
 * needed, handles controllers that come and go, then fills the back snapshot and publishes it by
 * switching m_Front, which is where GetState reads. SetMotors works on the slots directly and
 * thins out rumble requests by the time and values last sent. The end of the file chooses the
 * source in use and lists joystick names through SFML.
 */
#include "platform/SdlGamepads.h"

#include <SDL2/SDL.h>
#include <SFML/Window/Joystick.hpp>

#include <atomic>
#include <string>

#include "platform/PlatformLog.h"
#include "platform/Time.h"

namespace platform {

// Scales 0..32767 to 0..255, rounding to nearest by adding half the divisor: 64 gives 0, 65 gives
// 1, 16384 gives 128 and 32767 gives 255. Negative values count as released.
uint8_t PadTriggerFromAxis(int16_t value) {
    int v = value < 0 ? 0 : value;
    return static_cast<uint8_t>((v * 255 + 16383) / 32767);
}

// Flips the axis, since SDL counts downwards as positive. -32768 has no positive counterpart in 16
// bits and is clamped to 32767.
int16_t PadStickYFromAxis(int16_t value) {
    return value == -32768 ? int16_t(32767) : static_cast<int16_t>(-value);
}

SdlGamepads::~SdlGamepads() {
    // Shutdown belongs to the input thread; a source dropped without it only
    // lets its controllers go.
    for (int slot = 0; slot < kMaxPads; ++slot) CloseSlot(slot);
}

// A failed start is remembered in m_Failed, so later polls neither retry SDL_Init nor log the
// error again.
bool SdlGamepads::EnsureStarted() {
    if (m_Started) return true;
    if (m_Failed) return false;
    // The game has its own window and signal handling; SDL is here for pads only.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Without this hint SDL drops joystick input while none of its own windows has the focus. Both
    // hints are set before SDL_Init so that they apply from the start.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_Init(SDL_INIT_GAMECONTROLLER) != 0) {
        Log(std::string("gamepads: SDL_Init failed: ") + SDL_GetError() + "\n");
        m_Failed = true;
        return false;
    }
    m_Started = true;
    return true;
}

void SdlGamepads::CloseSlot(int slot) {
    Slot& s = m_Slots[slot];
    if (!s.controller) return;
    SDL_GameControllerClose(s.controller);
    // Resetting the whole slot also clears the rumble history and packet number, so the next
    // controller here inherits nothing.
    s = Slot{};
}

void SdlGamepads::Poll() {
    if (!EnsureStarted()) return;
    SDL_GameControllerUpdate();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_CONTROLLERDEVICEADDED) {
            // For an added device `which` is a device index, valid only for now; for a removed one
            // it is the instance id. The slot therefore stores the instance id to recognise its
            // controller later.
            int index = event.cdevice.which;
            SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
            bool known = false;
            for (const Slot& s : m_Slots) known = known || (s.controller && s.instanceId == id);
            // A controller that already holds a slot must not take a second one.
            if (known) continue;
            for (int slot = 0; slot < kMaxPads; ++slot) {
                if (m_Slots[slot].controller) continue;
                SDL_GameController* controller = SDL_GameControllerOpen(index);
                if (!controller) {
                    Log(std::string("gamepads: cannot open controller: ") + SDL_GetError() + "\n");
                    break;
                }
                m_Slots[slot] = Slot{};
                m_Slots[slot].controller = controller;
                m_Slots[slot].instanceId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
                break;
            }
        } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
            for (int slot = 0; slot < kMaxPads; ++slot)
                if (m_Slots[slot].controller && m_Slots[slot].instanceId == event.cdevice.which) CloseSlot(slot);
        }
    }

    static const struct {
        SDL_GameControllerButton button;
        uint16_t bit;
    } kButtons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, kPadDpadUp},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kPadDpadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kPadDpadLeft},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kPadDpadRight},
        {SDL_CONTROLLER_BUTTON_START, kPadStart},          {SDL_CONTROLLER_BUTTON_BACK, kPadBack},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, kPadLeftThumb},  {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kPadRightThumb},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kPadLeftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kPadRightShoulder},
        {SDL_CONTROLLER_BUTTON_A, kPadA},                  {SDL_CONTROLLER_BUTTON_B, kPadB},
        {SDL_CONTROLLER_BUTTON_X, kPadX},                  {SDL_CONTROLLER_BUTTON_Y, kPadY},
    };

    // Relaxed is enough here because the polling thread is the one that changes m_Front.
    // Everything below goes into the buffer that the index does not point to.
    int back = 1 - m_Front.load(std::memory_order_relaxed);
    Snapshot& snap = m_Buffers[back];
    for (int slot = 0; slot < kMaxPads; ++slot) {
        Slot& s = m_Slots[slot];
        snap.connected[slot] = s.controller != nullptr;
        // An empty slot keeps old data in its snapshot state; GetState checks the connected flag
        // first and never hands it out.
        if (!s.controller) continue;
        SDL_GameController* c = s.controller;
        // Starting from the last state carries packetNumber over, so it rises only when SameInput
        // finds a difference.
        PadState state = s.last;
        state.buttons = 0;
        for (const auto& b : kButtons)
            if (SDL_GameControllerGetButton(c, b.button)) state.buttons |= b.bit;
        state.leftTrigger = PadTriggerFromAxis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        state.rightTrigger = PadTriggerFromAxis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        state.thumbLX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
        state.thumbLY = PadStickYFromAxis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
        state.thumbRX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
        state.thumbRY = PadStickYFromAxis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
        if (!state.SameInput(s.last)) ++state.packetNumber;
        s.last = state;
        snap.states[slot] = state;
    }
    // The release store pairs with the acquire load in GetState: a reader that sees the new index
    // also sees the finished snapshot.
    m_Front.store(back, std::memory_order_release);
}

uint32_t SdlGamepads::GetState(int slot, PadState& state) {
    if (slot < 0 || slot >= kMaxPads) return kPadNotConnected;
    const Snapshot& snap = m_Buffers[m_Front.load(std::memory_order_acquire)];
    if (!snap.connected[slot]) return kPadNotConnected;
    state = snap.states[slot];
    return kPadConnected;
}

// After a pair sent at 1000 ms, a different one is due from 1010 and the same one again from 1050,
// unless it is zero, as stopped motors need no refresh. The unsigned subtraction stays right when
// the tick counter wraps.
bool SdlGamepads::RumbleDue(uint16_t strong, uint16_t weak, uint16_t sentStrong, uint16_t sentWeak, bool everSent,
                            uint32_t nowMs, uint32_t sentAtMs) {
    bool changed = !everSent || strong != sentStrong || weak != sentWeak;
    uint32_t since = nowMs - sentAtMs;
    if (changed) return !everSent || since >= kRumbleMinGapMs;
    return (strong != 0 || weak != 0) && since >= kRumbleRefreshMs;
}

uint32_t SdlGamepads::SetMotors(int slot, uint16_t strong, uint16_t weak) {
    if (slot < 0 || slot >= kMaxPads || !m_Slots[slot].controller) return kPadNotConnected;
    Slot& s = m_Slots[slot];
    uint32_t now = TickCount32();
    if (!s.everSent && strong == 0 && weak == 0) return kPadConnected;  // nothing to stop yet
    // The sent values change only when a request goes out. A change held back by the minimum gap
    // therefore still counts as a change on the next call, so callers must keep calling for it to
    // arrive.
    if (RumbleDue(strong, weak, s.sentStrong, s.sentWeak, s.everSent, now, s.sentAtMs)) {
        SDL_GameControllerRumble(s.controller, strong, weak, kRumbleDurationMs);
        s.sentStrong = strong;
        s.sentWeak = weak;
        s.everSent = true;
        s.sentAtMs = now;
    }
    return kPadConnected;
}

// Running motors are stopped while their controllers are still open, and controllers are closed
// before SDL quits. Both snapshots are emptied, so GetState reports no pads whichever one is in
// front. A later Poll can start SDL again.
void SdlGamepads::Shutdown() {
    if (!m_Started) return;
    for (int slot = 0; slot < kMaxPads; ++slot) {
        Slot& s = m_Slots[slot];
        if (s.controller && s.everSent && (s.sentStrong || s.sentWeak)) SDL_GameControllerRumble(s.controller, 0, 0, 0);
        CloseSlot(slot);
    }
    Snapshot empty;
    m_Buffers[0] = empty;
    m_Buffers[1] = empty;
    // SDL serves the pads alone: quitting it whole also frees the hints and
    // the state its subsystems keep until the last one quits.
    SDL_Quit();
    m_Started = false;
}

namespace {
std::atomic<GamepadSource*> g_Gamepads{nullptr};
}

GamepadSource& CurrentGamepads() {
    static SdlGamepads real;
    GamepadSource* source = g_Gamepads.load(std::memory_order_acquire);
    return source ? *source : real;
}

// Stores the bare pointer without taking ownership, so the source must outlive its use; nullptr
// brings back the SDL one.
void SetGamepadSource(GamepadSource* source) { g_Gamepads.store(source, std::memory_order_release); }

// The result has one entry per SFML joystick number, with an empty name where nothing is
// connected. The update comes first because isConnected answers from the state last refreshed.
std::vector<std::string> OtherControllerNames() {
    std::vector<std::string> names(sf::Joystick::Count);
    sf::Joystick::update();
    for (unsigned i = 0; i < sf::Joystick::Count; ++i)
        if (sf::Joystick::isConnected(i)) names[i] = sf::Joystick::getIdentification(i).name.toAnsiString();
    return names;
}

}  // namespace platform
