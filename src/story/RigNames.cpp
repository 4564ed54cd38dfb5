/*
 * Holds the fixed texts of the rigs and finds a rig index from its short name. The three maps
 * share one key set, 0 to 6 and 65535, so an index found through the short names also has a
 * display name and a description. They are built during static initialisation, so the initialiser
 * of a global in another source file cannot count on them being filled.
 */
#include "story/RigNames.h"

#include <string_view>

// GetRigIndexByName searches this table by value, so two rows with one short name would make the
// higher index unreachable.
const std::map<int32_t, std::string> g_RigShortNames = {
    {0, "Ruzezi"}, {1, "Reridoda"}, {2, "Vedevur"}, {3, "Ridodedez"},
    {4, "Bot"},    {5, "Rivorare"}, {6, "Brivo"},   {65535, "None"},
};

// A new key needs a row in all three tables; RigTableText in the selection row turns a gap into an
// empty string.
const std::map<int32_t, std::string> g_RigDisplayNames = {
    {0, "Ruzezi's Rig"},    {1, "Reridoda's Rig"}, {2, "Vedevur's Rig"}, {3, "Ridodedez's Rig"},
    {4, "Bot"},             {5, "Rivorare Rig"},   {6, "Brivo's Rig"},   {65535, "None"},
};

// Spoken whenever the player changes the rig skin, so each is one plain
// paragraph that a voice can read.
const std::map<int32_t, std::string> g_RigDescriptions = {
    {0,
     "Ruzezi's Rig is an orange hover rig with a very wide, flat body that flares out at the front and grows "
     "narrower and taller towards the rear. Two rear wings sit over a pair of thrusters. Two sets of headlights "
     "are set into the wavy lines of the body. The pilot rides in a silver pod, and grey racing stripes run along "
     "the body and are echoed on the wings."},
    {1,
     "Reridoda's Rig has a slim lavender body that floats inside a large pink halo, with a teal pilot's pod on "
     "top. Small pink and teal wing accents stick out from the body, some of them at the front like whiskers. "
     "Large pink rear wings end in teal tips, with two cylindrical thrusters tucked underneath. Four small teal "
     "wings are spaced around the halo."},
    {2,
     "Vedevur's Rig is a larger version of the Rivorare rig, painted red and dark grey. At the rear, two "
     "wheel-shaped structures stand between two thrusters. It carries two stacked sets of wings, and the upper "
     "set is angled up and out, giving the rig a broad, aggressive outline."},
    {3,
     "Ridodedez's Rig is built around a large cylindrical body in neon green with a blunt, flat nose. The pilot "
     "sits in a yellow pod. Four long sectioned pipes reach out of the back. On each side hangs a pod studded "
     "with many small thrusters, mounted above the main thrusters."},
    {4,
     "Bot is a plain grey rig with a boxy body and no decoration at all, built for work rather than show. Two "
     "stubby wings sit in front of its two thrusters. A tall antenna rises from the top of the box, and a lit "
     "ball glows at its tip, so the rig is easy to spot in a crowd."},
    {5,
     "Rivorare Rig has a narrow purple body that ends in a wasp-like rear, with a red pilot's pod. "
     "Wheel-shaped structures in deep red with pink and blue accents sit at the nose and under the tail. Small "
     "red wings, shaped like an insect's, flutter over its red and blue thrusters."},
    {6,
     "Brivo's Rig has a fuchsia body that is thin at the front and very wide at the rear. Two grey chevron "
     "wings with upturned tips frame it, a small one at the nose and a larger one behind the pink pilot's pod. "
     "Four sets of light pink thrusters glow across the wide back of the rig."},
    {65535, "None"},
};

int GetRigIndexByName(const char* name, size_t length) {
    // A null name becomes an empty view whatever the length says, and no short name is empty, so
    // it ends in -1. The length bounds the view, so the characters need no terminating zero.
    const std::string_view wanted(name ? name : "", name ? length : 0);
    // The map runs in ascending index order: "Vedevur" is met third and gives 2, while "vedevur"
    // passes every row.
    for (const auto& [index, shortName] : g_RigShortNames)
        if (shortName == wanted) return index;
    return -1;
}
