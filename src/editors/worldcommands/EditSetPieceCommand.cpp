/*
 * Switches the selected object's track properties between two records. The constructor reads the
 * before record, the caller then changes the object and calls RecordAfter, and from there Do and
 * Undo write one record or the other. A Do without RecordAfter would write the defaults of
 * Properties.
 */
#include "editors/worldcommands/EditSetPieceCommand.h"

#include <mutex>

#include "core/Game.h"
#include "editors/WorldEditor.h"
#include "world/WorldObject.h"

EditSetPieceCommand::Properties EditSetPieceCommand::Properties::Of(const WorldObject& object) {
    // The values fill the struct by position, so their order must match the field declarations;
    // two swapped bools would still compile.
    return {object.onTrack,      object.useTransformWhileOnTrack, object.trackPosition, object.repeat,
            object.repeatBeatInterval, object.flipped,            object.flippedVertically, object.centered,
            object.mirrored,     object.mirroredVertically};
}

void EditSetPieceCommand::Properties::WriteTo(WorldObject& object) const {
    object.onTrack = onTrack;
    object.useTransformWhileOnTrack = useTransformWhileOnTrack;
    object.trackPosition = trackPosition;
    object.repeat = repeat;
    object.repeatBeatInterval = repeatBeatInterval;
    object.flipped = flipped;
    object.flippedVertically = flippedVertically;
    object.centered = centered;
    object.mirrored = mirrored;
    object.mirroredVertically = mirroredVertically;
}

EditSetPieceCommand::EditSetPieceCommand(WorldEditor* editor, const std::string& name)
    : WorldEditorCommand(editor, name) {
    if (m_Snapshot.m_SelectedObject) m_Before = Properties::Of(*m_Snapshot.m_SelectedObject);
}

void EditSetPieceCommand::RecordAfter() {
    if (m_Snapshot.m_SelectedObject) m_After = Properties::Of(*m_Snapshot.m_SelectedObject);
}

void EditSetPieceCommand::Do() {
    // Write acts on whatever the editor has selected, so the selection has to be back first.
    RestoreSelection();
    Write(m_After);
}

void EditSetPieceCommand::Undo() {
    RestoreSelection();
    Write(m_Before);
}

void EditSetPieceCommand::Write(const Properties& record) {
    const std::shared_ptr<WorldObject> object = m_Editor->GetSelectedObject();
    if (!object) return;
    {
        std::unique_lock<std::recursive_mutex> lock = LockWorldObjects();
        record.WriteTo(*object);
    }
    // Runs after the lock's scope, when the object holds the whole record.
    object->RefreshTrackPlacements();
}
