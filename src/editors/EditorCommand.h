#pragma once
#include <string>

// An undoable edit. Each editor's history owns its commands and deletes them
// through this base.
class EditorCommand {
public:
    virtual ~EditorCommand() = default;
    virtual void Do() = 0;
    virtual void Undo() = 0;

    // Shown and spoken by undo and redo.
    std::string m_Name;
};
