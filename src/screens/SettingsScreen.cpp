/*
 * Lets the player edit the game's settings in one long menu. AddRows copies the current Game
 * values into rows that are members of the screen, and the edits return by three paths:
 * OnItemChanged stores volumes, announcers and most graphics rows at once, the fullscreen,
 * vertical sync and resolution rows wait for OnApplyVideoChanges, and the rest wait for WriteBack
 * when the screen is left or destroyed. SetUp has to run first, because WriteBack does nothing
 * while the menu is empty. The two resets go through AskReset, which chains a campaign list and a
 * yes or no question.
 */
#include "screens/SettingsScreen.h"

#include <SFML/Window/Event.hpp>

#include <cmath>
#include <memory>
#include <optional>
#include <sstream>

#include "audio/Announcer.h"
#include "audio/PlayInstrument.h"
#include "campaign/Campaign.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "graphics/Draw2D.h"
#include "platform/OpenExternal.h"
#include "platform/Paths.h"
#include "screens/AccessibilityScreen.h"
#include "screens/ButtonMappingScreen.h"
#include "screens/MouseScreen.h"
#include "screens/TitleScreen.h"
#include "ui/Narrator.h"

// Entry i belongs to choice i of the resolution row. AddRows fills both in step and
// OnApplyVideoChanges uses the selected index here, so neither may be reordered alone. Only width
// and height carry meaning.
std::vector<sf::FloatRect> g_FullscreenModes;

// Replaceable source of the mode list, asked once each time AddRows runs; the default asks SFML.
std::function<std::vector<sf::VideoMode>()> SettingsScreen::s_FullscreenModesSource = [] {
    return sf::VideoMode::getFullscreenModes();
};
// Replaceable last step of applying video changes; it is called after the new values are stored in
// the game.
std::function<void(Game&)> SettingsScreen::s_ChangeVideoSettings = [](Game& game) { game.ChangeVideoSettings(); };

namespace {
// Controller codes that leave the screen, both accepted by BackRequested.
constexpr int kSettingsButtonBack = 0;
constexpr int kSettingsButtonB = 3;

// The row's value; none when the stored value is outside its choices.
std::optional<int> ChoiceIndex(const SelectionItem& item) {
    // Guards every use of the index as a stored value: a row showing nothing has -1, which must
    // not reach the settings.
    if (item.m_SelectedIndex < 0 || item.m_SelectedIndex >= static_cast<int>(item.m_Choices.size()))
        return std::nullopt;
    return item.m_SelectedIndex;
}

// Selects `index` when it names a choice; otherwise no choice is shown.
void SelectStored(SelectionItem& item, int index) {
    // An out-of-range value becomes -1, so the row shows nothing. Together with ChoiceIndex this
    // lets an unknown stored value survive a visit to the screen unchanged.
    item.SetSelected(index >= 0 && index < static_cast<int>(item.m_Choices.size()) ? index : -1, false);
}

// Choice 0 is "None", and the packs follow in the order of g_Announcers. "None" is also shown when
// no announcer was set or when the stored name matches no loaded pack.
void FillAnnouncerChoices(SelectionItem& item, bool set, const std::string& name) {
    item.AddChoice("None", "");
    int selected = 0;
    for (const auto& [packName, pack] : g_Announcers) {
        (void)pack;
        const int index = item.AddChoice(packName, "");
        // Compares by name and remembers the index AddChoice returned, since a pack's position can
        // shift when others are added or removed.
        if (set && packName == name) selected = index;
    }
    item.SetSelected(selected, false);
}
}  // namespace

// Only remembers which row to highlight; SetUp uses it once the rows exist.
SettingsScreen::SettingsScreen(int returnItem) : m_ReturnItem(returnItem) {}

// Keeps edits even when the screen is left by a command other than back. WriteBack has to come
// before Clear, because it reads the rows and returns at once on an empty menu. The menu holds
// plain pointers to rows that are members of this screen, so it is emptied before they go away,
// under the lock its other users take.
SettingsScreen::~SettingsScreen() {
    WriteBack();
    std::lock_guard<std::recursive_mutex> lock(m_Menu.m_Mutex);
    m_Menu.Clear();
}

// Names the ratio by trying the familiar cases first, then the smallest denominator that fits, and
// finally 96ths. A zero height is answered early to avoid dividing by it.
std::string SettingsScreen::AspectRatioText(unsigned width, unsigned height) {
    if (height == 0) return "0:0";
    const float ratio = static_cast<float>(width) / static_cast<float>(height);
    // An exact comparison works for true 16:10 sizes: 1920 by 1200 divides to the same float as
    // 1.6f. Without this case it would read 8:5.
    if (ratio == 1.6f) return "16:10";
    // The tolerance takes in near misses such as 1366 by 768, whose ratio is about 1.7786.
    if (std::fabs(ratio - 1.7777f) <= 0.01f) return "16:9";
    int whole = static_cast<int>(std::floor(ratio));
    const float fraction = ratio - static_cast<float>(whole);
    std::ostringstream text;
    if (std::fabs(fraction) <= 0.001f) {
        text << whole << ":1";
        return text.str();
    }
    // Denominators rise, so the first fit is the smallest in the list. 1280 by 1024 is 1.25: the
    // fraction 0.25 fails at 2 and 3, gives k = 1 at 4, and 1 + 4 * 1 makes 5:4.
    for (int d : {2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64}) {
        const float scaled = fraction * static_cast<float>(d);
        int k = static_cast<int>(std::lround(scaled));
        // A multiple counts as whole within 0.001, which absorbs float rounding, as with 1024 by
        // 768: 0.3333 * 3 is close enough to 1 and gives 4:3.
        if (std::fabs(scaled - static_cast<float>(k)) > 0.001f) continue;
        // A fraction just under 1 rounds up to a full unit, which is carried into the whole part:
        // 2.9997 gives k = 2 at d = 2 and reads 6:2.
        if (k == d) {
            ++whole;
            k = 0;
        }
        text << k + d * whole << ":" << d;
        return text.str();
    }
    // No listed denominator fits, so the ratio is rounded to 96ths. 2560 by 1080 is about 2.3704:
    // 0.3704 * 96 rounds to 36, plus 192, reads 228:96.
    text << std::lround(fraction * 96.0f) + 96 * whole << ":96";
    return text.str();
}

// Builds for example "3: 1920x1080 [16:9]". The number is for the reader and starts at 1, while
// the choice index starts at 0.
std::string SettingsScreen::ModeLabel(int number, unsigned width, unsigned height) {
    std::ostringstream text;
    text << number << ": " << width << "x" << height << " [" << AspectRatioText(width, height) << "]";
    return text.str();
}

// Builds the screen from the game's current values. Rows must exist before one can be selected, so
// the return item is handled last.
void SettingsScreen::SetUp() {
    Game& game = *Game::Get();
    game.StartTitleMusic(0.85f);
    game.StartHighlightFade(sf::Color(85, 85, 85, 255), game.GetClockMilliseconds());

    m_TitleText.SetFont(&game.m_FontRajdhaniBold, 0.012f, 1);
    m_TitleText.SetString("OPTIONS");

    // Held over the whole rebuild, so a thread taking the same mutex cannot see a half-filled
    // menu. It is recursive, so a call below may lock it again on this thread.
    std::lock_guard<std::recursive_mutex> lock(m_Menu.m_Mutex);
    m_Menu.Clear();
    AddRows();
    m_Menu.m_ShowHelp = true;
    m_Menu.m_HelpXOffset = 0.38f;
    m_Menu.m_ArrowXOffset = 0.22f;
    // Indices are valid only after AddRows. Here 1 and 3 are the same numbers OnBindings passes as
    // pages, and 4 stands for the arcade controllers; other values leave the menu's own selection.
    if (m_ReturnItem == 1) m_Menu.SetSelected(m_KeyboardCommand.m_Index, true);
    if (m_ReturnItem == 3) m_Menu.SetSelected(m_GamepadCommand.m_Index, true);
    if (m_ReturnItem == 4) m_Menu.SetSelected(m_ArcadeControllersCommand.m_Index, true);
}

// Fills the menu from top to bottom; the order of these calls is the order on screen. For most
// choice rows the position of a choice is the stored value, so inserting or moving one changes
// what existing settings mean.
void SettingsScreen::AddRows() {
    Game& game = *Game::Get();
    Menu* menu = &m_Menu;
    auto changed = &SettingsScreen::OnItemChanged;
    // Boolean rows join the menu in their Init; every other row is added here, in table order.
    auto add = [menu](MenuItem& item, bool gap) {
        // Set even for a row that is already in the menu, because boolean rows and added rows
        // share this helper's spacing rule only through this field.
        item.m_GapAfter = gap;
        // Adds the row unless the menu really holds it at its recorded index. The menu pointer and
        // index alone could be left over from before a Clear, hence the range check and the
        // comparison of the pointer itself.
        if (item.m_Menu != menu || item.m_Index < 0 || item.m_Index >= static_cast<int>(menu->m_Items.size()) ||
            menu->m_Items[static_cast<size_t>(item.m_Index)] != &item)
            menu->AddItem(&item);
    };
    // The callback holds the row by reference, which is valid because rows are members of the
    // screen. It ignores the new value it is handed, since OnItemChanged reads the rows
    // themselves.
    auto booleanRow = [this, menu](BooleanItem& item, const char* label, const char* help, bool value) {
        item.Init(menu, label, help, value, [this, &item](bool) { OnItemChanged(this, &item); });
    };

    m_AccessibilityCommand.Init(menu, "ACCESSIBILITY...", "Change accessibility options",
                                &SettingsScreen::OnAccessibility, this);
    add(m_AccessibilityCommand, true);

    // No change callback: the game mode, like the rhythm inputs, timing difficulty and steering
    // sensitivity, reaches the game only through WriteBack.
    m_GameModeItem.Init(menu, "GAME MODE", "", nullptr, nullptr);
    m_GameModeItem.ClearChoices();
    m_GameModeItem.AddChoice("VISIBLE CUES", "The typical rhythm game mode where notes appear on the track.");
    m_GameModeItem.AddChoice("AUDIBLE CUES 1",
                             "Listen to and repeat the audible note patterns.\nThis is a blind accessible mode.");
    m_GameModeItem.AddChoice("AUDIBLE CUES 2",
                             "Warning, this is an experimental mode.\nThe tutorials do not properly support this "
                             "mode.\nReact to audible cues for notes.\nThis is a blind accessible mode.");
    SelectStored(m_GameModeItem, game.m_GameMode);
    add(m_GameModeItem, false);

    // The stored value is the position in this list, not the number shown: "9" is stored as 0 and
    // "4" as 2.
    m_RhythmInputsItem.Init(menu, "NUMBER OF RHYTHM INPUTS", "", nullptr, nullptr);
    m_RhythmInputsItem.ClearChoices();
    m_RhythmInputsItem.AddChoice("9", "Use all 9 rhythm inputs (default).");
    m_RhythmInputsItem.AddChoice("5", "Use the four column notes and jump/wide notes.");
    m_RhythmInputsItem.AddChoice("4", "Use just the four column notes.");
    m_RhythmInputsItem.AddChoice("3", "Use the two center column notes and jump/wide notes.");
    m_RhythmInputsItem.AddChoice("2", "Use just the two center column notes.");
    m_RhythmInputsItem.AddChoice("1", "Use just the jump/wide notes.");
    SelectStored(m_RhythmInputsItem, game.m_NumberOfRhythmInputs);
    add(m_RhythmInputsItem, false);

    m_TimingDifficultyItem.Init(menu, "TIMING DIFFICULTY", "", nullptr, nullptr);
    m_TimingDifficultyItem.ClearChoices();
    m_TimingDifficultyItem.AddChoice("STRICT", "For players with rhythm game experience.");
    m_TimingDifficultyItem.AddChoice("MODERATE", "For average players.");
    m_TimingDifficultyItem.AddChoice("LOOSE", "For players that are new to rhythm games.");
    SelectStored(m_TimingDifficultyItem, game.m_TimingDifficulty);
    add(m_TimingDifficultyItem, true);

    m_KeyboardCommand.Init(menu, "KEYBOARD...", "Edit the keyboard buttons", &SettingsScreen::OnBindings, this);
    add(m_KeyboardCommand, false);
    m_GamepadCommand.Init(menu, "GAMEPAD...", "Edit gamepad settings", &SettingsScreen::OnBindings, this);
    add(m_GamepadCommand, false);
    m_ArcadeControllersCommand.Init(menu, "ARCADE STYLE CONTROLLERS...", "Change arcade style controller options",
                                    &SettingsScreen::OnArcadeControllers, this);
    add(m_ArcadeControllersCommand, false);

    m_SteeringSensitivityItem.Init(menu, "STEERING SENSITIVITY", "", game.m_SteeringSensitivity, 1, 5, nullptr,
                                   nullptr);
    add(m_SteeringSensitivityItem, true);
    // The game keeps volumes as fractions and the row shows whole percent, so 0.5 becomes 50; the
    // cast drops anything finer. OnItemChanged divides by 100 again.
    m_MasterVolumeItem.Init(menu, "MASTER VOLUME", "", static_cast<int>(game.m_MasterVolume * 100.0f), 1, 100,
                            changed, this);
    add(m_MasterVolumeItem, false);
    m_MusicVolumeItem.Init(menu, "MUSIC VOLUME", "", static_cast<int>(game.m_MusicVolume * 100.0f), 1, 100, changed,
                           this);
    add(m_MusicVolumeItem, false);
    m_SfxVolumeItem.Init(menu, "SOUND EFFECTS VOLUME", "", static_cast<int>(game.m_SfxVolume * 100.0f), 1, 100,
                         changed, this);
    add(m_SfxVolumeItem, false);

    m_SampleRateItem.Init(menu, "SAMPLE RATE CONVERSION", "Try changing this if you experience stuttering audio",
                          changed, this);
    m_SampleRateItem.ClearChoices();
    m_SampleRateItem.AddChoice("GOOD", "");
    m_SampleRateItem.AddChoice("FAST", "");
    // The stored quality starts at 1 and the choices at 0, so GOOD is 1 and FAST is 2.
    // OnItemChanged adds the 1 back.
    SelectStored(m_SampleRateItem, game.m_SampleRateConversionQuality - 1);
    add(m_SampleRateItem, true);

    // Fullscreen and vertical sync change nothing by themselves; they only light up the apply
    // command.
    booleanRow(m_FullscreenItem, "FULLSCREEN", "", game.m_Fullscreen);
    booleanRow(m_VerticalSyncItem, "VERTICAL SYNC", "Changing this may make the game run smoother.",
               game.m_VerticalSync);

    m_ResolutionItem.Init(menu, "FULLSCREEN RESOLUTION", "", changed, this);
    m_ResolutionItem.ClearChoices();
    // Starts with nothing selected, so a stored size that the display does not offer shows as no
    // choice. Applying then keeps the stored size.
    m_ResolutionItem.SetSelected(-1, false);
    // The list is global and outlives the screen, so entries from an earlier visit must go before
    // the indices are matched again.
    g_FullscreenModes.clear();
    int number = 1;
    for (const sf::VideoMode& mode : s_FullscreenModesSource()) {
        bool listed = false;
        for (const sf::FloatRect& rect : g_FullscreenModes)
            listed = listed || (rect.width == static_cast<float>(mode.width) &&
                                rect.height == static_cast<float>(mode.height));
        // The same size at another colour depth is one choice (the first kept).
        if (listed) continue;
        // The number advances only for sizes that are listed, so skipped duplicates leave no gaps
        // in the labels.
        const int index = m_ResolutionItem.AddChoice(ModeLabel(number++, mode.width, mode.height), "");
        // Comparing floats exactly is fine here, since pixel counts of this size are represented
        // without rounding.
        if (static_cast<float>(mode.width) == game.m_ScreenWidth &&
            static_cast<float>(mode.height) == game.m_ScreenHeight)
            m_ResolutionItem.SetSelected(index, false);
        // Must follow each AddChoice without exception, or every later choice would point to the
        // wrong size.
        g_FullscreenModes.push_back(
            sf::FloatRect(0.0f, 0.0f, static_cast<float>(mode.width), static_cast<float>(mode.height)));
    }
    add(m_ResolutionItem, false);

    m_ApplyVideoCommand.Init(menu, "APPLY VIDEO CHANGES", "", &SettingsScreen::OnApplyVideoChanges, this);
    m_ApplyVideoCommand.SetColor(0xFFFF88FFu);
    // Starts dimmed because nothing is waiting to be applied; OnItemChanged clears this when one
    // of the three video rows changes.
    m_ApplyVideoCommand.m_Dimmed = true;
    add(m_ApplyVideoCommand, true);

    booleanRow(m_BloomItem, "BLOOM", "Disable this if you experience low framerates.", game.m_Bloom);
    booleanRow(m_MotionBlurItem, "MOTION BLUR", "Disable this if you experience low framerates.",
               RelaxedLoad(game.m_MotionBlur));
    m_DrawDistanceItem.Init(menu, "DRAW DISTANCE", "Use the near setting if you experience low framerates.", changed,
                            this);
    m_DrawDistanceItem.ClearChoices();
    // The position is the stored value: NEAR is 0 and AUTOMATIC is 3.
    for (const char* choice : {"NEAR", "MEDIUM", "FAR", "AUTOMATIC"}) m_DrawDistanceItem.AddChoice(choice, "");
    SelectStored(m_DrawDistanceItem, game.m_DrawDistance);
    add(m_DrawDistanceItem, false);
    // The game keeps the target as a float, the row as a whole number from 24 to 500.
    m_FpsTargetItem.Init(menu, "FPS TARGET", "Automatic draw distance framerate target.",
                         static_cast<int>(game.m_DrawDistanceFPSTarget), 24, 500, changed, this);
    add(m_FpsTargetItem, true);

    // The key names are put into the text when the rows are built, so they show the bindings of
    // that moment and do not follow later changes.
    const std::string judgementHelp =
        "Adjustment to the judgement timing in milliseconds.\nMake this number smaller if your average timing is "
        "late.\nMake this number bigger if your average timing is early.\nUse [" +
        game.m_ButtonTimingUpMapping.ToString(false) + "] and [" + game.m_ButtonTimingDownMapping.ToString(false) +
        "] to adjust this\nduring gameplay";
    const std::string displayHelp =
        "Adjustment to the display timing in milliseconds\nSmaller numbers mean earlier display\nUse [" +
        game.m_DrawTimingUpMapping.ToString(false) + "] and [" + game.m_DrawTimingDownMapping.ToString(false) +
        "] to adjust this\nduring gameplay";
    // OnItemChanged has no branch for the two timing offsets, so the new numbers are stored by
    // WriteBack. Both run from -1000 to 1000 milliseconds.
    m_JudgementOffsetItem.Init(menu, "JUDGEMENT TIMING OFFSET", judgementHelp, game.m_ButtonTimingAdjustmentMS, -1000,
                               1000, changed, this);
    add(m_JudgementOffsetItem, false);
    m_DisplayOffsetItem.Init(menu, "DISPLAY TIMING OFFSET", displayHelp, game.m_DrawTimingAdjustmentMS, -1000, 1000,
                             changed, this);
    add(m_DisplayOffsetItem, true);

    m_MenuAnnouncerItem.Init(menu, "MENU ANNOUNCER", "", changed, this);
    m_MenuAnnouncerItem.ClearChoices();
    FillAnnouncerChoices(m_MenuAnnouncerItem, game.m_MenuAnnouncerSet, game.m_MenuAnnouncer);
    add(m_MenuAnnouncerItem, false);
    m_GameAnnouncerItem.Init(menu, "GAMEPLAY ANNOUNCER", "", changed, this);
    m_GameAnnouncerItem.ClearChoices();
    FillAnnouncerChoices(m_GameAnnouncerItem, game.m_GameAnnouncerSet, game.m_GameAnnouncer);
    add(m_GameAnnouncerItem, false);
    // Unlike the other volumes this one goes up to 200, which is stored as 2.0.
    m_AnnouncerVolumeItem.Init(menu, "ANNOUNCER VOLUME", "", static_cast<int>(game.m_AnnouncerVolume * 100.0f), 1,
                               200, changed, this);
    add(m_AnnouncerVolumeItem, true);

    m_ResetProgressCommand.Init(menu, "RESET MISSION PROGRESS",
                                "Resets mission progress.  This does not affect unlocked tracks.",
                                &SettingsScreen::OnResetMissionProgress, this);
    add(m_ResetProgressCommand, false);
    m_ResetUpgradesCommand.Init(menu, "RESET RIG UPGRADES",
                                "Resets all purchases and awards all credits for completed missions.",
                                &SettingsScreen::OnResetRigUpgrades, this);
    add(m_ResetUpgradesCommand, false);
    m_OpenDlcFolderCommand.Init(
        menu, "OPEN DLC FOLDER",
        "Opens the folder where DLC zip files can be placed.\nThe game must be restarted after installing DLC.",
        &SettingsScreen::OnOpenDlcFolder, this);
    add(m_OpenDlcFolderCommand, true);
    m_BackCommand.Init(menu, "BACK", "", &SettingsScreen::OnBackCommand, this);
    add(m_BackCommand, false);
}

// Copies the graphics rows that need no new window. It runs after a change to whichever row
// reports one, and again on applying; that is harmless, as it stores the same values again.
void SettingsScreen::ApplyImmediateVideoRows() {
    Game& game = *Game::Get();
    // The render thread reads it each frame.
    RelaxedStore(game.m_Bloom, m_BloomItem.m_Value);
    // The render thread adapts the draw distance from these while the screen is open.
    if (std::optional<int> distance = ChoiceIndex(m_DrawDistanceItem)) RelaxedStore(game.m_DrawDistance, *distance);
    // Stored with a relaxed write like its neighbours: each value stands alone, so no order
    // between them is promised to the reading thread.
    RelaxedStore(game.m_DrawDistanceFPSTarget, static_cast<float>(m_FpsTargetItem.m_Value));
    RelaxedStore(game.m_MotionBlur, m_MotionBlurItem.m_Value);
}

// Shared callback of the rows that act at once. It finds the row by comparing addresses, so a new
// row needs its own branch here or a place in WriteBack.
void SettingsScreen::OnItemChanged(void* context, MenuItem* item) {
    SettingsScreen& screen = *static_cast<SettingsScreen*>(context);
    Game& game = *Game::Get();
    if (item == &screen.m_MasterVolumeItem) RelaxedStore(game.m_MasterVolume, static_cast<float>(screen.m_MasterVolumeItem.m_Value) / 100.0f);
    if (item == &screen.m_MusicVolumeItem) RelaxedStore(game.m_MusicVolume, static_cast<float>(screen.m_MusicVolumeItem.m_Value) / 100.0f);
    if (item == &screen.m_SfxVolumeItem) RelaxedStore(game.m_SfxVolume, static_cast<float>(screen.m_SfxVolumeItem.m_Value) / 100.0f);
    if (item == &screen.m_SampleRateItem)
        if (std::optional<int> choice = ChoiceIndex(screen.m_SampleRateItem))
            game.m_SampleRateConversionQuality = *choice + 1;
    // These three only enable the apply command, so the window is not rebuilt while the player is
    // still choosing.
    if (item == &screen.m_FullscreenItem || item == &screen.m_VerticalSyncItem || item == &screen.m_ResolutionItem)
        screen.m_ApplyVideoCommand.m_Dimmed = false;
    if (item == &screen.m_MenuAnnouncerItem) {
        // Choosing "None" stores that word as the name and marks it as set. On the next visit it
        // matches no pack, which selects "None" again.
        game.m_MenuAnnouncer = screen.m_MenuAnnouncerItem.SelectedText();
        game.m_MenuAnnouncerSet = true;
    }
    if (item == &screen.m_GameAnnouncerItem) {
        game.m_GameAnnouncer = screen.m_GameAnnouncerItem.SelectedText();
        game.m_GameAnnouncerSet = true;
    }
    if (item == &screen.m_AnnouncerVolumeItem) {
        // Stored before the sample is played, so the player hears the announcer at the volume just
        // chosen.
        game.m_AnnouncerVolume = static_cast<float>(screen.m_AnnouncerVolumeItem.m_Value) / 100.0f;
        game.PlayAnnouncerEventForced("TitleScreen", 0.0f);
    }
    screen.ApplyImmediateVideoRows();
}

// Copies the rows that are not stored on change. Both OnBack and the destructor call it; a second
// call writes the same values, so running twice does no harm.
void SettingsScreen::WriteBack() {
    Game* game = Game::Get();
    if (!game || m_Menu.m_Items.empty()) return;  // never set up: nothing edited
    RelaxedStore(game->m_ButtonTimingAdjustmentMS, m_JudgementOffsetItem.m_Value);
    game->m_DrawTimingAdjustmentMS = m_DisplayOffsetItem.m_Value;
    // A stored value outside the choices shows none and stays as it was.
    if (std::optional<int> choice = ChoiceIndex(m_TimingDifficultyItem)) game->m_TimingDifficulty = *choice;
    // A relaxed store, as with the judgement offset above: these fields are written on their own
    // and carry no order with respect to others.
    if (std::optional<int> choice = ChoiceIndex(m_GameModeItem)) RelaxedStore(game->m_GameMode, *choice);
    if (std::optional<int> choice = ChoiceIndex(m_RhythmInputsItem)) game->m_NumberOfRhythmInputs = *choice;
    game->m_AnnouncerVolume = static_cast<float>(m_AnnouncerVolumeItem.m_Value) / 100.0f;
    game->m_SteeringSensitivity = m_SteeringSensitivityItem.m_Value;
}

// Unlike OnBack, the commands that open another screen neither write back nor save. Pending edits
// reach the game when the destructor of this screen runs.
void SettingsScreen::OnAccessibility(void* context) {
    (void)context;
    Game& game = *Game::Get();
    game.GoToScreen(std::make_unique<AccessibilityScreen>(0));
    PlayInstrument(&game.m_MenuSelectionInstrument, 0, 1.0f, 0, false);
}

void SettingsScreen::OnBindings(void* context) {
    SettingsScreen& screen = *static_cast<SettingsScreen*>(context);
    Game& game = *Game::Get();
    // One callback serves two commands, so the selected row decides: page 3 for the gamepad, 1 for
    // the keyboard. SetUp uses the same numbers to highlight the row again.
    const int page = screen.m_Menu.GetSelectedItem() == &screen.m_GamepadCommand ? 3 : 1;
    game.GoToScreen(std::make_unique<ButtonMappingScreen>(page));
    PlayInstrument(&game.m_MenuSelectionInstrument, 0, 1.0f, 0, false);
}

void SettingsScreen::OnArcadeControllers(void* context) {
    (void)context;
    Game& game = *Game::Get();
    game.GoToScreen(std::make_unique<MouseScreen>());
    PlayInstrument(&game.m_MenuSelectionInstrument, 0, 1.0f, 0, false);
}

// Stores all video values first and changes the window last, so the change happens once with the
// complete set.
void SettingsScreen::OnApplyVideoChanges(void* context) {
    SettingsScreen& screen = *static_cast<SettingsScreen*>(context);
    Game& game = *Game::Get();
    game.m_Fullscreen = screen.m_FullscreenItem.m_Value;
    // Is -1 when no listed size is selected; the stored size is then kept and the log says so.
    const int mode = screen.m_ResolutionItem.m_SelectedIndex;
    if (mode >= 0 && mode < static_cast<int>(g_FullscreenModes.size())) {
        game.m_ScreenWidth = g_FullscreenModes[static_cast<size_t>(mode)].width;
        game.m_ScreenHeight = g_FullscreenModes[static_cast<size_t>(mode)].height;
    } else {
        Logger::Get() << "no fullscreen mode chosen: the fullscreen resolution stays " << game.m_ScreenWidth << "x"
                      << game.m_ScreenHeight << "\n";
    }
    // There is no row for this value; applying video changes always turns it off.
    game.m_AntiAliasing = false;
    game.m_VerticalSync = screen.m_VerticalSyncItem.m_Value;
    screen.ApplyImmediateVideoRows();
    // Has to stay last, because the handler receives the game with the values stored above.
    s_ChangeVideoSettings(game);
}

// Asks which campaign, then whether to go ahead, and runs the reset only after a yes. The work is
// passed as a plain function pointer, so the callers' lambdas must capture nothing.
void SettingsScreen::AskReset(const std::string& question, void (*reset)(Campaign&)) {
    Game& game = *Game::Get();
    std::vector<std::string> names;
    // The names keep the order of m_Campaigns, which lets the chosen position serve as an index
    // later. A campaign without a title appears under its name.
    for (const auto& campaign : game.m_Campaigns)
        names.push_back(campaign->m_Title.empty() ? campaign->m_Name : campaign->m_Title);
    m_CampaignChoice.Open("SELECT A CAMPAIGN", names, 0, true, [this, question, reset](std::optional<int> chosen) {
        Game& g = *Game::Get();
        // No value means nothing was chosen. The range is tested against the list as it is now,
        // since the answer comes some frames after the names were gathered.
        if (!chosen || *chosen < 0 || *chosen >= static_cast<int>(g.m_Campaigns.size())) return;
        // A plain pointer that the question keeps until it is answered, so the campaign must stay
        // in m_Campaigns until then.
        Campaign* campaign = g.m_Campaigns[static_cast<size_t>(*chosen)].get();
        m_ResetQuestion.Ask(
            question,
            [campaign, reset](bool yes) {
                if (yes) reset(*campaign);
            },
            false);
    });
}

void SettingsScreen::OnResetMissionProgress(void* context) {
    static_cast<SettingsScreen*>(context)->AskReset("REALLY RESET MISSION PROGRESS?",
                                                    [](Campaign& c) { c.ResetProgress(); });
}

void SettingsScreen::OnResetRigUpgrades(void* context) {
    static_cast<SettingsScreen*>(context)->AskReset("REALLY RESET PURCHASES?", [](Campaign& c) { c.ResetPurchases(); });
}

void SettingsScreen::OnOpenDlcFolder(void* context) {
    (void)context;
    // The folder is created first, so that there is one to open even if no DLC was ever placed
    // there.
    platform::CreateDirectoryWin(".\\DLC");
    platform::OpenExternal(".\\DLC");
}

void SettingsScreen::OnBackCommand(void* context) { static_cast<SettingsScreen*>(context)->OnBack(); }

// True when Escape or one of the two back buttons went down in this frame; releases do not count.
bool SettingsScreen::BackRequested(const Game& game) {
    for (const sf::Event& event : game.m_FrameEvents)
        if (event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::Escape) return true;
    for (const ControllerEvent& event : game.m_FrameControllerEvents)
        if (event.released == 0 && (event.button == kSettingsButtonBack || event.button == kSettingsButtonB))
            return true;
    return false;
}

void SettingsScreen::Update() {
    Game& game = *Game::Get();
    // Runs before the campaign list, so a question opened by a choice made in this frame first
    // gets input in the next one. The key that picked the campaign therefore cannot also answer
    // the question.
    m_ResetQuestion.HandleInput();
    m_Menu.HandleInput();
    m_CampaignChoice.HandleInput();
    if (m_ResetQuestion.IsOpen() || m_CampaignChoice.IsOpen()) return;
    // The menu may have left the screen already (a command opened another).
    if (game.m_CurrentScreen.get() != this) return;
    // Reached only with both dialogs closed and this screen still current, so a back key neither
    // leaves from under a dialog nor replaces a screen that a command has just opened.
    if (BackRequested(game)) OnBack();
}

// WriteBack must come before SaveSettings, or the rows it stores would be missing from the saved
// settings. The screen is replaced as the final step.
void SettingsScreen::OnBack() {
    Game& game = *Game::Get();
    WriteBack();
    game.SaveSettings(true);
    PlayInstrument(&game.m_MenuSelectionInstrument, 0, 1.0f, 0, false);
    game.GoToScreen(std::make_unique<TitleScreen>());
}

void SettingsScreen::Draw() {
    Game& game = *Game::Get();
    const float n = static_cast<float>(m_Menu.m_Items.size());
    const float h = m_Menu.m_LineHeight;
    // Moves the menu up as it grows, by half its estimated height at 1.5 line heights per row.
    // With 20 rows of 0.02 that half is 0.3, so top is 0.5 - 0.3 - 0.056 = 0.144.
    const float top = 0.5f - n * h * 1.5f * 0.5f - 0.056f;
    game.DrawWaveformBackground();
    m_TitleText.Draw(0.1f, top - 0.05f, 1.0f);
    const float W = static_cast<float>(game.m_windowWidth.load(std::memory_order_relaxed));
    const float H = static_cast<float>(game.m_windowHeight.load(std::memory_order_relaxed));
    const float A = static_cast<float>(game.m_LayoutWidth.load(std::memory_order_relaxed));
    // Left edge of the centred layout, cut to a whole pixel: W = 2560 and A = 1920 give 320, and
    // the line runs from 512 to 2048.
    const float left = static_cast<float>(static_cast<int>(W / 2 - A / 2));
    // In pixels: 0.033 of the window height above the menu, just under where the title starts.
    const float lineY = (top - 0.05f + 0.017f) * H;
    game.SetPackedColor(255, 255, 255, 255);
    DrawLines(game, nullptr, left + 0.1f * A, lineY, left + 0.9f * A, lineY, 1.0f, false, nullptr);
    m_Menu.DrawAt(0.1f, top);
    // Dialogs are drawn after the menu so that they lie on top of it.
    if (m_ResetQuestion.IsOpen()) m_ResetQuestion.Draw();
    if (m_CampaignChoice.IsOpen()) m_CampaignChoice.Draw();
}

void SettingsScreen::Announce() {
    Narrator::Get().Narrate("Options, " + m_Menu.GetNarrationText(), false, true, false);
}
