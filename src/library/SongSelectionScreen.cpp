#include "library/SongSelectionScreen.h"

SongSelectionScreen::SongSelectionScreen(bool afterRace) : m_AfterRace(afterRace) {}
