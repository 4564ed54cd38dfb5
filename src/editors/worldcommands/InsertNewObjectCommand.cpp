/*
 * Creates an object on the first Do and keeps it in m_Object, so that Undo and redo only take that
 * one object out of the world list and put it back.
 */
#include "editors/worldcommands/InsertNewObjectCommand.h"

#include <algorithm>
#include <mutex>

#include "core/Game.h"
#include "editors/Manipulator.h"
#include "editors/WorldEditor.h"
#include "world/WorldObject.h"

InsertNewObjectCommand::InsertNewObjectCommand(WorldEditor* editor)
    : WorldEditorCommand(editor, "insert new object"), m_Cursor(g_EditorCursor), m_SetPieceIndex(editor->m_SetPieceIndex) {}

void InsertNewObjectCommand::Do() {
    if (!m_Object) {
        // If this yields no object, m_Object stays empty and the next Do tries again with the same
        // cursor and set piece.
        m_Object = m_Editor->InsertObject(m_Cursor, m_SetPieceIndex);
        return;
    }
    if (Game* game = Game::Get()) {
        std::lock_guard<std::recursive_mutex> lock(game->m_WorldObjectsMutex);
        game->m_WorldObjects.push_back(m_Object);
    }
    m_Editor->SelectOnly(m_Object);
    m_Editor->m_RefreshMaterialMenu = true;
}

void InsertNewObjectCommand::Undo() {
    if (Game* game = Game::Get()) {
        std::lock_guard<std::recursive_mutex> lock(game->m_WorldObjectsMutex);
        std::erase(game->m_WorldObjects, m_Object);
    }
    RestoreSelection();
}
