#pragma once
#include <memory>

#include "editors/worldcommands/WorldEditorCommand.h"
#include "song/Position.h"

class WorldObject;

// "insert new object": a new object of the chosen set piece at the cursor.
class InsertNewObjectCommand : public WorldEditorCommand {
public:
    // Takes the cursor and m_SetPieceIndex as they stand.
    explicit InsertNewObjectCommand(WorldEditor* editor);

    // The first run creates the object; a redo puts that same object back, so
    // later commands that hold it act on the listed one.
    void Do() override;
    // Takes the object out of the list and selects what was selected before.
    void Undo() override;

    Position m_Cursor;
    int m_SetPieceIndex = 0;
    std::shared_ptr<WorldObject> m_Object;
};
