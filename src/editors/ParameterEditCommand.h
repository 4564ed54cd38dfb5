#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editors/Editor.h"
#include "editors/EditorCommand.h"
#include "song/Position.h"

class EditableTimelineBase;

// A snapshot of every timeline's nodes inside the span before an edit (made
// before the caller changes the data) and after it (taken by the first Do).
class ParameterEditCommand : public EditorCommand {
public:
    ParameterEditCommand(Editor* editor, const std::string& name);
    ~ParameterEditCommand() override;
    void Do() override;
    void Undo() override;

    // Nodes held by the snapshots (the history's memory bound).
    size_t HeldNodeCount() const;

    // The nodes of `from` inside [lo, hi] appended to `into`.
    static void CopySpan(EditableTimelineBase& from, EditableTimelineBase& into, float lo, float hi);
    // The span [lo, hi] of `timeline` becomes the nodes of `nodes`.
    static void PutSpan(EditableTimelineBase& timeline, EditableTimelineBase& nodes, float lo, float hi);

protected:
    // Puts the span of every recorded timeline back to `nodes`.
    void Reapply(const std::vector<std::unique_ptr<EditableTimelineBase>>& nodes);

    Editor* m_Editor;
    int64_t m_SongPosition = 0;
    Position m_Cursor, m_Anchor;
    std::vector<std::unique_ptr<EditableTimelineBase>> m_Before;
    std::vector<std::unique_ptr<EditableTimelineBase>> m_After;
    bool m_FirstRun = true;
};
