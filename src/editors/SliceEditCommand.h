#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "editors/EditorCommand.h"
#include "song/Position.h"

class Instrument;
class SongEditor;

// An edit of one instrument's slices and keysound flag; the instrument is
// found by name, so a command outliving it does nothing.
class SliceEditCommand : public EditorCommand {
public:
    SliceEditCommand(SongEditor* editor, const Instrument& instrument, const std::string& name);
    void RecordAfter();
    void Do() override;
    void Undo() override;

    std::vector<Position> m_SlicesBefore, m_SlicesAfter;
    bool m_KeySoundBefore = false, m_KeySoundAfter = false;
    std::string m_InstrumentName;
    int m_Column = 0;
    Position m_Cursor, m_Anchor;
    int64_t m_SongPosition = 0;
    SongEditor* m_Editor = nullptr;
};
