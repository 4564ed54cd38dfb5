/*
 * Defines the one shared instance that the header declares as extern.
 */
#include "campaign/MissionScreenTexts.h"

MissionScreenTexts g_MissionScreenTexts;
