#pragma once
#include <memory>
#include <vector>

class WorldEditor;
class WorldObject;

// The world editor's selection when a command was built: the commands put it
// back before they act, so undo and redo show the objects they change. Shared
// pointers keep deleted objects alive while the command is in the history.
class WorldSelectionSnapshot {
public:
    // Takes the live selected object and every selection entry (an expired
    // one stays as an empty pointer).
    explicit WorldSelectionSnapshot(WorldEditor* editor);

    // The editor's selection becomes the snapshot again, then the parameter
    // columns follow it.
    void Restore() const;
    // The snapshot's objects that are set, in selection order.
    std::vector<std::shared_ptr<WorldObject>> LiveObjects() const;

    WorldEditor* m_Editor;
    std::shared_ptr<WorldObject> m_SelectedObject;
    std::vector<std::shared_ptr<WorldObject>> m_Selection;
};
