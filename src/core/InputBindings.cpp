// Binding lookups, the layouts the bindings screens apply, rumble presets and
// the rumble on notes and beats.
#include "core/InputBindings.h"

#include <cmath>

#include "core/Game.h"
#include "platform/WindowEvents.h"
#include "song/Song.h"

namespace {

// Primary and alternate slots of actions 0..13.
struct ActionSlots {
    // Both are -1 for an action outside 0..13, so callers test primary before they index a binding
    // table.
    int primary;
    int alternate;
};

ActionSlots KeySlotsFor(int action) {
    // The nine buttons lie in two unbroken runs, so action 3 gives slots 3 and 12.
    if (action >= 0 && action <= 8) return {KeySlot::Button0 + action, KeySlot::ButtonAlternate0 + action};
    switch (action) {
        case 9: return {KeySlot::Boost0, KeySlot::Boost1};
        case 10: return {KeySlot::DedicatedHyper0, KeySlot::DedicatedHyper1};
        case 11: return {KeySlot::MoveLeft0, KeySlot::MoveLeft1};
        case 12: return {KeySlot::MoveRight0, KeySlot::MoveRight1};
        case 13: return {KeySlot::ItemHyper0, KeySlot::ItemHyper1};
        default: return {-1, -1};
    }
}

ActionSlots ControllerSlotsFor(int action) {
    // Buttons land on the same numbers as for keys, but later slots differ: action 9 is 22 and 23
    // here, 32 and 33 there, so the two results can't be swapped.
    if (action >= 0 && action <= 8)
        return {ControllerSlot::Button0 + action, ControllerSlot::ButtonAlternate0 + action};
    switch (action) {
        case 9: return {ControllerSlot::Boost0, ControllerSlot::Boost1};
        case 10: return {ControllerSlot::DedicatedHyper0, ControllerSlot::DedicatedHyper1};
        case 11: return {ControllerSlot::MoveLeft0, ControllerSlot::MoveLeft1};
        case 12: return {ControllerSlot::MoveRight0, ControllerSlot::MoveRight1};
        case 13: return {ControllerSlot::ItemHyper0, ControllerSlot::ItemHyper1};
        default: return {-1, -1};
    }
}

// The pad a player's rumble goes to.
int PlayerPad(const Game& game, int player) { return player == 1 ? game.m_SecondPlayerDeviceIndex : 0; }

// Clamped to 1 or 2, as PlayerPad tells only players 0 and 1 apart.
int PlayerCount(const Game& game) { return game.m_NumPlayers >= 2 ? 2 : 1; }

}  // namespace

// These free functions work with the header's forward declaration of Game, so a caller needn't
// include the whole class.
void ResetKeyboardBindings(Game& game) { game.ResetKeyboardBindings(); }
void ResetControllerBindingsA(Game& game) { game.ResetControllerBindingsA(); }
void ResetControllerBindingsB(Game& game) { game.ResetControllerBindingsB(); }

void Game::ResetControllerBindingsB() {
    // Clears slots 0..17, both button runs, before the tables below fill some of them. The move,
    // boost and hyper slots lie past 17 and aren't cleared.
    for (int i = 0; i < 18; ++i) m_ControllerBindings[ControllerSlot::Button0 + i] = kControllerButtonNotSet;
    // X, A, Y, B on the face buttons with the D-pad beside them.
    const int buttons[9] = {4, 2, 5, 3, 6, 16, 17, 20, 21};
    for (int i = 0; i < 9; ++i) m_ControllerBindings[ControllerSlot::Button0 + i] = buttons[i];
    const int alternates[5] = {10, 9, 8, 11, 7};
    // Only alternates 0..4 get a button; 5..8 stay unset from the loop above.
    for (int i = 0; i < 5; ++i) m_ControllerBindings[ControllerSlot::ButtonAlternate0 + i] = alternates[i];
    // The four move ids are also the primary buttons of actions 5..8, so each of them is bound
    // twice.
    m_ControllerBindings[ControllerSlot::MoveLeft0] = 16;
    m_ControllerBindings[ControllerSlot::MoveLeft1] = 20;
    m_ControllerBindings[ControllerSlot::MoveRight0] = 17;
    m_ControllerBindings[ControllerSlot::MoveRight1] = 21;
    // Boost0 and DedicatedHyper1 are not written and keep what they held; a Boost0 that is set
    // still comes before this 13 in GetControllerBinding.
    m_ControllerBindings[ControllerSlot::Boost1] = 13;
    m_ControllerBindings[ControllerSlot::DedicatedHyper0] = 12;
}

// Falls back on the alternate when the primary has no key, whatever its modifiers say. A result
// with key -1 means that neither slot is set or the action is unknown.
KeyBinding Game::GetKeyBinding(int action) const {
    const ActionSlots slots = KeySlotsFor(action);
    if (slots.primary < 0) return KeyBinding{};
    const KeyBinding& primary = m_KeyBindings[slots.primary];
    return primary.key == -1 ? m_KeyBindings[slots.alternate] : primary;
}

int Game::GetControllerBinding(int action) const {
    const ActionSlots slots = ControllerSlotsFor(action);
    if (slots.primary < 0) return kControllerButtonNotSet;
    const int primary = m_ControllerBindings[slots.primary];
    // Ids end at 23, so the unset value 24 fails the test: primary 24 with alternate 13 gives 13,
    // and 24 comes back if both are unset.
    return primary > 23 ? m_ControllerBindings[slots.alternate] : primary;
}

int Game::MouseBindingForAction(int action) {
    // Actions 5 and 11 share 9, and 6 and 12 share 10. Action 10 has no entry and action 13 is
    // past the table, so both give -1, which callers must check for.
    static constexpr int kSlots[13] = {3, 4, 5, 6, 1, 9, 10, 13, 14, 0, -1, 9, 10};
    return action >= 0 && action < 13 ? kSlots[action] : -1;
}

void Game::RumblePreset(int pad, int preset) {
    switch (preset) {
        case 1: m_Controller.Rumble(pad, true, 0.15f); break;
        case 2: m_Controller.Rumble(pad, true, 0.25f); break;
        case 3: m_Controller.Rumble(pad, false, 0.15f); break;
        case 4: m_Controller.Rumble(pad, false, 0.25f); break;
        // Preset 0 and unknown numbers send nothing.
        default: break;
    }
}

// Each call handles the stretch of song time since the previous call, so it relies on
// m_LastRumbleSongTime being carried from one call to the next.
void Game::UpdateRumble() {
    const int64_t now = m_SongTime;
    const bool padInUse = m_LastInputDevice.load(std::memory_order_relaxed) == 1 || m_VibrateWhenUsingKeyboard;
    if (padInUse) {
        const Song* song = t_CurrentSong;
        if (m_OnNoteVibrations != 0 && song) {
            for (int player = 0; player < PlayerCount(*this); ++player) {
                int first = 0, last = -1, nearest = -1;
                if (!song->FindCommandsInRange(m_LastRumbleSongTime, now, first, last, nearest, player)) continue;
                // Each command in the range that has notes sends its own rumble; those with a zero
                // m_NoteCount are passed over.
                for (int i = first; i <= last; ++i)
                    if (song->m_PlayerCommands[player][i]->m_NoteCount != 0)
                        RumblePreset(PlayerPad(*this, player), m_OnNoteVibrations);
            }
        }
        if (m_OnBeatVibrations != 0 && now <= m_SongEndSample) {
            // However many beats one iteration crosses, it rumbles once.
            const float b1 = std::floor(SamplesToBeats(m_LastRumbleSongTime));
            // Comparing whole beats finds a crossing: 3.9 to 4.1 gives 3 and 4 and rumbles, 4.1 to
            // 4.8 gives 4 twice and doesn't.
            const float b2 = std::floor(SamplesToBeats(now));
            if (b1 != b2)
                for (int player = 0; player < PlayerCount(*this); ++player)
                    RumblePreset(PlayerPad(*this, player), m_OnBeatVibrations);
        }
    }
    // Moves on even when no pad is in use; otherwise the first call after switching to a pad would
    // cover all the notes passed meanwhile.
    m_LastRumbleSongTime = now;
}

void Game::SetJoystickHandling() {
    // The flags are read at the moment of the call, so a change to either needs another call.
    platform::SetWindowJoystickEvents(m_EnableDirectInputAxes || m_EnableDirectInputButtons);
}

// ---- Key names ----

namespace {

// The game's own names of SFML key codes; codes without one add nothing.
std::string KeyName(int key) {
    // The ranges turn an offset into a character or number: 2 gives "C", 29 gives "3", 77 "Numpad
    // 2" and 96 "F12".
    if (key >= 0 && key <= 25) return std::string(1, static_cast<char>('A' + key));
    if (key >= 26 && key <= 35) return std::string(1, static_cast<char>('0' + key - 26));
    if (key >= 75 && key <= 84) return "Numpad " + std::to_string(key - 75);
    if (key >= 85 && key <= 96) return "F" + std::to_string(key - 84);
    switch (key) {
        case -1: return "NOT SET";
        case 36: return "Escape";
        case 37: return "LCtrl";
        case 38: return "LShift";
        case 39: return "LAlt";
        case 41: return "RCtrl";
        case 42: return "RShift";
        case 43: return "RAlt";
        case 46: return "[";
        case 47: return "]";
        case 48: return ";";
        case 49: return ",";
        case 50: return "Period";
        case 51: return "'";
        case 52: return "/";
        case 53: return "\\";
        case 54: return "~";
        case 55: return "=";
        case 56: return "-";
        case 57: return "Space";
        case 58: return "Return";
        case 59: return "Backspace";
        case 60: return "Tab";
        case 61: return "PageUp";
        case 62: return "PageDown";
        case 63: return "End";
        case 64: return "Home";
        case 65: return "Insert";
        case 66: return "Delete";
        case 67: return "Numpad +";
        case 68: return "Numpad -";
        case 69: return "Numpad *";
        case 70: return "Numpad /";
        case 71: return "Left";
        case 72: return "Right";
        case 73: return "Up";
        case 74: return "Down";
        // Codes in the gaps, such as 40, end here, so a binding with shift set shows only its
        // prefix.
        default: return "";
    }
}

}  // namespace

// The prefixes keep a fixed order: shift and ctrl with key 2 give "Shift+Ctrl+C", or "Shift Ctrl
// C" when spoken.
std::string KeyBinding::ToString(bool spoken) const {
    std::string text;
    if (shift) text += spoken ? "Shift " : "Shift+";
    if (ctrl) text += spoken ? "Ctrl " : "Ctrl+";
    if (alt) text += spoken ? "Alt " : "Alt+";
    return text + KeyName(key);
}
