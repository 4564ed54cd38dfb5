#include "library/SongData.h"

SongData::SongData() {
    m_BPMChanges.m_Timeline.SetValue(Position(0.0f), 128.0f, 0);
    m_GameSpeedChanges.m_Timeline.SetValue(Position(0.0f), 1.0f, 0);
    m_Stretch.m_Timeline.SetValue(Position(0.0f), 1.0f, 0);
}
