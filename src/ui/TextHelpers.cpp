#include "ui/TextHelpers.h"

namespace {

// Two characters per key code 0..100: without Shift, then with it; 0 types nothing.
constexpr char kKeyChars[202] = {
    // A .. Z
    'a', 'A', 'b', 'B', 'c', 'C', 'd', 'D', 'e', 'E', 'f', 'F', 'g', 'G', 'h', 'H', 'i', 'I', 'j', 'J', 'k', 'K',
    'l', 'L', 'm', 'M', 'n', 'N', 'o', 'O', 'p', 'P', 'q', 'Q', 'r', 'R', 's', 'S', 't', 'T', 'u', 'U', 'v', 'V',
    'w', 'W', 'x', 'X', 'y', 'Y', 'z', 'Z',
    // Num0 .. Num9
    '0', ')', '1', '!', '2', '@', '3', '#', '4', '$', '5', '%', '6', '^', '7', '&', '8', '*', '9', '(',
    // Escape, the eight modifiers, Menu (36 .. 45)
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // LBracket, RBracket, Semicolon, Comma, Period, Quote, Slash, Backslash, Tilde, Equal, Hyphen, Space
    '[', '{', ']', '}', ';', ':', ',', '<', '.', '>', '\'', '"', '/', '?', '\\', '|', '`', '~', '=', '+', '-', '_',
    ' ', ' ',
    // Enter, Backspace, Tab, PageUp, PageDown, End, Home, Insert, Delete (58 .. 66)
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // Add, Subtract, Multiply, Divide
    '+', '=', '-', '-', '*', '*', '/', '/',
    // Left, Right, Up, Down
    0, 0, 0, 0, 0, 0, 0, 0,
    // Numpad0 .. Numpad9
    '0', ')', '1', '!', '2', '@', '3', '#', '4', '$', '5', '%', '6', '^', '7', '&', '8', '*', '9', '(',
    // F1 .. F15, Pause (85 .. 100)
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

std::optional<char> KeyToChar(int keyCode, bool shift) {
    if (keyCode < 0 || keyCode > 100) return std::nullopt;
    const char c = kKeyChars[keyCode * 2 + (shift ? 1 : 0)];
    if (c == 0) return std::nullopt;
    return c;
}

void SplitString(const std::string& text, char separator, std::vector<std::string>& out) {
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            out.push_back(text.substr(start));
            return;
        }
        out.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}
