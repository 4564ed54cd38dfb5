/*
 * Lets the player choose and hear the audio cues. SetUp builds the rows from the Game's settings,
 * with each note cue's sound row directly followed by its panning row; PreviewSelectedCue depends
 * on that layout to tell which cue is selected. Changing a volume, sound or panning row, or moving
 * the selection, runs that function, which stores the settings first and then plays the cue from
 * them. The other sounds come from a fixed table and are played by commands. Help texts name the
 * key or button of the device last used and are rebuilt when it changes.
 */
#include "screens/AudioCuesScreen.h"

#include <SFML/Window/Event.hpp>

#include <algorithm>
#include <memory>

#include "audio/Instrument.h"
#include "audio/PlayInstrument.h"
#include "audio/RaceSoundEffects.h"
#include "audio/SoundEffectPlayer.h"
#include "core/Controller.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "screens/AccessibilityScreen.h"
#include "ui/Narrator.h"

// The index of a name is what the settings store and what picks the instrument in m_CueKits, so
// the order must match the kits and must not change.
const char* const g_AudioCueSoundNames[10] = {"Bass Drum",  "Snare",        "Clap",     "Hi-Hat",  "Kick Drum",
                                              "Scratch Up", "Scratch Down", "Zap High", "Zap Low", "Supersaw"};

namespace {

constexpr int kCuePreviewVoice = 1;
// 500 ms of output at the mix rate.
constexpr int32_t kLoopPreviewFrames = 22050;

// One row of the list of other sounds. Pan goes from -1 for left to 1 for right.
struct SoundCommandRow {
    const char* label;
    const char* help;
    const char* effect;  // the race sound effect's name
    float pan;
    bool looping;        // a 500 ms preview
    // Used by looping rows only; the others are played at rate 1.
    float rate;
};

// The order here is the order on the page, and the count must match m_SoundCommands. Left and
// right turns share one effect and differ only in pan, and the table's static lifetime lets the
// menu commands keep references to its rows.
const SoundCommandRow kSoundCommandRows[12] = {
    {"Left Turn Starting Sound", "This indicates a left turn is starting,\nand is a good time to use HYPER DRIFT.",
     "TurnCue", -1.0f, false, 1.0f},
    {"Right Turn Starting Sound", "This indicates a right turn is starting,\nand is a good time to use HYPER DRIFT.",
     "TurnCue", 1.0f, false, 1.0f},
    {"Straight Track Starting Sound",
     "This indicates a straight section is starting,\nand is a good time to use SPEED BOOST.", "StraightCue", 0.0f,
     false, 1.0f},
    {"Health Bar Sound", "", "healthbar", -1.0f, true, 2.0f},
    {"Power Meter Sound", "", "powerbar", 1.0f, true, 2.0f},
    {"Power Gain Sound", "", "boostPowerUp", 0.0f, false, 1.0f},
    {"Note Missed Sound", "", "player_miss_03", 0.0f, false, 1.0f},
    {"Wall Sound", "", "ForceFieldLoop001", 0.0f, true, 1.0f},
    {"Collision Sound", "", "player_miss_01", 0.0f, false, 1.0f},
    {"Proximity Alarm Sound", "This indicates that you will soon collide with an object.", "proximitybeep", 0.0f, true,
     1.0f},
    {"Rival's Slipstream Sound", "This means a rival's slipstream is nearby.", "WhistlingWindLoop", 0.0f, true, 1.0f},
    {"Start Drafting Sound", "This means you have entered a slipstream\nand will get a speed boost.", "StartDrafting",
     0.0f, false, 1.0f},
};

// Does nothing when there is no Game, when the race effects are not loaded or when the name is not
// found, so a command may be chosen at any time.
void PlaySoundCommand(const SoundCommandRow& row) {
    Game* game = Game::Get();
    if (!game) return;
    // Held from the lookup until the effect has been started, so code that takes the same lock
    // cannot replace the effects while the pointer is in use.
    std::lock_guard<std::mutex> lock(game->m_RaceSoundEffectsLock);
    SoundEffect* effect = game->m_RaceSoundEffects ? game->m_RaceSoundEffects->Find(row.effect) : nullptr;
    if (!effect) return;
    if (row.looping)
        PreviewLoopingEffect(effect, row.pan, row.rate);
    else
        SoundEffectPlayer::Get().PlayEffect(effect, -1, 1.0f, 0, 1.0f, row.pan);
}

}  // namespace

std::string CueName(int cue) {
    // The order is that of m_AudioCueSettings: entry i there is the sound of cue i, and entry 10 +
    // i its panning. LANE comes last because it has no panning row.
    static const char* const kNames[10] = {"COLUMN 0",        "COLUMN 1",         "COLUMN 2",
                                           "COLUMN 3",        "WIDE NOTES",       "LEFT LINE LEFT",
                                           "LEFT LINE RIGHT", "RIGHT LINE LEFT", "RIGHT LINE RIGHT",
                                           "LANE"};
    return cue >= 0 && cue < 10 ? kNames[cue] : "";
}

void PreviewLoopingEffect(SoundEffect* effect, float pan, float rate) {
    SoundEffectPlayer::Get().PlayEffect(effect, -1, 1.0f, 0, rate, pan, kLoopPreviewFrames);
}

void AudioCuesScreen::SetUp() {
    Game& game = *Game::Get();
    // Read before RefreshCueHelpTexts runs below, which uses it to choose between key names and
    // button names.
    m_LastInputDevice = game.m_LastInputDevice.load(std::memory_order_relaxed);
    AccessibilityScreen::StartOptionsBackdrop();
    m_HeaderText.SetFont(&game.m_FontRajdhaniBold, 0.024f, 1);
    m_HeaderText.m_Centered = true;
    m_HeaderText.SetString("AUDIO CUES");
    m_Menu.m_ArrowXOffset = 0.26f;
    m_Menu.m_HelpXOffset = 0.45f;
    m_Menu.m_ShowHelp = true;

    // The Game keeps the volume as a fraction and the row shows it in hundredths, so 0.5 appears
    // as 50. A change runs PreviewSelectedCue, which stores the value at once but plays nothing,
    // as this row lies above the cue rows.
    m_VolumeItem.Init(&m_Menu, "AUDIO CUES VOLUME", "", static_cast<int>(game.m_AudioCuesVolume * 100.0f), 1, 100,
                      &AudioCuesScreen::PreviewSelectedCue, this);
    m_Menu.AddItem(&m_VolumeItem);
    m_ConfirmationCuesItem.Init(&m_Menu, "CONFIRMATION CUES",
                                "Play the reversed confirmation cues when a note\nshould be pressed.",
                                game.m_PlayConfirmationCues, nullptr);
    m_BeatCountItem.Init(&m_Menu, "AUDIO CUES 1 BEAT COUNT",
                         "In Audio Cues 1 mode,\nthis affects the number of beats per section.\nThis doesn't apply in "
                         "some tutorials.",
                         nullptr, nullptr);
    for (const char* choice : {"Default", "Half", "Double"}) m_BeatCountItem.AddChoice(choice, "");
    m_BeatCountItem.SetSelected(game.m_CnrSectionSize, false);
    m_Menu.AddItem(&m_BeatCountItem);
    m_BeatDelayItem.Init(&m_Menu, "AUDIO CUES 2 BEAT DELAY",
                         "In audio cues 2 mode,\nthis is how many beats early the cue sounds play.", nullptr, nullptr);
    for (const char* choice : {"0", "0.5", "0.75", "1", "1.5", "2"}) m_BeatDelayItem.AddChoice(choice, "");
    // The stored gap is centred on the choice "1": 0 selects index 3, -3 selects "0" and 2 selects
    // "2". ApplySettings subtracts the same 3.
    m_BeatDelayItem.SetSelected(game.m_AudioCuesGap + 3, false);
    m_Menu.AddItem(&m_BeatDelayItem);
    m_JudgementSoundsItem.Init(&m_Menu, "JUDGEMENT SOUNDS", "Add a sound effect to all non-synchronized judgements.",
                               game.m_PlayJudgementSounds, nullptr);
    // This row writes its value to the Game through its own callback as soon as it changes, so
    // ApplySettings does not copy it.
    m_PanZigZagItem.Init(&m_Menu, "PAN ZIG ZAG CUES TO FOLLOW GRAPHICS",
                         "Zig Zag note cues will not use the panning settings on this screen,\nbut will instead "
                         "follow the graphics.",
                         game.m_PanZigZagAudioCues, [](bool value) { Game::Get()->m_PanZigZagAudioCues = value; });
    m_PanZigZagItem.m_GapAfter = true;

    // Adds 19 rows in the order sound, panning, sound, panning, ending with the lane's sound. Do
    // not put other rows between them, because PreviewSelectedCue derives the cue from the
    // distance to the first one.
    for (int i = 0; i < 10; ++i) {
        SelectionItem& sound = m_CueSoundItems[i];
        sound.Init(&m_Menu, CueName(i) + " SOUND", "", &AudioCuesScreen::PreviewSelectedCue, this);
        for (const char* name : g_AudioCueSoundNames) sound.AddChoice(name, "");
        sound.SetSelected(game.m_AudioCueSettings[i], false);
        m_Menu.AddItem(&sound);
        // The lane cue has a sound but no panning, and m_CuePanningItems has nine entries, so the
        // loop must end before using index 9.
        if (i == 9) {
            sound.m_GapAfter = true;
            break;
        }
        IntegerItem& panning = m_CuePanningItems[i];
        panning.Init(&m_Menu, CueName(i) + " PANNING", "", game.m_AudioCueSettings[10 + i], -5, 5,
                     &AudioCuesScreen::PreviewSelectedCue, this);
        m_Menu.AddItem(&panning);
    }
    // Comes after the loop because Init gives the sound rows an empty help text.
    RefreshCueHelpTexts();
    for (int i = 0; i < 12; ++i) {
        const SoundCommandRow& row = kSoundCommandRows[i];
        // The captured reference points at a row of the static table, so it stays valid after the
        // loop and for as long as the command exists.
        m_SoundCommands[i].InitAndAdd(&m_Menu, row.label, row.help, KeyBinding{}, [&row] { PlaySoundCommand(row); });
    }
    m_SoundCommands[11].m_GapAfter = true;
    m_BackCommand.Init(&m_Menu, "BACK", "", &AudioCuesScreen::GoBack, this);
    m_Menu.AddItem(&m_BackCommand);
}

// Device 0 is treated as the keyboard and any other value as a controller. Each sound row's text
// is rebuilt from the current binding, so it can be called again whenever the device changes.
void AudioCuesScreen::RefreshCueHelpTexts() {
    Game& game = *Game::Get();
    for (int i = 0; i < 10; ++i) {
        std::string text = "The sound associated with the ";
        if (m_LastInputDevice != 0) {
            // The button name may be null, and building a std::string from a null pointer is
            // undefined, so an empty text is used instead.
            const char* button = Controller::ButtonDisplayName(game.GetControllerBinding(i));
            text += std::string(button ? button : "") + ".";
        } else {
            text += game.GetKeyBinding(i).ToString(false) + " key.";
        }
        m_CueSoundItems[i].SetHelpText(text);
    }
}

// Reverses the conversions made in SetUp: a volume of 50 becomes 0.5 and beat delay index 3
// becomes a gap of 0. It runs on each preview as well as on leaving, so edits reach the Game while
// the page is still open.
void AudioCuesScreen::ApplySettings() {
    Game& game = *Game::Get();
    game.m_PlayConfirmationCues = m_ConfirmationCuesItem.m_Value;
    game.m_PlayJudgementSounds = m_JudgementSoundsItem.m_Value;
    game.m_CnrSectionSize = m_BeatCountItem.m_SelectedIndex;
    game.m_AudioCuesGap = m_BeatDelayItem.m_SelectedIndex - 3;
    RelaxedStore(game.m_AudioCuesVolume, static_cast<float>(m_VolumeItem.m_Value) / 100.0f);
    for (int i = 0; i < 10; ++i) game.m_AudioCueSettings[i] = m_CueSoundItems[i].m_SelectedIndex;
    // Nine pannings go to entries 10 to 18, right after the ten sounds.
    for (int i = 0; i < 9; ++i) game.m_AudioCueSettings[10 + i] = m_CuePanningItems[i].m_Value;
}

// Serves both as the items' change callback and as the reaction to a moved selection. Update
// passes a null item, so the cue is worked out from the selected row and not from the item.
void AudioCuesScreen::PreviewSelectedCue(void* context, MenuItem* item) {
    (void)item;
    auto* screen = static_cast<AudioCuesScreen*>(context);
    Game& game = *Game::Get();
    screen->ApplySettings();
    // A sound item and the panning after it preview the same cue; 18 is LANE SOUND.
    const int k = screen->m_Menu.m_SelectedIndex.load() - screen->m_CueSoundItems[0].m_Index;
    // Rows above the first cue sound give a negative k and rows below the lane sound give 19 or
    // more; for those the settings are stored but nothing is played.
    if (k < 0 || k >= 19) return;
    // Rows 4 and 5 both give cue 2, the sound and the panning of COLUMN 2.
    const int cue = k / 2;
    const int sound = game.m_AudioCueSettings[cue];
    // Guards the index into the ten instruments of the kit against a stored setting outside the
    // list.
    if (sound < 0 || sound > 9) return;
    const int panning = game.m_AudioCueSettings[10 + cue];
    // Maps -5..5 to -1..1. A panning of 2 gives 0.7 and then 0.4, and 0 stays in the centre. The
    // clamp holds a stored value beyond the range at full left or right.
    const float pan = std::clamp((static_cast<float>(panning) + 5.0f) / 10.0f, 0.0f, 1.0f) * 2.0f - 1.0f;
    Instrument* instrument = game.m_CueKits[0][sound].get();
    if (!instrument) return;
    // The cue volume is scaled by 0.6, so a row value of 50 plays at 0.3.
    PlayInstrumentPanned(instrument, kCuePreviewVoice, game.m_AudioCuesVolume * 0.6f, 0, false, pan);
}

void AudioCuesScreen::GoBack(void* context) {
    auto* screen = static_cast<AudioCuesScreen*>(context);
    Game& game = *Game::Get();
    screen->ApplySettings();
    PlayInstrument(&game.m_MenuSelectionInstrument, 0, 1.0f, 0, false);
    // A new accessibility page is created, which loads its rows from the Game again.
    game.GoToScreen(std::make_unique<AccessibilityScreen>(0));
}

// The selection is compared only after the menu has handled the input, so a move is heard in the
// same frame.
void AudioCuesScreen::Update() {
    Game& game = *Game::Get();
    m_Menu.HandleInput();
    // The BACK row may have left the page inside HandleInput; going on could preview a cue or
    // leave a second time.
    if (m_Left.load(std::memory_order_relaxed)) return;
    const int device = game.m_LastInputDevice.load(std::memory_order_relaxed);
    if (device != m_LastInputDevice) {
        m_LastInputDevice = device;
        RefreshCueHelpTexts();
    }
    const int selected = m_Menu.m_SelectedIndex.load();
    // The remembered index starts at -1, so the first update counts as a move. A changed value on
    // the same row does not come through here but through the item's callback.
    if (selected != m_LastSelectedIndex) {
        m_LastSelectedIndex = selected;
        PreviewSelectedCue(this, nullptr);
    }
    // The first press that leaves ends the function, so several presses in one frame call GoBack
    // once.
    for (const ControllerEvent& event : game.m_FrameControllerEvents)
        if (event.released == 0 && (event.button == 0 || event.button == 3)) return GoBack(this);
    for (const sf::Event& event : game.m_FrameEvents)
        if (event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::Escape) return GoBack(this);
}

void AudioCuesScreen::Draw() { AccessibilityScreen::DrawOptionsPage(m_Menu, m_HeaderText); }

void AudioCuesScreen::Announce() {
    Narrator::Get().Narrate("AudioCues Options, " + m_Menu.GetNarrationText(), false, true, false);
}
