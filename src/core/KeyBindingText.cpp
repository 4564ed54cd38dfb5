// The text of a key binding, as narration placeholders name keys. Weak: the
// key-binding rows of the menus bring the full definition, which takes its place.
#include "core/InputBindings.h"

namespace {

std::string KeyName(int key) {
    // The letter, digit, numpad and function keys are unbroken runs of codes, so the name is
    // worked out from the distance to the run's start: 27 gives "1", 84 gives "Numpad 9" and 96
    // gives "F12". Reordering the codes would break this arithmetic and the table below alike.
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
        // Codes without a name, such as 40, give an empty text, so a binding with ctrl set ends at
        // its separator: "Ctrl+".
        default: return "";
    }
}

}  // namespace

// Modifiers come in a fixed order whatever the key: shift, ctrl and key 0 give "Shift+Ctrl+A", or
// "Shift Ctrl A" when spoken. Only the separators differ; the key's name is the same in both
// forms.
__attribute__((weak)) std::string KeyBinding::ToString(bool spoken) const {
    std::string text;
    if (shift) text += spoken ? "Shift " : "Shift+";
    if (ctrl) text += spoken ? "Ctrl " : "Ctrl+";
    if (alt) text += spoken ? "Alt " : "Alt+";
    return text + KeyName(key);
}
