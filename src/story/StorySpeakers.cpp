/*
 * Answers what a story line's speaker or model key stands for. The name and bus lookups go through
 * FindStorySpeaker, which scans one constant table, and fall back to an empty name or bus 0 when
 * no row matches. StoryItemModels is separate: it turns a model key into pointers to models the
 * Game holds, plus a camera distance.
 */
#include "story/StorySpeakers.h"

#include "core/Game.h"
#include "graphics/Model.h"
#include "ui/RigPart.h"

namespace {

// Red sits in the lowest byte and alpha is full: Rgba(235, 102, 169) is 0xFFA966EB.
constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16) | (0xFFu << 24); }
constexpr uint32_t kWhite = 0xFFFFFFFFu;

}  // namespace

const std::vector<StorySpeaker>& StorySpeakers() {
    // Built on the first call and constant from then on, so row pointers handed out by
    // FindStorySpeaker stay valid until static destruction at exit.
    static const std::vector<StorySpeaker> table = {
        {"ruzezi", "Ruzezi Vantor", "Ruzezi", "Images\\ruzeziportrait.jpg", 0, kWhite, false},
        {"ruzeziblank", "Ruzezi Vantor", "Ruzezi", nullptr, 0, kWhite, false},
        {"brivo", "Brivo", nullptr, "Images\\BrivoPortrait.png", 2, Rgba(235, 102, 169), true},
        {"brivosmug", "Brivo", nullptr, "Images\\BrivoPortraitSmug.png", 2, Rgba(235, 102, 169), true},
        {"brivosad", "Brivo", nullptr, "Images\\BrivoPortraitSad.png", 2, Rgba(235, 102, 169), true},
        {"reridoda", "Reridoda", nullptr, "Images\\reridodaportrait.jpg", 0, Rgba(210, 135, 202), false},
        {"drevik", "Drevik", nullptr, "Images\\drevikportrait.jpg", 3, Rgba(198, 242, 76), false},
        {"illuvi", "Illuvi", nullptr, "Images\\illuviportrait.jpg", 4, Rgba(238, 63, 166), false},
        {"illuvihappy", "Illuvi", nullptr, "Images\\illuviportraithappy.jpg", 4, Rgba(238, 63, 166), false},
        {"vedevur", "Vedevur", nullptr, "Images\\vedevurportrait.jpg", 0, Rgba(233, 144, 147), false},
        {"ridodedez", "Ridodedez", nullptr, "Images\\ridodedezportrait.jpg", 0, Rgba(84, 193, 165), false},
        {"pashvel", "Pashvel", nullptr, "Images\\pashvelportrait.jpg", 0, Rgba(255, 117, 38), false},
        {"oressa", "Oressa", nullptr, "Images\\oressaportrait.jpg", 0, Rgba(255, 99, 66), false},
        {"oressahospital", "", nullptr, "Images\\oressahospital.jpg", 0, kWhite, false},
        {"quilla", "Quilla", nullptr, "Images\\quillaportrait.jpg", 0, Rgba(218, 171, 163), false},
        {"everyone's friend", "Everyone's Friend", nullptr, "Images\\zuzeredorirlogo.jpg", 0, Rgba(59, 225, 169),
         false},
        {"the joyful panel", "The Joyful Panel", nullptr, "Images\\velmoralogo.jpg", 0, Rgba(171, 216, 0), false},
        {"the margrave", "The Margrave", nullptr, "Images\\zuduzelogo.jpg", 0, Rgba(225, 79, 77), false},
        {"pm", "The Puppet Master", nullptr, "Images\\puppetlogo.jpg", 0, Rgba(255, 55, 0), false},
        {"jorvel", "The Toymaker", nullptr, nullptr, 0, Rgba(169, 235, 102), false},
        {"merc", "Mercenary", nullptr, nullptr, 0, kWhite, false},
        {"nurse", "Nurse", nullptr, nullptr, 0, kWhite, false},
        {"doctor", "Mark II Okana General Practitioner", nullptr, nullptr, 0, Rgba(170, 170, 170), true},
        {"vennox", "Vennox", nullptr, nullptr, 0, kWhite, false},
        {"Amruvel", "Amruvel", nullptr, nullptr, 0, Rgba(136, 136, 255), false},
    };
    return table;
}

const StorySpeaker* FindStorySpeaker(const std::string& key) {
    // Compares the characters, not the pointers, so a row's key must not be null. Case counts:
    // "Amruvel" is found and "amruvel" is not.
    for (const StorySpeaker& row : StorySpeakers())
        if (key == row.key) return &row;
    return nullptr;
}

std::string SpeakerDisplayName(const std::string& key) {
    const StorySpeaker* row = FindStorySpeaker(key);
    return row ? row->displayName : "";
}

std::string SpeakerNarrationName(const std::string& key) {
    const StorySpeaker* row = FindStorySpeaker(key);
    if (!row) return "";
    // "ruzezi" is shown as Ruzezi Vantor but spoken as Ruzezi; "brivo" has no spoken name and is
    // read as displayed.
    return row->spokenName ? row->spokenName : row->displayName;
}

int SpeakerSoundBus(const std::string& key) {
    const StorySpeaker* row = FindStorySpeaker(key);
    return row ? row->bus : 0;
}

// The keys are fixed here and not taken from the table, so a further row for the player would have
// to be added here too.
bool IsPlayerSpeaker(const std::string& key) { return key == "ruzezi" || key == "ruzeziblank"; }

bool StoryItemModels(Game& game, const std::string& key, std::vector<Model*>& models, float& distance) {
    // The list gets bare pointers that the Game's parts keep alive, so the caller must not hold
    // them past a reload of the models.
    const auto wholeRig = [&](int rig) {
        for (const RigPart& part : game.m_RigParts[rig])
            if (part.m_Model) models.push_back(part.m_Model.get());
    };
    // Takes part 4 alone, the one after the four recolourable ones; the size check covers rigs
    // with fewer parts.
    const auto extras = [&](int rig) {
        if (game.m_RigParts[rig].size() > 4 && game.m_RigParts[rig][4].m_Model)
            models.push_back(game.m_RigParts[rig][4].m_Model.get());
    };
    // The sides model serves both colours; the index, 0 for blue and 1 for orange, picks beam and
    // emitter.
    const auto barrier = [&](int colour) {
        for (Model* model : {game.m_BarrierSidesModel.get(), game.m_BarrierBeamModels[colour].get(),
                             game.m_BarrierEmitterModels[colour].get()})
            if (model) models.push_back(model);
    };
    // Emptied before the key is examined, so an unknown key returns false with an empty list and
    // the distance untouched.
    models.clear();
    if (key == "ruzezi") {
        wholeRig(0);
        distance = 12.5f;
    } else if (key == "bot") {
        extras(5);
        distance = 12.5f;
    } else if (key == "rivorares") {
        extras(4);
        distance = 12.5f;
    } else if (key == "cadesrig") {
        for (const RigPart& part : game.m_RivalRigParts[2])
            if (part.m_Model) models.push_back(part.m_Model.get());
        distance = 12.5f;
    } else if (key == "bluebarrier") {
        barrier(0);
        distance = 130.0f;
    } else if (key == "orangebarrier") {
        barrier(1);
        distance = 130.0f;
    } else if (key == "coin") {
        // A known key whose model is not loaded still returns true, with an empty list.
        if (game.m_CoinModel) models.push_back(game.m_CoinModel.get());
        distance = 70.0f;
    } else if (key == "sanityPickup") {
        if (game.m_SanityPickupModel) models.push_back(game.m_SanityPickupModel.get());
        distance = 20.0f;
    } else {
        return false;
    }
    return true;
}
