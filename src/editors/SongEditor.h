#pragma once
#include <cstdint>

#include "editors/Editor.h"

// Edits notes, instruments, slices, tempo and camera parameters.
class SongEditor : public Editor {
public:
    // The channel whose notes the editor shows and edits.
    int32_t m_SelectedChannel = 0;
};
