#pragma once
#include <string>

#include "graphics/RenderText.h"
#include "ui/BooleanItem.h"
#include "ui/IntegerItem.h"
#include "ui/Menu.h"
#include "ui/MenuCommand.h"
#include "ui/SelectionItem.h"
#include "ui/Screen.h"

class SoundEffect;

// The ten cue sounds every note cue can use, by "audioCueSound2" index.
extern const char* const g_AudioCueSoundNames[10];

// The note cue's name ("COLUMN 0" .. "LANE"); empty outside 0..9.
std::string CueName(int cue);

// Plays an effect for 500 ms. The sound-effect player ends the play itself, so
// nothing is left waiting on it when the game quits meanwhile; a second call
// starts a second, independent preview.
void PreviewLoopingEffect(SoundEffect* effect, float pan, float rate);

// The audible cues options: cue volume, confirmation cues, the two audible
// cues modes' beat options, judgement sounds, each note cue's sound and
// panning (heard as soon as the player moves onto it) and the twelve other
// sounds a player who cannot see the track relies on.
class AudioCuesScreen : public Screen {
public:
    AudioCuesScreen() = default;
    void SetUp() override;
    void Update() override;
    void Draw() override;
    void Announce() override;
    const char* GetName() const override { return "AudioCuesScreen"; }

    void ApplySettings();
    static void PreviewSelectedCue(void* context, MenuItem* item);
    void RefreshCueHelpTexts();
    static void GoBack(void* context);

    RenderText m_HeaderText;
    Menu m_Menu{0.015f, 1};
    IntegerItem m_VolumeItem;
    BooleanItem m_ConfirmationCuesItem;
    SelectionItem m_BeatCountItem;
    SelectionItem m_BeatDelayItem;
    BooleanItem m_JudgementSoundsItem;
    BooleanItem m_PanZigZagItem;
    SelectionItem m_CueSoundItems[10];
    IntegerItem m_CuePanningItems[9];
    MenuCommand m_SoundCommands[12];
    MenuCommand m_BackCommand;
    int m_LastInputDevice = 1;
    int m_LastSelectedIndex = -1;
};
