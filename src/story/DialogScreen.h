#pragma once

// The story dialog screen. Only its portrait cache's loader exists yet: the
// first action of the start-up asset step.
class DialogScreen {
public:
    // Loads every speaker portrait into the portrait cache (the story issue's).
    static void LoadPortraits();
};

// Reads the item catalogue of every content folder (the loadout issue's).
void LoadItems();
