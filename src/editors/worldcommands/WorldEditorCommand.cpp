/*
 * Names the command and captures the editor's selection at construction.
 */
#include "editors/worldcommands/WorldEditorCommand.h"

WorldEditorCommand::WorldEditorCommand(WorldEditor* editor, const std::string& name)
    : m_Editor(editor), m_Snapshot(editor) {
    m_Name = name;
}
