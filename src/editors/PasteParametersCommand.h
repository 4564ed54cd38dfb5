#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <vector>

#include "editors/Editor.h"
#include "editors/EditorCommand.h"
#include "song/Position.h"

class EditableTimelineBase;

// Pastes parameter clipboard nodes at the cursor; undo puts back whole copies
// of the timelines made when it was built.
class PasteParametersCommand : public EditorCommand {
public:
    PasteParametersCommand(Editor* editor, const nlohmann::json& data);
    ~PasteParametersCommand() override;
    void Do() override;
    void Undo() override;

    size_t HeldNodeCount() const;

private:
    // The clipboard elements that can paste, read once: a hundred pastes of a
    // thousand nodes in the history stay small.
    struct Element {
        int index = 0;
        int kind = 1;
        double offset = 0.0;
        nlohmann::json value;
    };

    TimelineEditBits m_Bits;
    Editor* m_Editor;
    int64_t m_SongPosition = 0;
    Position m_Cursor, m_Anchor;
    std::vector<Element> m_Data;
    std::vector<std::unique_ptr<EditableTimelineBase>> m_FullCopies;
};
