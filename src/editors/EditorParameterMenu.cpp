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
#include "editors/EditorMenuKey.h"

namespace {

}  // namespace

// Builds the drop-down of parameter-editing actions and ties each row to a key and an editor
// method. The menu is made and handed to the menu bar first, then the local helper adds the rows
// in display order. A chosen row goes through the helper's wrapper, which closes the menus and
// checks the editor mode before it calls the action. The commands are owned by
// m_ParameterCommands, which is appended to and not cleared here, so this is for one call per
// editor.
void Editor::BuildParameterMenu() {
    m_ParameterMenu = MakeMenu(0.018f, 2);
    Game* game = Game::Get();
    if (game && game->m_EditorMenuBar)
        game->m_EditorMenuBar->AddMenu(m_ParameterMenu, "Track Parameters", EditorMenuKey(sf::Keyboard::T, false, false, true));
    RelaxedStore(m_ParameterMenu->m_EntryAvailable, false);

    using K = sf::Keyboard;
    // Rows that act only in the parameter editor, after the drop-downs close.
    auto add = [this](const std::string& label, const KeyBinding& key, std::function<void()> action,
                      bool anyMode = false) {
        auto command = std::make_unique<MenuCommand>();
        // The action is captured by value because the helper's parameter is gone once the row has
        // been added. The mode is read when the row fires, not when the menu is built, so a row
        // outside its mode still closes the menus but does nothing more.
        command->InitAndAdd(m_ParameterMenu.get(), label, "", key, [this, action, anyMode] {
            CloseMenus();
            if (anyMode || m_EditorMode.load() == 1) action();
        });
        m_ParameterCommands.push_back(std::move(command));
    };
    // The one row with anyMode set: it has to work outside mode 1, or the parameter editor could
    // not be entered from here.
    add("Toggle Parameter Editor", EditorMenuKey(K::Tab), [this] { ToggleParameterEditor(); }, true);
    add("Insert/Edit Control Point", EditorMenuKey(K::Return), [this] { EditControlPoint(); });
    // A new delete command is made at each use, inside the action, and its ownership passes to
    // ExecuteCommand.
    add("Delete Parameters", EditorMenuKey(K::Delete),
        [this] { ExecuteCommand(std::make_unique<TimelineDeleteCommand>(this, "delete parameter edits")); });
    // The kind codes do not follow the row order: 1 existing, 2 next existing, 0 default, 3
    // alternate default, 4 eyedropped.
    add("Insert Existing Value", EditorMenuKey(K::E), [this] { InsertValueOfKind(1); });
    add("Insert Next Existing Value", EditorMenuKey(K::E, true), [this] { InsertValueOfKind(2); });
    add("Insert Default Value", EditorMenuKey(K::D), [this] { InsertValueOfKind(0); });
    add("Insert Alternate Default Value", EditorMenuKey(K::D, true), [this] { InsertValueOfKind(3); });
    add("Eyedrop Parameter Value", EditorMenuKey(K::C), [this] { EyedropValue(); });
    add("Insert Eyedropped Parameter Value", EditorMenuKey(K::V), [this] { InsertValueOfKind(4); });
    add("Interpolate Parameter Values", EditorMenuKey(K::I, false, true), [this] { InterpolateSelection(); });
    add("Increase Parameter Value", EditorMenuKey(K::Right, false, true),
        [this] { AdjustSelectedValues(0, "increase parameter value", 1.0f); });
    add("Decrease Parameter Value", EditorMenuKey(K::Left, false, true),
        [this] { AdjustSelectedValues(1, "decrease parameter value", 1.0f); });
    // The fine rows pass the same operation codes as the plain ones, 0 up and 1 down, with 0.5 in
    // place of 1.0.
    add("Fine Increase Parameter Value", EditorMenuKey(K::Right, true, true),
        [this] { AdjustSelectedValues(0, "fine increase parameter value", 0.5f); });
    add("Fine Decrease Parameter Value", EditorMenuKey(K::Left, true, true),
        [this] { AdjustSelectedValues(1, "fine decrease parameter value", 0.5f); });
    add("Negate Parameter Value", EditorMenuKey(K::F), [this] { AdjustSelectedValues(2, "negate parameter value", 1.0f); });
    add("Multiply Parameter Value", EditorMenuKey(K::M), [this] { PromptForAmount(3); });
    add("Add To Parameter Value", EditorMenuKey(K::A), [this] { PromptForAmount(4); });
    // Indexed by the same kind as g_InterpolationTypeNames, so both tables must keep the same
    // order.
    const KeyBinding setKeys[6] = {EditorMenuKey(K::Backspace, true), EditorMenuKey(K::L, true),
                                   EditorMenuKey(K::C, true),         EditorMenuKey(K::N, true),
                                   EditorMenuKey(K::I, true),         EditorMenuKey(K::O, true)};
    for (int kind = 0; kind < 6; ++kind)
        add(std::string("Set Interpolation Type: ") + g_InterpolationTypeNames[kind], setKeys[kind],
            [this, kind] { SetInterpolationType(InterpolationSet::Set, kind); });
    // back() is the row added last, the one for kind 5, so this line must stay directly after the
    // loop.
    m_ParameterCommands.back()->m_GapAfter = true;
    add("Toggle Interpolation Type", EditorMenuKey(K::T), [this] { SetInterpolationType(InterpolationSet::Next, 0); });
    add("Toggle Interpolation Type Reverse", EditorMenuKey(K::T, false, true),
        [this] { SetInterpolationType(InterpolationSet::Previous, 0); });
}
