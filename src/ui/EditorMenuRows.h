#pragma once
#include <memory>

#include "ui/BooleanItem.h"
#include "ui/FloatItem.h"
#include "ui/Menu.h"
#include "ui/MenuCommand.h"

// The editor bar's three standard drop-downs and their rows; the Game owns one
// set for its whole life.
struct EditorMenuRows {
    std::shared_ptr<Menu> m_File;
    std::shared_ptr<Menu> m_View;
    std::shared_ptr<Menu> m_Play;
    MenuCommand m_OpenReadme, m_Save;
    BooleanItem m_Autosave;
    MenuCommand m_OpenTrackFolder, m_Exit;
    MenuCommand m_SongEditor, m_TrackEditor, m_WorldEditor, m_ToggleGameCamera, m_GoToBeat;
    MenuCommand m_PauseResume, m_Restart, m_ToggleAutoplay, m_MetronomeClap, m_NoteClap, m_SliceClap, m_ClapOff;
    MenuCommand m_ReturnCursorOnPause, m_AudioScrubbing;
    FloatItem m_AutoplayAccuracy;
};
