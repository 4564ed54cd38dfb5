// Control placeholders in texts shown to the player ("[BOOST]", "[key3]", ...)
// become the names of the bindings of the input device last used.
#include <optional>
#include <string_view>

#include "core/Controller.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/InputBindings.h"
#include "story/DialogBase.h"

namespace {

constexpr int kUnsetButton = 23;

struct PlaceholderContext {
    const Game& game;
    int level;
    int device;
};

std::string KeyName(const Game& game, int slot) { return game.m_KeyBindings[slot].ToString(false); }

std::string ButtonName(const Game& game, int slot) {
    return Controller::ButtonDisplayName(game.m_ControllerBindings[slot]);
}

// The name of an action's primary binding on the device; none on an
// arcade-style controller (the placeholder stays).
std::optional<std::string> BindingName(const PlaceholderContext& c, int keySlot, int buttonSlot) {
    if (c.device == 0) return KeyName(c.game, keySlot);
    if (c.device == 1) return ButtonName(c.game, buttonSlot);
    return std::nullopt;
}

// The primary binding, or the alternate when the primary is unset.
std::optional<std::string> SteeringSide(const PlaceholderContext& c, int key0, int key1, int button0, int button1) {
    if (c.device == 0) return KeyName(c.game, c.game.m_KeyBindings[key0].key == -1 ? key1 : key0);
    if (c.device == 1) return ButtonName(c.game, c.game.m_ControllerBindings[button0] > kUnsetButton ? button1 : button0);
    return std::nullopt;
}

// The replacement of the placeholder at the start of `rest`, and its length.
std::optional<std::string> Replace(const PlaceholderContext& c, std::string_view rest, size_t& length) {
    const auto starts = [&](std::string_view p) {
        if (rest.substr(0, p.size()) != p) return false;
        length = p.size();
        return true;
    };
    const bool fewInputs = c.level == 2 || c.level == 4;
    if (starts("[jumps]")) return std::string(fewInputs ? "notes" : "jumps");
    if (rest.size() >= 6 && rest.substr(0, 4) == "[key" && rest[4] >= '0' && rest[4] <= '8' && rest[5] == ']') {
        length = 6;
        int n = rest[4] - '0';
        if (n == 4 && fewInputs) n = 2;
        return BindingName(c, KeySlot::Button0 + n, ControllerSlot::Button0 + n);
    }
    if (starts("[MOVELEFT]")) return BindingName(c, KeySlot::MoveLeft0, ControllerSlot::MoveLeft0);
    if (starts("[MOVERIGHT]")) return BindingName(c, KeySlot::MoveRight0, ControllerSlot::MoveRight0);
    if (starts("[BOOST]")) return BindingName(c, KeySlot::Boost0, ControllerSlot::Boost0);
    if (starts("[HYPER]")) {
        if (c.game.m_TapToBoostEnabled) return BindingName(c, KeySlot::DedicatedHyper0, ControllerSlot::DedicatedHyper0);
        return BindingName(c, KeySlot::Boost0, ControllerSlot::Boost0);
    }
    if (starts("[SHOP]")) {
        if (c.device == 0) return std::string("SPACE");
        if (c.device == 1) return std::string("Y");
        return std::nullopt;
    }
    if (starts("[STEERING]")) {
        const auto left = SteeringSide(c, KeySlot::MoveLeft0, KeySlot::MoveLeft1, ControllerSlot::MoveLeft0,
                                       ControllerSlot::MoveLeft1);
        const auto right = SteeringSide(c, KeySlot::MoveRight0, KeySlot::MoveRight1, ControllerSlot::MoveRight0,
                                        ControllerSlot::MoveRight1);
        if (!left || !right) return std::nullopt;
        return *left + " and " + *right;
    }
    if (starts("[blue]")) return LaneColorName(6);
    if (starts("[orange]")) return LaneColorName(5);
    return std::nullopt;
}

}  // namespace

std::string ExpandControlPlaceholders(const std::string& text) {
    const Game* game = Game::Get();
    if (!game || text.find('[') == std::string::npos) return text;
    const PlaceholderContext context{*game, game->m_NumberOfRhythmInputs,
                                     game->m_LastInputDevice.load(std::memory_order_relaxed)};
    // One pass from left to right: what was put in is never looked at again.
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '[') {
            size_t length = 0;
            if (auto name = Replace(context, std::string_view(text).substr(i), length)) {
                out += *name;
                i += length;
                continue;
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}
