#pragma once
#include <optional>
#include <string>
#include <vector>

// The character a key types on a US keyboard, whatever the X layout: key codes
// 0..100 of sf::Keyboard, without or with Shift. None for keys that type nothing
// and for codes outside the table.
std::optional<char> KeyToChar(int keyCode, bool shift);

// Appends every piece of `text` between separators to `out`, empty pieces
// included; an empty text gives one empty piece.
void SplitString(const std::string& text, char separator, std::vector<std::string>& out);
