// The "Track Parameters" drop-down of the editor base.
#include <SFML/Window/Keyboard.hpp>

#include <functional>

#include "core/Game.h"
#include "core/InputBindings.h"
#include "core/RelaxedAccess.h"
#include "editors/Editor.h"
#include "editors/TimelineDeleteCommand.h"
#include "song/TimelineNode.h"
#include "ui/Menu.h"
#include "ui/MenuBar.h"
#include "ui/MenuCommand.h"

namespace {

KeyBinding ParameterKey(sf::Keyboard::Key key, bool shift = false, bool ctrl = false, bool alt = false) {
    KeyBinding binding;
    binding.key = key;
    binding.shift = shift;
    binding.ctrl = ctrl;
    binding.alt = alt;
    return binding;
}

}  // namespace

void Editor::BuildParameterMenu() {
    m_ParameterMenu = MakeMenu(0.018f, 2);
    Game* game = Game::Get();
    if (game && game->m_EditorMenuBar)
        game->m_EditorMenuBar->AddMenu(m_ParameterMenu, "Track Parameters", ParameterKey(sf::Keyboard::T, false, false, true));
    RelaxedStore(m_ParameterMenu->m_EntryAvailable, false);

    using K = sf::Keyboard;
    // Rows that act only in the parameter editor, after the drop-downs close.
    auto add = [this](const std::string& label, const KeyBinding& key, std::function<void()> action,
                      bool anyMode = false) {
        auto command = std::make_unique<MenuCommand>();
        command->InitAndAdd(m_ParameterMenu.get(), label, "", key, [this, action, anyMode] {
            CloseMenus();
            if (anyMode || m_EditorMode.load() == 1) action();
        });
        m_ParameterCommands.push_back(std::move(command));
    };
    add("Toggle Parameter Editor", ParameterKey(K::Tab), [this] { ToggleParameterEditor(); }, true);
    add("Insert/Edit Control Point", ParameterKey(K::Return), [this] { EditControlPoint(); });
    add("Delete Parameters", ParameterKey(K::Delete),
        [this] { ExecuteCommand(std::make_unique<TimelineDeleteCommand>(this, "delete parameter edits")); });
    add("Insert Existing Value", ParameterKey(K::E), [this] { InsertValueOfKind(1); });
    add("Insert Next Existing Value", ParameterKey(K::E, true), [this] { InsertValueOfKind(2); });
    add("Insert Default Value", ParameterKey(K::D), [this] { InsertValueOfKind(0); });
    add("Insert Alternate Default Value", ParameterKey(K::D, true), [this] { InsertValueOfKind(3); });
    add("Eyedrop Parameter Value", ParameterKey(K::C), [this] { EyedropValue(); });
    add("Insert Eyedropped Parameter Value", ParameterKey(K::V), [this] { InsertValueOfKind(4); });
    add("Interpolate Parameter Values", ParameterKey(K::I, false, true), [this] { InterpolateSelection(); });
    add("Increase Parameter Value", ParameterKey(K::Right, false, true),
        [this] { AdjustSelectedValues(0, "increase parameter value", 1.0f); });
    add("Decrease Parameter Value", ParameterKey(K::Left, false, true),
        [this] { AdjustSelectedValues(1, "decrease parameter value", 1.0f); });
    add("Fine Increase Parameter Value", ParameterKey(K::Right, true, true),
        [this] { AdjustSelectedValues(0, "fine increase parameter value", 0.5f); });
    add("Fine Decrease Parameter Value", ParameterKey(K::Left, true, true),
        [this] { AdjustSelectedValues(1, "fine decrease parameter value", 0.5f); });
    add("Negate Parameter Value", ParameterKey(K::F), [this] { AdjustSelectedValues(2, "negate parameter value", 1.0f); });
    add("Multiply Parameter Value", ParameterKey(K::M), [this] { PromptForAmount(3); });
    add("Add To Parameter Value", ParameterKey(K::A), [this] { PromptForAmount(4); });
    const KeyBinding setKeys[6] = {ParameterKey(K::Backspace, true), ParameterKey(K::L, true),
                                   ParameterKey(K::C, true),         ParameterKey(K::N, true),
                                   ParameterKey(K::I, true),         ParameterKey(K::O, true)};
    for (int kind = 0; kind < 6; ++kind)
        add(std::string("Set Interpolation Type: ") + g_InterpolationTypeNames[kind], setKeys[kind],
            [this, kind] { SetInterpolationType(InterpolationSet::Set, kind); });
    m_ParameterCommands.back()->m_GapAfter = true;
    add("Toggle Interpolation Type", ParameterKey(K::T), [this] { SetInterpolationType(InterpolationSet::Next, 0); });
    add("Toggle Interpolation Type Reverse", ParameterKey(K::T, false, true),
        [this] { SetInterpolationType(InterpolationSet::Previous, 0); });
}
