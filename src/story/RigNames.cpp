#include "story/RigNames.h"

const std::map<int32_t, std::string> g_RigShortNames = {
    {0, "Ruzezi"}, {1, "Reridoda"}, {2, "Vedevur"}, {3, "Ridodedez"},
    {4, "Bot"},    {5, "Rivorare"}, {6, "Brivo"},   {65535, "None"},
};
