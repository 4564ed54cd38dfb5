#pragma once
#include <memory>
#include <vector>

#include "editors/ParameterEditCommand.h"
#include "editors/worldcommands/WorldSelectionSnapshot.h"

class EditableTimelineBase;
class WorldEditor;

// The keyframe edits of the selected objects: a parameter edit over the
// selected object's columns that also keeps the position and orientation keys
// of every other selected object in the span, so undo and redo restore them all.
class WorldEditorParameterEditCommand : public ParameterEditCommand {
public:
    // Before the keys change: the columns' span and each live selected
    // object's position and orientation keys in it.
    WorldEditorParameterEditCommand(WorldEditor* editor, const std::string& name);
    ~WorldEditorParameterEditCommand() override;

    void Do() override;
    void Undo() override;

    void RestoreSelection() const { m_Snapshot.Restore(); }

    WorldEditor* m_WorldEditor;
    WorldSelectionSnapshot m_Snapshot;

private:
    // One position or orientation timeline of a selected object.
    struct ObjectKeys {
        std::shared_ptr<WorldObject> object;
        EditableTimelineBase* timeline = nullptr;
        std::unique_ptr<EditableTimelineBase> before;
        std::unique_ptr<EditableTimelineBase> after;
    };
    void PutObjectKeys(bool after);

    std::vector<ObjectKeys> m_ObjectKeys;
    bool m_ObjectKeysRecorded = false;
};
