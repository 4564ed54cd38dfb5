/*
 * Runs the accessibility options page. SetUp fills the menu rows from the Game's current settings;
 * from then on the rows hold the edited values, and ApplySettings is the one step that copies them
 * back. That copy happens in GoBack and after the narration switch, its speed or its volume
 * changes, so edits to other rows wait in the menu until then. Update lets the menu take the input
 * first, then checks for leaving, then plays a changed rumble choice. The backdrop and the page
 * drawing are static because the audio cues page uses them with its own menu and header.
 */
#include "screens/AccessibilityScreen.h"

#include <SFML/Window/Event.hpp>

#include <memory>

#include "audio/PlayInstrument.h"
#include "campaign/MissionScreen.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "graphics/Draw2D.h"
#include "library/SongSelectionScreen.h"
#include "screens/AudioCuesScreen.h"
#include "screens/GameSettingsMenu.h"
#include "screens/SettingsScreen.h"
#include "ui/Narrator.h"

namespace {

// Indexes into the Game's 14 lane colours, in the row order of kColorLabels: columns 0 to 3, wide
// notes, left line, right line. Entry 4 is 13, so wide notes get the last of the 14 colours.
constexpr int kDefaultNoteColors[7] = {0, 2, 4, 1, 13, 9, 6};

}  // namespace

AccessibilityScreen::AccessibilityScreen(int returnTo) : m_ReturnTo(returnTo) {}

void AccessibilityScreen::StartOptionsBackdrop() {
    Game& game = *Game::Get();
    game.StartTitleMusic(0.85f);
    game.StartHighlightFade(sf::Color(85, 85, 85, 255), game.GetClockMilliseconds());
}

// Each row is loaded from the Game here, so this must run before ApplySettings, which writes every
// row back. The boolean rows get no AddItem call, unlike the selection, integer and plain command
// rows; follow the same pattern when adding one. The order of the calls is the order of the list.
void AccessibilityScreen::SetUp() {
    Game& game = *Game::Get();
    StartOptionsBackdrop();
    m_HeaderText.SetFont(&game.m_FontRajdhaniBold, 0.024f, 1);
    m_HeaderText.m_Centered = true;
    m_Menu.m_ArrowXOffset = 0.26f;
    m_Menu.m_HelpXOffset = 0.34f;
    m_Menu.m_ShowHelp = true;

    // Only the value 1 shows as on. ApplySettings stores 1 or 0, so a different number does not
    // survive the next apply.
    m_NarrationItem.Init(&m_Menu, "NARRATION", "Provide spoken audio to describe the user interface",
                         game.m_Narration == 1, nullptr);
    // The callback is set through these fields because OnNarrationChanged needs the screen as its
    // context and the item that changed. Init's own callback, left null here, receives just the
    // new value.
    m_NarrationItem.m_ChangeCallback = &AccessibilityScreen::OnNarrationChanged;
    m_NarrationItem.m_ChangeCallbackContext = this;

    m_NarrationSpeedItem.Init(&m_Menu, "NARRATION SPEED", "Adjust the speed of narration",
                              &AccessibilityScreen::OnNarrationChanged, this);
    // The position of a choice is the stored setting: SLOW is 0 and FASTEST is 4. Reordering the
    // list would change the meaning of settings already stored.
    for (const char* choice : {"SLOW", "NORMAL", "FAST", "FASTER", "FASTEST"}) m_NarrationSpeedItem.AddChoice(choice, "");
    m_NarrationSpeedItem.SetSelected(game.m_NarrationSpeed, false);
    m_Menu.AddItem(&m_NarrationSpeedItem);

    m_NarrationVolumeItem.Init(&m_Menu, "NARRATION VOLUME", "Adjust the volume of narration", game.m_NarrationVolume, 1,
                               10, &AccessibilityScreen::OnNarrationChanged, this);
    m_Menu.AddItem(&m_NarrationVolumeItem);

    m_ClipboardNarrationItem.Init(&m_Menu, "CLIPBOARD NARRATION",
                                  "Narrate using the clipboard instead of the speech voice.",
                                  game.m_ClipboardNarration, nullptr);
    m_AudioCuesCommand.InitAndAdd(&m_Menu, "AUDIO CUES...", "Edit the audio cues used in audible cues mode.",
                                  KeyBinding{}, [this] { OpenAudioCues(); });

    m_GameSpeedItem.Init(&m_Menu, "GAME SPEED", "Slow down or speed up the gameplay.", nullptr, nullptr);
    // The index of the default speed is kept because ApplySettings has to hand it back to
    // GameSpeedOfIndex when it turns the selected row into a speed again.
    m_DefaultGameSpeedIndex = GameSettingsMenu::AddGameSpeedChoices(m_GameSpeedItem);
    m_GameSpeedItem.SetSelected(GameSettingsMenu::GameSpeedIndex(game.m_GameSpeed.load()), false);
    m_GameSpeedItem.m_GapAfter = true;
    m_Menu.AddItem(&m_GameSpeedItem);

    m_HighContrastItem.Init(&m_Menu, "HIGH CONTRAST MODE", "Darken the background environment", game.m_HighContrast,
                            nullptr);
    m_ReducedFlashingItem.Init(&m_Menu, "REDUCED FLASHING",
                               "Reduce the brightness of some flashes, however this game still\nmay cause seizures in "
                               "some people.",
                               game.m_LessFlashing, nullptr);
    m_SimplifiedTrackItem.Init(&m_Menu, "SIMPLIFIED TRACK", "Remove all track twists, turns, and camera effects.",
                               game.m_FlatTrackEnabled, nullptr);
    m_SlowerMovementItem.Init(&m_Menu, "SLOWER MOVEMENT SPEED", "Reduce the movement speed in races",
                              game.m_SlowerScrollSpeed, nullptr);

    static const char* const kColorLabels[7] = {"COLUMN 0 NOTE COLOR", "COLUMN 1 NOTE COLOR", "COLUMN 2 NOTE COLOR",
                                                "COLUMN 3 NOTE COLOR", "WIDE NOTE COLOR",     "LEFT LINE COLOR",
                                                "RIGHT LINE COLOR"};
    // Row i edits m_NoteColor[i], so kColorLabels, kDefaultNoteColors and the Game's array must
    // keep the same order of seven. Each row offers the same 14 colours, and the choice index is
    // the colour index that is stored.
    for (int i = 0; i < 7; ++i) {
        SelectionItem& item = m_NoteColorItems[i];
        item.Init(&m_Menu, kColorLabels[i], "", nullptr, nullptr);
        for (int c = 0; c < 14; ++c) {
            // This value lives for one pass of the inner loop, so the pointer given to AddChoice
            // must not be used after that pass.
            const uint32_t color = game.m_LaneColors[c].toInteger();
            // A colour without a name gets an empty label instead of a null pointer.
            item.AddChoice(game.m_LaneColorNames[c] ? game.m_LaneColorNames[c] : "", "", &color);
        }
        item.SetSelected(game.m_NoteColor[i], false);
        m_Menu.AddItem(&item);
    }
    // Choosing this changes the seven rows above and nothing in the Game; the colours take effect
    // with the next ApplySettings.
    m_DefaultColorsCommand.Init(&m_Menu, "USE DEFAULT COLORS", "", &AccessibilityScreen::UseDefaultColors, this);
    m_DefaultColorsCommand.m_GapAfter = true;
    m_Menu.AddItem(&m_DefaultColorsCommand);

    m_ReducedNoteFrequencyItem.Init(&m_Menu, "REDUCED NOTE FREQUENCY", "Reduces the overall amount of notes.",
                                    game.m_ReducedNoteFrequency, nullptr);
    m_GenerousTimingItem.Init(&m_Menu, "GENEROUS TIMING MODE",
                              "Makes notes much easier to hit.\nRemoves \"BAD\" judgements for pressing the wrong "
                              "note.\nIncreases the timing window for hitting notes.\nRemoves the penalty for "
                              "releasing hold notes late.",
                              game.m_AccessibleTimingMode, nullptr);
    m_DisableHoldsItem.Init(&m_Menu, "DISABLE HOLDS", "Do not require holding down note buttons.",
                            game.m_HoldsDisabled, nullptr);
    m_NoSimultaneousNotesItem.Init(&m_Menu, "NO SIMULTANEOUS NOTES",
                                   "Do not require pressing multiple rhythm buttons at once.\nThis does not work with "
                                   "the orange and blue line notes.\nUse this in conjunction with FEWER RHYTHM "
                                   "CONTROLS.",
                                   game.m_DisableSimultaneousNotes, nullptr);
    m_NoSimultaneousNotesItem.m_GapAfter = true;
    m_HelperClapItem.Init(&m_Menu, "RHYTHM HELPER CLAP",
                          "Rhythm helper clap sound is always on.\nNormally, helper clap is only on in Beginner "
                          "difficulty.",
                          game.m_HelperClapEnabled, nullptr);

    // The spoken text of each rumble choice says what the pad will do.
    for (SelectionItem* item : {&m_RumbleOnNotesItem, &m_RumbleOnBeatItem}) {
        // Both rumble rows share one list of choices, and comparing the pointer picks the label.
        // The choice index, 0 for OFF up to 4, is stored as the setting and also passed to
        // RumblePreset as the preset, so the order of the choices matters.
        item->Init(&m_Menu, item == &m_RumbleOnNotesItem ? "RUMBLE ON NOTES" : "RUMBLE ON BEAT", "", nullptr,
                   nullptr);
        item->AddChoice("OFF", "");
        item->AddChoice("1", "Short low vibration");
        item->AddChoice("2", "Long low vibration");
        item->AddChoice("3", "Short high vibration");
        item->AddChoice("4", "Long high vibration");
        m_Menu.AddItem(item);
    }
    m_RumbleOnNotesItem.SetSelected(game.m_OnNoteVibrations, false);
    m_RumbleOnBeatItem.SetSelected(game.m_OnBeatVibrations, false);
    // Starting from the saved choices keeps Update from rumbling on arrival, since it only plays a
    // preset when a row differs from the value last felt.
    m_FeltRumbleOnNotes = game.m_OnNoteVibrations;
    m_FeltRumbleOnBeat = game.m_OnBeatVibrations;

    m_RumbleWithKeyboardItem.Init(&m_Menu, "RUMBLE WHEN USING KB",
                                  "Rumble the gamepad even when using keyboard inputs.",
                                  game.m_VibrateWhenUsingKeyboard, nullptr);
    m_RumbleWithKeyboardItem.m_GapAfter = true;
    m_TapToBoostItem.Init(&m_Menu, "TAP TO SPEED BOOST",
                          "Use SPEED BOOST without needing to hold the button.\nTap the SPEED BOOST button to enter "
                          "boost.\nFor HYPER DRIFT, use the dedicated HYPER DRIFT button.",
                          game.m_TapToBoostEnabled, nullptr);
    m_SteeringAssistItem.Init(&m_Menu, "STEERING ASSIST",
                              "Auto-pilot will stay on when boosting,\nunless you manually take control by steering.",
                              game.m_SteeringAssistEnabled, nullptr);
    m_SteeringAssistItem.m_GapAfter = true;
    m_BackCommand.Init(&m_Menu, "BACK", "", &AccessibilityScreen::GoBack, this);
    m_Menu.AddItem(&m_BackCommand);
}

// Copies every row into the Game, whichever row caused the call. A change of narration speed
// therefore also commits a note colour or game speed edited earlier on the page. SetUp must have
// run, or the items' initial values would replace the player's settings.
void AccessibilityScreen::ApplySettings() {
    Game& game = *Game::Get();
    // The narrator's thread and the render thread read these while the menu writes them.
    RelaxedStore(game.m_Narration, m_NarrationItem.m_Value ? 1 : 0);
    RelaxedStore(game.m_NarrationSpeed, static_cast<int>(m_NarrationSpeedItem.m_SelectedIndex));
    RelaxedStore(game.m_NarrationVolume, m_NarrationVolumeItem.m_Value);
    RelaxedStore(game.m_ClipboardNarration, m_ClipboardNarrationItem.m_Value);
    RelaxedStore(game.m_HighContrast, m_HighContrastItem.m_Value);
    RelaxedStore(game.m_LessFlashing, m_ReducedFlashingItem.m_Value);
    RelaxedStore(game.m_FlatTrackEnabled, m_SimplifiedTrackItem.m_Value);
    RelaxedStore(game.m_SlowerScrollSpeed, m_SlowerMovementItem.m_Value);
    // The selected index is the colour number itself, 0 to 13, so no conversion is needed on the
    // way back.
    for (int i = 0; i < 7; ++i) game.m_NoteColor[i] = m_NoteColorItems[i].m_SelectedIndex;
    game.m_ReducedNoteFrequency = m_ReducedNoteFrequencyItem.m_Value;
    RelaxedStore(game.m_AccessibleTimingMode, m_GenerousTimingItem.m_Value);
    game.m_HoldsDisabled = m_DisableHoldsItem.m_Value;
    game.m_DisableSimultaneousNotes = m_NoSimultaneousNotesItem.m_Value;
    RelaxedStore(game.m_HelperClapEnabled, m_HelperClapItem.m_Value);
    game.m_OnNoteVibrations = m_RumbleOnNotesItem.m_SelectedIndex;
    game.m_OnBeatVibrations = m_RumbleOnBeatItem.m_SelectedIndex;
    game.m_VibrateWhenUsingKeyboard = m_RumbleWithKeyboardItem.m_Value;
    game.m_TapToBoostEnabled = m_TapToBoostItem.m_Value;
    game.m_SteeringAssistEnabled = m_SteeringAssistItem.m_Value;
    // The menu holds an index while the Game holds the speed itself, so the choice is converted
    // here, the reverse of the GameSpeedIndex call in SetUp.
    game.m_GameSpeed.store(GameSettingsMenu::GameSpeedOfIndex(m_GameSpeedItem.m_SelectedIndex, m_DefaultGameSpeedIndex));
}

// A static function with a context pointer, since the menu calls back through a plain function
// pointer. The settings are applied before anything is spoken, so that the announcement is made
// with the newly chosen speed and volume.
void AccessibilityScreen::OnNarrationChanged(void* context, MenuItem* item) {
    auto* screen = static_cast<AccessibilityScreen*>(context);
    screen->ApplySettings();
    // Forced: narration is already off, and the player must still hear that it is.
    if (item == &screen->m_NarrationItem && !screen->m_NarrationItem.m_Value)
        Narrator::Get().Narrate("narration off. ", true, true, false);
    // This runs for each change, also after narration was switched off. Announce passes false
    // where the message above passes true, so it is not forced.
    screen->Announce();
}

void AccessibilityScreen::OpenAudioCues() { Game::Get()->GoToScreen(std::make_unique<AudioCuesScreen>()); }

// Works on the menu rows alone and leaves the Game untouched. For example, row 5, LEFT LINE COLOR,
// is set to colour 9.
void AccessibilityScreen::UseDefaultColors(void* context) {
    auto* screen = static_cast<AccessibilityScreen*>(context);
    for (int i = 0; i < 7; ++i) screen->m_NoteColorItems[i].SetSelected(kDefaultNoteColors[i], false);
}

// Reached from the BACK row and from Update. The settings are applied before the next screen is
// created, so a screen that reads them while it is built finds the new values. m_ReturnTo then
// decides where the player goes.
void AccessibilityScreen::GoBack(void* context) {
    auto* screen = static_cast<AccessibilityScreen*>(context);
    Game& game = *Game::Get();
    screen->ApplySettings();
    PlayInstrument(&game.m_MenuSelectionInstrument, 0, 1.0f, 0, false);
    switch (screen->m_ReturnTo) {
        case 1:
            // The list clears every voice after asking for the title music, which
            // it would leave alone while it plays: stopped here, the list starts it afresh.
            game.StopTitleMusic();
            game.GoToScreen(std::make_unique<SongSelectionScreen>(false));
            break;
        case 2:
            // The title music is stopped before the mission screen is requested, as for the song
            // list above.
            game.StopTitleMusic();
            game.GoToScreen(std::make_unique<MissionScreen>(false));
            break;
        // Return value 0 and any value other than 1 or 2 end up here. The title music is not
        // stopped on this path.
        default: game.GoToScreen(std::make_unique<SettingsScreen>(-1)); break;
    }
}

// The menu handles the input first because a row such as BACK or AUDIO CUES may leave the page
// during that call. The rumble checks come last and compare the rows with what was last played, so
// they need no callback from the items.
void AccessibilityScreen::Update() {
    Game& game = *Game::Get();
    m_Menu.HandleInput();
    // A row has already left the page, so the same frame's Escape or pad button must not run
    // GoBack a second time.
    if (m_Left.load(std::memory_order_relaxed)) return;
    // Back, B or Escape leave once, with the values applied.
    for (const ControllerEvent& event : game.m_FrameControllerEvents)
        if (event.released == 0 && (event.button == 0 || event.button == 3)) return GoBack(this);
    // The return in each loop makes the first matching event the last one handled, so a pad button
    // and Escape pressed in the same frame still leave once.
    for (const sf::Event& event : game.m_FrameEvents)
        if (event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::Escape) return GoBack(this);
    // The beat's rumble first, then the notes'.
    if (m_RumbleOnBeatItem.m_SelectedIndex != m_FeltRumbleOnBeat) {
        // The new choice is remembered before the preset plays, so each change is felt once and
        // not on every frame. Moving from 1 to 2 plays preset 2 a single time; moving to OFF
        // passes preset 0.
        m_FeltRumbleOnBeat = m_RumbleOnBeatItem.m_SelectedIndex;
        game.RumblePreset(0, m_FeltRumbleOnBeat);
    }
    if (m_RumbleOnNotesItem.m_SelectedIndex != m_FeltRumbleOnNotes) {
        m_FeltRumbleOnNotes = m_RumbleOnNotesItem.m_SelectedIndex;
        game.RumblePreset(0, m_FeltRumbleOnNotes);
    }
}

// Positions such as top are fractions of the window, while the rule under the header is drawn in
// pixels, so only the rule needs the conversion below. Both the header and the menu are placed
// from the row count, and a longer list starts higher up.
void AccessibilityScreen::DrawOptionsPage(Menu& menu, RenderText& header) {
    Game& game = *Game::Get();
    game.DrawWaveformBackground();
    size_t count = 0;
    {
        // The lock is held just long enough to read the row count, so the list cannot be changed
        // under the read by a thread that also takes the mutex.
        std::lock_guard<std::recursive_mutex> lock(menu.m_Mutex);
        count = menu.m_Items.size();
    }
    // Centred on its rows; the gaps are not counted.
    const float top = 0.5f - static_cast<float>(count) * menu.m_LineHeight * 1.5f * 0.5f;
    // With 20 rows and a line height of 0.02 the rows take 20 * 0.02 * 1.5 = 0.6, so top is 0.2.
    // The header is then drawn at 0.13 and the rule at 0.175 of the window height.
    header.Draw(0.0f, top - 0.07f, 1.0f);
    const float W = static_cast<float>(game.m_windowWidth.load(std::memory_order_relaxed));
    const float H = static_cast<float>(game.m_windowHeight.load(std::memory_order_relaxed));
    // The page is laid out in a centred area 1.6 times as wide as the window is high. At 1920 by
    // 1080 it is 1728 wide and starts at 96, so the rule runs from 268.8 to 1651.2. In a window
    // narrower than 1.6 times its height, the area's left edge becomes negative.
    const float S = static_cast<float>(static_cast<int>(1.6f * H));
    const float x0 = static_cast<float>(static_cast<int>(W / 2.0f - S / 2.0f)) + 0.1f * S;
    const float y = H * (top - 0.025f);
    game.SetPackedColor(255, 255, 255, 255);
    DrawLines(game, nullptr, x0, y, x0 + 0.8f * S, y, 1.0f, false, nullptr);
    menu.DrawAt(0.1f, top);
}

void AccessibilityScreen::Draw() { DrawOptionsPage(m_Menu, m_HeaderText); }

// OnNarrationChanged calls this too, so a changed narration row is read out together with the page
// name.
void AccessibilityScreen::Announce() {
    Narrator::Get().Narrate("Accessibility Options, " + m_Menu.GetNarrationText(), false, true, false);
}
