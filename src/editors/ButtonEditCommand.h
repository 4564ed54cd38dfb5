#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "editors/EditorCommand.h"
#include "song/Button.h"
#include "song/Position.h"

class SongEditor;

// An edit of the note pattern: the buttons of a beat range before and after.
class ButtonEditCommand : public EditorCommand {
public:
    // Captures the editor state and snapshots the cursor-to-anchor range.
    ButtonEditCommand(SongEditor* editor, const std::string& name);
    // Sets the range (b defaults to a) and snapshots the buttons inside it.
    void RecordBefore(const Position& a);
    void RecordBefore(const Position& a, const Position& b);
    void RecordAfter();
    // Erases the pattern's buttons inside the range.
    void RemoveRange();
    void Do() override;
    void Undo() override;

    Position m_RangeStart, m_RangeEnd;
    std::vector<Button> m_Before, m_After;
    int m_Column = 0;
    Position m_Cursor, m_Anchor;
    int64_t m_SongPosition = 0;
    SongEditor* m_Editor = nullptr;
    bool m_AutogenBefore = false, m_AutogenAfter = false;

private:
    void Snapshot(std::vector<Button>& into) const;
    void Apply(const std::vector<Button>& buttons, bool autogen, const char* trace);
};
