#include "story/DialogScreen.h"

void DialogScreen::LoadPortraits() {}

void LoadItems() {}
