#pragma once
#include "graphics/RenderText.h"
#include "ui/BooleanItem.h"
#include "ui/IntegerItem.h"
#include "ui/Menu.h"
#include "ui/MenuCommand.h"
#include "ui/SelectionItem.h"
#include "ui/Screen.h"

// The accessibility options: narration, game speed, contrast and flashing, note
// colours, easier patterns and timing, rumble, boosting and steering. The values
// reach the Game when the player leaves and whenever a narration item changes;
// the settings file is written elsewhere.
class AccessibilityScreen : public Screen {
public:
    // `returnTo`: 0 the options screen, 1 the arcade list, 2 the mission screen.
    explicit AccessibilityScreen(int returnTo);
    void SetUp() override;
    void Update() override;
    void Draw() override;
    void Announce() override;
    const char* GetName() const override { return "AccessibilityScreen"; }

    void ApplySettings();
    static void OnNarrationChanged(void* context, MenuItem* item);
    void OpenAudioCues();
    static void UseDefaultColors(void* context);
    static void GoBack(void* context);

    // Shared with the audible cues screen: the title music and the grey backdrop
    // on arrival, and the page drawn around its list.
    static void StartOptionsBackdrop();
    static void DrawOptionsPage(Menu& menu, RenderText& header);

    RenderText m_HeaderText;
    Menu m_Menu{0.019f, 1};
    BooleanItem m_NarrationItem;
    SelectionItem m_NarrationSpeedItem;
    IntegerItem m_NarrationVolumeItem;
    BooleanItem m_ClipboardNarrationItem;
    MenuCommand m_AudioCuesCommand;
    SelectionItem m_GameSpeedItem;
    BooleanItem m_HighContrastItem;
    BooleanItem m_ReducedFlashingItem;
    BooleanItem m_SimplifiedTrackItem;
    BooleanItem m_SlowerMovementItem;
    SelectionItem m_NoteColorItems[7];
    MenuCommand m_DefaultColorsCommand;
    BooleanItem m_ReducedNoteFrequencyItem;
    BooleanItem m_GenerousTimingItem;
    BooleanItem m_DisableHoldsItem;
    BooleanItem m_NoSimultaneousNotesItem;
    BooleanItem m_HelperClapItem;
    SelectionItem m_RumbleOnNotesItem;
    SelectionItem m_RumbleOnBeatItem;
    BooleanItem m_RumbleWithKeyboardItem;
    BooleanItem m_TapToBoostItem;
    BooleanItem m_SteeringAssistItem;
    MenuCommand m_BackCommand;
    int m_ReturnTo = 0;
    int m_DefaultGameSpeedIndex = 0;
    int m_FeltRumbleOnNotes = 0;
    int m_FeltRumbleOnBeat = 0;
};
