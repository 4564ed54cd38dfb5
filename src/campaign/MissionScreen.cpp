#include "campaign/MissionScreen.h"

MissionScreen::MissionScreen(bool afterRace) : m_AfterRace(afterRace) {}
