#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editors/Editor.h"
#include "editors/EditorCommand.h"
#include "song/Position.h"

class EditableTimelineBase;

// Removes the nodes of the selected columns inside the span (the columns
// selected when it runs), and puts them back.
class TimelineDeleteCommand : public EditorCommand {
public:
    TimelineDeleteCommand(Editor* editor, const std::string& name);
    ~TimelineDeleteCommand() override;
    void Do() override;
    void Undo() override;

private:
    Editor* m_Editor;
    int64_t m_SongPosition = 0;
    Position m_Cursor, m_Anchor;
    std::vector<std::unique_ptr<EditableTimelineBase>> m_Removed;
    TimelineEditBits m_Bits;
};
