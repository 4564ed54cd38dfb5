#pragma once
#include "core/InputBindings.h"

// The shortcut of an editor menu row: a key and its modifiers.
inline KeyBinding EditorMenuKey(int key, bool shift = false, bool ctrl = false, bool alt = false) {
    return KeyBinding{key, shift, ctrl, alt};
}
