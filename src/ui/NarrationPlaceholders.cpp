/*
 * Turns bracketed placeholders in narration text into spoken names that suit the player's device
 * and settings. Audio cues come first because they depend on settings alone; the other
 * replacements need a device number of 0, 1 or 2, which picks a column in the tables. Fixed names
 * come straight from those tables, while boost, hyper, steering and the keyboard or gamepad rhythm
 * keys are looked up in the current bindings. RemapRhythmInput decides which input stands for a
 * numbered cue or key.
 */
#include "ui/NarrationPlaceholders.h"

#include "core/Controller.h"
#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"

namespace {

// Indexed by the value of an audio cue setting, so the order must match those values: 3 is spoken
// as "Hi-Hat".
constexpr const char* kAudioCueNames[10] = {"Bass Drum",  "Snare",        "Clap",     "Hi-Hat",  "Kick Drum",
                                            "Scratch Up", "Scratch Down", "Zap High", "Zap Low", "Supersaw"};

// The closing bracket belongs to the placeholder, which keeps "[backbutton]" from matching inside
// "[backbuttonterse]".
struct FixedRow {
    const char* placeholder;
    const char* byDevice[3];  // keyboard, gamepad, arcade-style controller
};

// Rows before "[BOOST]"; the rows after it follow the bindings.
constexpr FixedRow kLeadingRows[] = {
    {"[confirmbutton]", {"enter", "the A button", "the Jump 1 button"}},
    {"[backbutton]", {"escape", "the B button", "the Boost button"}},
    {"[backbuttonterse]", {"escape", "B", "Jump 1"}},
    {"[changemissiondifficulty]", {"the tab key", "the left and right triggers", "the left and right triggers"}},
    {"[skipstorybutton]", {"escape", "the B button", "the Boost button"}},
    {"[unbindbutton]", {"delete", "the Y button", "the Y button"}},
    {"[SHOP]", {"the space bar", "the Y button", "the column 1 button"}},
    {"[changesort]", {"tab", "the right shoulder button", "the right shoulder button"}},
    {"[opengamesettings]", {"1", "the left shoulder button", "the left shoulder button"}},
};

constexpr FixedRow kTrailingRows[] = {
    {"[helpbutton]", {"press f1", "click the right stick", "click the right stick"}},
    {"[startwithstory]", {"F5", "the X button", "the X button"}},
    {"[webbutton]", {"F4", "Left shoulder button", "Left shoulder button"}},
    {"[openleaderboard]", {"F3", "the X button", "the X button"}},
};

constexpr const char* kPracticeModeNavigation[3] = {
    "page up page down home and end", "right stick up and down, right bumper and right trigger",
    "right stick up and down, column 3 and 4 buttons"};

// Indexed by the number in "[keyN]" directly, without RemapRhythmInput.
constexpr const char* kArcadeKeys[9] = {"the column 1 button", "the column 2 button", "the column 3 button",
                                        "the column 4 button", "the jump button",     "the left stick left",
                                        "the left stick right", "the right stick left", "the right stick right"};

std::string KeyText(const Game& game, int action) { return game.GetKeyBinding(action).ToString(false); }
std::string ButtonSpoken(int button) { return Controller::ButtonNarrationName(button); }

// What a binding-driven placeholder says on `device`.
std::string BindingText(const Game& game, int device, const std::string& placeholder) {
    // With tap to boost on, hyper has a dedicated slot; otherwise it is spoken as the first boost
    // slot's binding.
    const bool tap = RelaxedLoad(game.m_TapToBoostEnabled);
    if (placeholder == "[BOOST]") {
        if (device == 0) return KeyText(game, 9);
        if (device == 1) return ButtonSpoken(game.GetControllerBinding(9));
        return "the boost button";
    }
    if (placeholder == "[HYPER]") {
        if (device == 0)
            return game.m_KeyBindings[tap ? KeySlot::DedicatedHyper0 : KeySlot::Boost0].ToString(false);
        if (device == 1)
            return ButtonSpoken(game.m_ControllerBindings[tap ? ControllerSlot::DedicatedHyper0 : ControllerSlot::Boost0]);
        return "the boost button";
    }
    // "[STEERING]"
    if (device == 0) return KeyText(game, 11) + " and " + KeyText(game, 12);
    // The first name is made a std::string so that + joins text. Any placeholder other than boost
    // and hyper ends up in this steering part, so a new one needs its own branch above.
    if (device == 1)
        return std::string(Controller::ButtonDisplayName(game.GetControllerBinding(11))) + " and " +
               Controller::ButtonDisplayName(game.GetControllerBinding(12));
    return "either stick left or right";
}

}  // namespace

// Mode 5 maps every input to 4, whatever the mask. In other non-zero modes 5..8 fold onto 0..3.
// Bit r of the mask means input r is active; without bit 0, inputs 0 and 2 become 1, and 1 and 3
// become 2. For example, in mode 3 input 8 folds to 3: with mask 0x7 that bit is missing, so the
// result is 1, and with mask 0x6 it is 2. Without a game, 0..9 come back unchanged.
int RemapRhythmInput(int input) {
    const Game* game = Game::Get();
    const int mode = game ? RelaxedLoad(game->m_NumberOfRhythmInputs) : 0;
    const uint32_t mask = game ? game->ActiveColumnMask() : 0xFFFFu;
    if (mode == 5) return 4;
    int r = input;
    if (mode != 0 && input >= 5 && input <= 8) r = input - 5;
    const bool firstColumn = (mask & 1u) != 0;
    if (!firstColumn) {
        if (r == 0 || r == 2) return 1;
        if (r == 1 || r == 3) return 2;
    }
    // The range test comes first because shifting a 32-bit mask by a negative count or by 32 or
    // more is undefined.
    if (r >= 0 && r < 32 && ((mask >> r) & 1u)) return r;
    if (r == 0) return 2;
    if (r == 3) return 1;
    if (r == 4) return firstColumn ? 2 : 1;
    return r;
}

std::string ExpandNarrationPlaceholders(const std::string& text) {
    // Nothing to look up in the common case.
    if (text.find('[') == std::string::npos) return text;
    const Game* game = Game::Get();
    if (!game) return text;
    std::string out = text;

    for (int n = 0; n <= 9; ++n) {
        const std::string placeholder = "[audiocue" + std::to_string(n) + "]";
        if (out.find(placeholder) == std::string::npos) continue;
        const int input = RemapRhythmInput(n);
        // A hand-edited cue outside the table leaves the placeholder alone.
        if (input < 0 || input > 9) continue;
        // Two lookups: the remapped input selects the setting, and the setting selects the name.
        // In mode 5, "[audiocue2]" therefore speaks the cue set for input 4.
        const int cue = RelaxedLoad(game->m_AudioCueSettings[input]);
        if (cue < 0 || cue > 9) continue;
        ReplaceAll(out, placeholder, kAudioCueNames[cue]);
    }

    // Read once, so a switch of device midway cannot mix names of two devices in one sentence. An
    // out-of-range value returns the text with only its cues replaced.
    const int device = game->m_LastInputDevice.load(std::memory_order_relaxed);
    if (device < 0 || device > 2) return out;

    for (const FixedRow& row : kLeadingRows) ReplaceAll(out, row.placeholder, row.byDevice[device]);
    // Searched for first, so the binding's name is built only when the text uses it.
    for (const char* placeholder : {"[BOOST]", "[HYPER]", "[STEERING]"})
        if (out.find(placeholder) != std::string::npos)
            ReplaceAll(out, placeholder, BindingText(*game, device, placeholder));
    for (const FixedRow& row : kTrailingRows) ReplaceAll(out, row.placeholder, row.byDevice[device]);

    for (int n = 0; n <= 9; ++n) {
        const std::string placeholder = "[key" + std::to_string(n) + "]";
        if (out.find(placeholder) == std::string::npos) continue;
        std::string name;
        if (device == 2) {
            // The arcade table names nine inputs; the tenth stays as written.
            if (n > 8) continue;
            name = kArcadeKeys[n];
        } else {
            // The remapped input doubles as the action number of the binding. In mode 5, "[key0]"
            // and "[key7]" both name the binding of action 4.
            const int action = RemapRhythmInput(n);
            name = device == 0 ? "the " + KeyText(*game, action) + " key"
                               : ButtonSpoken(game->GetControllerBinding(action));
        }
        ReplaceAll(out, placeholder, name);
    }

    ReplaceAll(out, "[PracticeModeNavigation]", kPracticeModeNavigation[device]);
    return out;
}
