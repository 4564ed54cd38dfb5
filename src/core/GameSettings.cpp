/*
 * Loads the player's settings from one JSON object in the game folder and writes them back.
 * Loading assigns values straight to the Game members, replaces those that would break an index or
 * the song clock, and hands the nested parts to the customization and product objects. Saving
 * builds a fresh object from the same members, so a key must be spelled and converted alike on
 * both sides; the slot tables serve both directions for that reason. A file that cannot be read or
 * parsed is set aside under another name, and the game goes on with the values it has at that
 * point.
 */
#include "core/GameSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "audio/Announcer.h"
#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/JsonHelpers.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "library/ProductManager.h"
#include "library/SortMethod.h"
#include "platform/Paths.h"
#include "story/Customization.h"
#include "story/RigNames.h"
#include "world/BookmarkedColors.h"

using nlohmann::json;

namespace {

// Initial values that out-of-range stored values fall back to.
constexpr int kInitialNoteColor[7] = {0, 2, 4, 1, 13, 9, 6};
constexpr int kInitialAudioCueSound[10] = {0, 1, 2, 3, 4, 8, 7, 5, 6, 9};
// Both counts are exclusive upper limits: a note colour may be 0 to 13 and a cue sound 0 to 9. The
// tables above must stay inside them, since their entries are used without a further test.
constexpr int kNoteColorPaletteSize = 14;
constexpr int kAudioCueSoundCount = 10;
// Both ends are allowed speeds.
constexpr double kMinGameSpeed = 0.1;
constexpr double kMaxGameSpeed = 2.0;

// Without any announcer pack the two announcer keys are not written.
bool AnyAnnouncerPackLoaded() { return !g_Announcers.empty(); }

// Returns a reference into s, or to one shared null when s is not an object or lacks the key.
// Lookups can therefore be chained without tests in between, but the result must not outlive s.
const json& Member(const json& s, const char* key) {
    static const json null;
    if (!s.is_object()) return null;
    auto it = s.find(key);
    return it == s.end() ? null : *it;
}

// Only writes the log line; the caller puts the initial value back itself, after this call, so
// that the log shows the rejected value.
void LogOutOfRange(const std::string& key, const std::string& value) {
    Logger::Get() << "settings value out of range, using its initial value: " << key << " = " << value << "\n";
}

// Float settings stored as whole numbers: read as ints, kept as floats.
float ReadWholeFloat(const json& s, const char* key, float current) {
    // Converting a float outside the int range is undefined behaviour, so the fallback is limited
    // first. 2147483520 is the largest float below 2^31. The negated tests also catch NaN, which
    // ends up at the lower limit. The fallback loses its fraction: 1279.6 is passed on as 1279.
    float clamped = current;
    if (!(clamped > -2147483648.0f)) clamped = -2147483648.0f;
    if (!(clamped < 2147483520.0f)) clamped = 2147483520.0f;
    return static_cast<float>(JsonGetIntOr(s, key, static_cast<int>(clamped)));
}

// Cuts towards zero, so 2.9 gives 2 and -2.9 gives -2. NaN gives 0, and values beyond the int
// range give the nearest int limit instead of an undefined conversion.
int TruncateToInt(float x) {
    if (!(x > -2147483648.0f)) return x != x ? 0 : INT32_MIN;
    if (!(x < 2147483520.0f)) return INT32_MAX;
    return static_cast<int>(x);
}

// Keyboard, gamepad and mouse keys in file order.
struct SlotKey {
    const char* key;
    // Index into the binding array that belongs to the table: m_KeyBindings, m_ControllerBindings
    // or m_MouseBindings. The slot enums are separate, so a row must not move from one table to
    // another.
    int slot;
};

// LoadSettings and SaveSettings both walk this table, so a new row is read and written without
// further code. The numbered buttons are not listed here; they have loops of their own.
constexpr SlotKey kKeySlots[] = {
    {"moveLeft0", KeySlot::MoveLeft0},   {"moveLeft1", KeySlot::MoveLeft1},
    {"moveRight0", KeySlot::MoveRight0}, {"moveRight1", KeySlot::MoveRight1},
    {"boost0", KeySlot::Boost0},         {"boost1", KeySlot::Boost1},
    {"dedicatedHyper0", KeySlot::DedicatedHyper0}, {"dedicatedHyper1", KeySlot::DedicatedHyper1},
    {"pause", KeySlot::Pause},           {"NarrateHelp", KeySlot::NarrateHelp},
};

// The mixed capitals are part of the stored names. JSON keys are case sensitive, so tidying one up
// would make bindings in existing files go unfound.
constexpr SlotKey kControllerSlots[] = {
    {"controllerMoveLeft0", ControllerSlot::MoveLeft0},
    {"controllerMoveLeft1", ControllerSlot::MoveLeft1},
    {"controllerMoveRight0", ControllerSlot::MoveRight0},
    {"controllerMoveRight1", ControllerSlot::MoveRight1},
    {"controllerBoost0", ControllerSlot::Boost0},
    {"controllerBoost1", ControllerSlot::Boost1},
    {"controllerDedicatedHyper0", ControllerSlot::DedicatedHyper0},
    {"controllerDedicatedHyper1", ControllerSlot::DedicatedHyper1},
    {"ControllerPause", ControllerSlot::Pause},
    {"ControllerNarrateHelp", ControllerSlot::NarrateHelp},
};

// Each movement has one main and one alternate entry here, unlike the numbered 0 and 1 pairs of
// the other two tables.
constexpr SlotKey kMouseSlots[] = {
    {"MouseMoveLeft", MouseSlot::MoveLeft},
    {"MouseMoveLeftAlternate", MouseSlot::MoveLeftAlternate},
    {"MouseMoveRight", MouseSlot::MoveRight},
    {"MouseMoveRightAlternate", MouseSlot::MoveRightAlternate},
    {"MouseBoost", MouseSlot::Boost},
    {"MouseDedicatedHyper", MouseSlot::DedicatedHyper},
    {"MousePause", MouseSlot::Pause},
};

// Joins name and number without a separator: "noteColor" and 3 give "noteColor3".
std::string Indexed(const char* key, int i) { return key + std::to_string(i); }

}  // namespace

// Mirrors 1 to 5 inputs into levels 5 to 1, so 2 inputs become level 4. Any other count, including
// the 9 used for a missing key, becomes level 0.
int RhythmInputsToLevel(int inputs) { return inputs >= 1 && inputs <= 5 ? 6 - inputs : 0; }

// Inverse of RhythmInputsToLevel for levels 1 to 5. Level 0 is written as 9, so a file that held 7
// comes back from a save with 9.
int LevelToRhythmInputs(int level) { return level >= 1 && level <= 5 ? 6 - level : 9; }

// The path has a Windows separator, so it must go through platform::NativePath or
// NativePathChecked before the standard library can open it.
std::string SettingsFilePath() { return GameFolderPath() + "\\settings.json"; }

// A settings file that exists but cannot be read is kept beside itself before
// the first save replaces it, so the player's hand edits are not lost.
void KeepUnreadableSettingsFile(const std::string& path) {
    namespace fs = std::filesystem;
    // The name is fixed and an existing copy is overwritten, so only the latest unreadable file is
    // kept.
    const std::string kept = path + ".unreadable";
    // The error code overloads report a failed copy or move through ec instead of throwing, which
    // matters because LoadSettings calls this from inside its catch block.
    std::error_code ec;
    fs::copy_file(path, kept, fs::copy_options::overwrite_existing, ec);
    // What cannot be copied can still be moved aside.
    if (ec) fs::rename(path, kept, ec);
    // ec belongs to whichever step ran last: a rename that succeeds clears the copy's error, so
    // the log reports a failure only if both steps failed.
    if (ec) Logger::Get() << "could not keep the unreadable settings file: " << ec.message() << "\n";
    else Logger::Get() << "unreadable settings file kept as " << kept << "\n";
}

void ReportSettingsSaveFailure() {
    // The log line keeps the failure visible before any message can be drawn.
    Logger::Get() << "Save settings failed!\n";
    // No Game instance may exist yet, and then the log line is the only report.
    if (Game* game = Game::Get()) game->PostScreenMessage("Save settings failed!", false);
}

// The members must hold their initial values before this runs, because many of them serve as the
// fallback for their own key. Values are assigned one by one as they are read, so an error halfway
// keeps what was read up to there.
void Game::LoadSettings() {
    Logger& log = Logger::Get();
    log << "Loading settings\n";
    std::string path = platform::NativePath(SettingsFilePath());
    std::ifstream file;
    // A directory of that name is ruled out first, since on Linux opening one for reading can
    // succeed and only the later read fails.
    if (!path.empty() && !platform::DirectoryExistsOnDisk(SettingsFilePath()))
        file.open(path, std::ios::in | std::ios::binary);
    if (!file.is_open()) {
        std::error_code ec;
        // Tells a file that exists but would not open from one that is not there. The first is
        // kept aside; the second is an ordinary start without settings. Neither sets
        // m_SettingsFileFound.
        if (!path.empty() && std::filesystem::is_regular_file(path, ec)) {
            log << "settings file load error\n";
            KeepUnreadableSettingsFile(path);
            return;
        }
        log << "no settings file\n";
        return;
    }
    // Set once the file is open and before it is parsed, so it stays true even when the contents
    // turn out to be broken.
    m_SettingsFileFound = true;
    try {
        // The whole text is read first because the nesting depth has to be known before the parser
        // builds anything.
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Logging the settings and copying them recurse once per nesting level.
        if (FileSystem::JsonNestingTooDeep(text)) throw std::length_error("settings nest too deeply");
        // The stream reader takes the one object and leaves what follows it, so
        // a stray brace after a hand edit costs nothing.
        std::istringstream in(text);
        // Malformed text throws at the extraction below, before the first setting is assigned, so
        // in that case the members keep their earlier values.
        json s;
        in >> s;
        log << s << "\n";

        // Two kinds of fallback are used from here on. A literal, as here, resets the setting when
        // its key is missing; passing the member itself keeps the value the game already had.
        m_DrawTimingAdjustmentMS = JsonGetIntOr(s, "drawTimingAdjustmentMS", 0);
        m_ButtonTimingAdjustmentMS = JsonGetIntOr(s, "buttonTimingAdjustmentMS", 0);
        m_Fullscreen = JsonGetBoolOr(s, "fullscreen", m_Fullscreen);
        m_GameMode = JsonGetIntOr(s, "gameMode", 0);
        m_Player2UsesVisibleCues = JsonGetBoolOr(s, "player2UsesVisibleCues", m_Player2UsesVisibleCues);
        m_TimingDifficulty = JsonGetIntOr(s, "timingDifficulty", 0);
        m_AskedIfPlayerWantsToUseLooseTiming = JsonGetBoolOr(s, "m_AskedIfPlayerWantsToUseLooseTiming", false);
        // The file holds a boolean but the member is a number, and only 1 counts as on.
        // SaveSettings makes the same test.
        m_Narration = JsonGetBoolOr(s, "narration", m_Narration == 1) ? 1 : 0;
        m_NarrationSpeed = JsonGetIntOr(s, "narrationSpeed", 0);
        m_NarrationVolume = JsonGetIntOr(s, "narrationVolume", m_NarrationVolume);
        m_ClipboardNarration = JsonGetBoolOr(s, "clipboardNarration", m_ClipboardNarration);
        m_PlayConfirmationCues = JsonGetBoolOr(s, "playConfirmationCues", m_PlayConfirmationCues);
        m_PlayJudgementSounds = JsonGetBoolOr(s, "PlayJudgementSounds", m_PlayJudgementSounds);
        m_PanZigZagAudioCues = JsonGetBoolOr(s, "PanZigZagAudioCues", m_PanZigZagAudioCues);
        m_CnrSectionSize = JsonGetIntOr(s, "cnrSectionSize", m_CnrSectionSize);
        m_AudioCuesGap = JsonGetIntOr(s, "audioCuesGap", m_AudioCuesGap);
        m_HoldsDisabled = JsonGetBoolOr(s, "holdsDisabled", false);
        m_HighContrast = JsonGetBoolOr(s, "highContrast", false);
        m_LessFlashing = JsonGetBoolOr(s, "lessFlashing", false);
        m_SlowerScrollSpeed = JsonGetBoolOr(s, "slowerScrollSpeed", false);
        // Zero or negative speed would freeze or reverse song time.
        m_GameSpeed = JsonGetDoubleOr(s, "gameSpeed", 1.0);
        // Written as a negated range so that NaN fails too. A speed outside the range goes back to
        // 1.0 and not to the nearest limit: 2.5 becomes 1.0, not 2.0.
        if (!(m_GameSpeed >= kMinGameSpeed && m_GameSpeed <= kMaxGameSpeed)) {
            LogOutOfRange("gameSpeed", std::to_string(m_GameSpeed.load()));
            m_GameSpeed = 1.0;
        }
        // Note colours index the lane palette.
        for (int i = 0; i < 7; ++i) {
            std::string key = Indexed("noteColor", i);
            m_NoteColor[i] = JsonGetIntOr(s, key.c_str(), m_NoteColor[i]);
            // A bad colour falls back to the one for its own lane: 14 in noteColor4 becomes 13,
            // the fifth entry of the initial table.
            if (m_NoteColor[i] < 0 || m_NoteColor[i] >= kNoteColorPaletteSize) {
                LogOutOfRange(key, std::to_string(m_NoteColor[i]));
                m_NoteColor[i] = kInitialNoteColor[i];
            }
        }
        m_DisableSimultaneousNotes = JsonGetBoolOr(s, "disableSimultaneousNotes", false);
        m_AccessibleTimingMode = JsonGetBoolOr(s, "accessibleTimingMode", false);
        // A boolean under this key takes precedence over the numeric one, and true means level 2.
        // SaveSettings writes only the numeric key, where level 2 becomes 4 inputs and reads back
        // as level 2.
        const json& simplified = Member(s, "simplifiedNotePatterns");
        if (simplified.is_boolean())
            m_NumberOfRhythmInputs = simplified.get<bool>() ? 2 : 0;
        else
            m_NumberOfRhythmInputs = RhythmInputsToLevel(JsonGetIntOr(s, "NumberOfRhythmInputs", 9));
        m_OnNoteVibrations = JsonGetIntOr(s, "onNoteVibrations", 0);
        m_OnBeatVibrations = JsonGetIntOr(s, "onBeatVibrations", 0);
        m_VibrateWhenUsingKeyboard = JsonGetBoolOr(s, "vibrateWhenUsingKeyboard", false);
        m_TriggerSensitivity = JsonGetIntOr(s, "triggerSensitivity", m_TriggerSensitivity);
        // Out of range means back to the middle step, not to the nearest end: both 0 and 9 become
        // 3. The thumbstick setting follows the same rule.
        if (m_TriggerSensitivity < 1 || m_TriggerSensitivity > 5) m_TriggerSensitivity = 3;
        m_ThumbstickSensitivity = JsonGetIntOr(s, "thumbstickSensitivity", m_ThumbstickSensitivity);
        if (m_ThumbstickSensitivity < 1 || m_ThumbstickSensitivity > 5) m_ThumbstickSensitivity = 3;
        // An older file's keyboard-only key wins over the shared one.
        m_SteeringSensitivity = JsonGetIntOr(s, "SteeringSensitivity", m_SteeringSensitivity);
        // The value just read is the fallback here, so the shared key stands when this one is
        // missing. SaveSettings writes only the shared key, which ends the override after the next
        // save.
        m_SteeringSensitivity = JsonGetIntOr(s, "KeyboardSteeringSensitivity", m_SteeringSensitivity);
        m_ReducedNoteFrequency = JsonGetBoolOr(s, "reducedNoteFrequency", false);
        m_HelperClapEnabled = JsonGetBoolOr(s, "helperClapEnabled", false);
        m_MetronomeEnabled = JsonGetBoolOr(s, "metronomeEnabled", false);
        m_ReturnCursorOnPause = JsonGetBoolOr(s, "returnCursorOnPause", false);
        m_AudioScrubbingEnabled = JsonGetBoolOr(s, "audioScrubbingEnabled", m_AudioScrubbingEnabled);
        m_EditorAutosave = JsonGetBoolOr(s, "EditorAutosave", m_EditorAutosave);
        m_TapToBoostEnabled = JsonGetBoolOr(s, "tapToBoostEnabled", false);
        m_SteeringAssistEnabled = JsonGetBoolOr(s, "steeringAssistEnabled", false);
        m_FlatTrackEnabled = JsonGetBoolOr(s, "FlatTrackEnabled", false);
        // Cue sounds index the ten cue tables.
        for (int i = 0; i < 10; ++i) {
            std::string key = Indexed("audioCueSound2", i);
            // One array holds both halves of the cue settings: sounds at 0 to 9 and their panning
            // at 10 to 19, so audioCuePanning3 goes to entry 13.
            m_AudioCueSettings[i] = JsonGetIntOr(s, key.c_str(), m_AudioCueSettings[i]);
            if (m_AudioCueSettings[i] < 0 || m_AudioCueSettings[i] >= kAudioCueSoundCount) {
                LogOutOfRange(key, std::to_string(m_AudioCueSettings[i]));
                m_AudioCueSettings[i] = kInitialAudioCueSound[i];
            }
            m_AudioCueSettings[10 + i] =
                JsonGetIntOr(s, Indexed("audioCuePanning", i).c_str(), m_AudioCueSettings[10 + i]);
        }
        // Antialiasing is written but always starts off.
        m_AntiAliasing = false;
        m_VerticalSync = JsonGetBoolOr(s, "verticalsync", m_VerticalSync);
        m_Bloom = JsonGetBoolOr(s, "bloom", m_Bloom);
        m_DrawDistance = JsonGetIntOr(s, "drawDistance", m_DrawDistance);
        m_DrawDistanceFPSTarget = JsonGetFloatOr(s, "drawDistanceFPSTarget", m_DrawDistanceFPSTarget);
        m_MotionBlur = JsonGetBoolOr(s, "motionBlur", m_MotionBlur);
        m_AudioMode = JsonGetIntOr(s, "audioMode", m_AudioMode);
        m_SampleRateConversionQuality = JsonGetIntOr(s, "sampleRateConversionQuality", 1);
        // Unlike the sensitivities, this one moves to the nearest limit: 0 becomes 1 and 5 becomes
        // 2.
        if (m_SampleRateConversionQuality < 1) m_SampleRateConversionQuality = 1;
        if (m_SampleRateConversionQuality > 2) m_SampleRateConversionQuality = 2;
        m_ScreenWidth = ReadWholeFloat(s, "screenWidth", m_ScreenWidth);
        m_ScreenHeight = ReadWholeFloat(s, "screenHeight", m_ScreenHeight);
        m_WindowX = ReadWholeFloat(s, "windowx", m_WindowX);
        m_WindowY = ReadWholeFloat(s, "windowy", m_WindowY);
        m_WindowW = ReadWholeFloat(s, "windoww", m_WindowW);
        m_WindowH = ReadWholeFloat(s, "windowh", m_WindowH);
        m_Maximized = JsonGetBoolOr(s, "maximized", m_Maximized);
        // The member is whole but the file may hold a fraction, so the number is read as a float
        // and cut: 2.7 gives 2.
        m_ScoreModeScrollSpeed = TruncateToInt(
            JsonGetFloatOr(s, "scoreModeScrollSpeed", static_cast<float>(m_ScoreModeScrollSpeed)));
        m_ShowLeaderboardGhosts = JsonGetBoolOr(s, "showLeaderboardGhosts", m_ShowLeaderboardGhosts);
        m_MasterVolume = JsonGetFloatOr(s, "masterVolume", m_MasterVolume);
        m_MusicVolume = JsonGetFloatOr(s, "musicVolume", m_MusicVolume);
        m_AudioCuesVolume = JsonGetFloatOr(s, "audioCuesVolume", m_AudioCuesVolume);
        m_SfxVolume = JsonGetFloatOr(s, "sfxVolume", m_SfxVolume);
        m_AnnouncerVolume = JsonGetFloatOr(s, "AnnouncerVolume", m_AnnouncerVolume);
        auto menuAnnouncer = JsonGetOptionalString(s, "MenuAnnouncer");
        // Whether the key was present is kept apart from the name, because the name alone cannot
        // tell a missing key from a stored empty string. SaveSettings writes the key only when
        // this flag is set.
        m_MenuAnnouncerSet = menuAnnouncer.has_value();
        m_MenuAnnouncer = menuAnnouncer.value_or(std::string());
        auto gameAnnouncer = JsonGetOptionalString(s, "GameAnnouncer");
        m_GameAnnouncerSet = gameAnnouncer.has_value();
        m_GameAnnouncer = gameAnnouncer.value_or(std::string());
        // A sort method that is not a string ends the reading here.
        std::string sortName = s.value("sortMethod", std::string("Alphabetical"));
        // The map runs from mode to name, so finding a mode by its name takes a walk through it. A
        // name that matches no entry leaves m_SortMethod unchanged.
        for (const auto& [mode, name] : g_SortMethodNames)
            if (sortName == name) {
                m_SortMethod = mode;
                break;
            }

        // Keyboard bindings.
        m_ScrollSpeedUpMapping = JsonReadKeyBinding(s, "m_ScrollSpeedUpMapping", m_ScrollSpeedUpMapping);
        m_ScrollSpeedDownMapping = JsonReadKeyBinding(s, "m_ScrollSpeedDownMapping", m_ScrollSpeedDownMapping);
        m_ButtonTimingUpMapping = JsonReadKeyBinding(s, "m_ButtonTimingUpMapping", m_ButtonTimingUpMapping);
        m_ButtonTimingDownMapping = JsonReadKeyBinding(s, "m_ButtonTimingDownMapping", m_ButtonTimingDownMapping);
        m_DrawTimingUpMapping = JsonReadKeyBinding(s, "m_DrawTimingUpMapping", m_DrawTimingUpMapping);
        m_DrawTimingDownMapping = JsonReadKeyBinding(s, "m_DrawTimingDownMapping", m_DrawTimingDownMapping);
        for (int i = 0; i < 9; ++i) {
            // The nine button slots are reached by offset, so Button0 and ButtonAlternate0 must
            // each start a run of nine consecutive slots. The gamepad and mouse loops rely on the
            // same layout.
            KeyBinding& primary = m_KeyBindings[KeySlot::Button0 + i];
            KeyBinding& alternate = m_KeyBindings[KeySlot::ButtonAlternate0 + i];
            primary = JsonReadKeyBinding(s, Indexed("Button", i).c_str(), primary);
            alternate = JsonReadKeyBinding(s, Indexed("ButtonAlternate", i).c_str(), alternate);
        }
        // The current binding is the fallback, so a file that lacks one of these keys leaves that
        // control as it was.
        for (const auto& k : kKeySlots) m_KeyBindings[k.slot] = JsonReadKeyBinding(s, k.key, m_KeyBindings[k.slot]);

        // Gamepad bindings: integers only.
        for (int i = 0; i < 9; ++i) {
            int32_t& primary = m_ControllerBindings[ControllerSlot::Button0 + i];
            int32_t& alternate = m_ControllerBindings[ControllerSlot::ButtonAlternate0 + i];
            primary = JsonGetIntegerOr(s, Indexed("ControllerButton", i).c_str(), primary);
            alternate = JsonGetIntegerOr(s, Indexed("ControllerButtonAlternate", i).c_str(), alternate);
        }
        for (const auto& k : kControllerSlots)
            m_ControllerBindings[k.slot] = JsonGetIntegerOr(s, k.key, m_ControllerBindings[k.slot]);

        // Other controllers and mouse steering.
        m_EnableDirectInputAxes = JsonGetBoolOr(s, "EnableDirectInputAxes", m_EnableDirectInputAxes);
        m_DirectInputDeviceIndex = JsonGetIntOr(s, "DirectInputDeviceIndex", m_DirectInputDeviceIndex);
        // A negative index would pass the input thread's "no such device" test.
        if (m_DirectInputDeviceIndex < 0) {
            LogOutOfRange("DirectInputDeviceIndex", std::to_string(m_DirectInputDeviceIndex));
            m_DirectInputDeviceIndex = 0;
        }
        m_EnableDirectInputButtons = JsonGetBoolOr(s, "EnableDirectInputButtons", m_EnableDirectInputButtons);
        m_EnableMouseDirectionalInput =
            JsonGetBoolOr(s, "EnableMouseDirectionalInput", m_EnableMouseDirectionalInput);
        m_DirectionalMouseSensitivity =
            JsonGetFloatOr(s, "directionalMouseSensitivity2", m_DirectionalMouseSensitivity);

        // Mouse bindings.
        for (int i = 0; i < 9; ++i) {
            MouseBinding& b = m_MouseBindings[MouseSlot::Button0 + i];
            b = JsonReadMouseBinding(s, Indexed("MouseButton", i).c_str(), b);
        }
        for (const auto& k : kMouseSlots)
            m_MouseBindings[k.slot] = JsonReadMouseBinding(s, k.key, m_MouseBindings[k.slot]);

        // Colour bookmarks: a bad element ends the reading.
        const json& bookmarks = Member(s, "BookmarkedColors");
        // The list is cleared only when the file has an array for it; a missing key leaves the
        // current colours in place.
        if (bookmarks.is_array()) {
            g_BookmarkedColors.clear();
            for (const json& c : bookmarks) {
                // An entry of the wrong shape is skipped and the rest still load. Four elements
                // with a non-number among them get past this test, and the conversion below then
                // throws into the catch block.
                if (!c.is_array() || c.size() != 4) continue;
                g_BookmarkedColors.emplace_back(c[0].get<float>(), c[1].get<float>(), c[2].get<float>(),
                                                c[3].get<float>());
            }
        }

        const json& rigs = Member(s, "RigCustomization");
        // Colours are filed under the rig's short name followed by the player number, 0 or 1. A
        // rig without an entry gets null passed to LoadColors, which matches SaveSettings leaving
        // such rigs out.
        if (rigs.is_object()) {
            for (int player = 0; player < 2; ++player)
                for (int rig = 0; rig < 7; ++rig)
                    m_RigCustomization[player][rig].LoadColors(
                        Member(rigs, Indexed(g_RigShortNames.at(rig).c_str(), player).c_str()));
        }
        // Both calls below receive null when their section is missing. The document they point
        // into is destroyed at the end of the try block.
        Customization::Get().LoadBadges(Member(s, "Customization"));
        ProductManager::Get().SetSavedSettings(Member(s, "ProductManager"));
    } catch (...) {
        log << "settings file load error\n";
        // Closed before the file is copied or moved, because Windows can refuse to rename a file
        // that is still open.
        file.close();
        KeepUnreadableSettingsFile(path);
    }
    file.close();
    log << "done loading settings\n";
}

// Gathers the settings first and touches the disk only afterwards. logIt controls the dump of the
// contents; failures are logged either way.
void Game::SaveSettings(bool logIt) {
    // Starts empty and not from the old file, so keys that are not written below disappear on the
    // next save. That includes the older simplifiedNotePatterns and KeyboardSteeringSensitivity,
    // which LoadSettings still accepts.
    json s = json::object();
    s["drawTimingAdjustmentMS"] = m_DrawTimingAdjustmentMS;
    s["buttonTimingAdjustmentMS"] = m_ButtonTimingAdjustmentMS;
    s["fullscreen"] = m_Fullscreen;
    s["gameMode"] = m_GameMode;
    s["player2UsesVisibleCues"] = m_Player2UsesVisibleCues;
    s["timingDifficulty"] = m_TimingDifficulty;
    s["m_AskedIfPlayerWantsToUseLooseTiming"] = m_AskedIfPlayerWantsToUseLooseTiming;
    s["narration"] = m_Narration == 1;
    s["narrationSpeed"] = m_NarrationSpeed;
    s["narrationVolume"] = m_NarrationVolume;
    s["clipboardNarration"] = m_ClipboardNarration;
    s["playConfirmationCues"] = m_PlayConfirmationCues;
    s["PlayJudgementSounds"] = m_PlayJudgementSounds;
    s["PanZigZagAudioCues"] = m_PanZigZagAudioCues;
    s["cnrSectionSize"] = m_CnrSectionSize;
    s["audioCuesGap"] = m_AudioCuesGap;
    s["holdsDisabled"] = m_HoldsDisabled;
    s["highContrast"] = m_HighContrast;
    s["lessFlashing"] = m_LessFlashing;
    s["slowerScrollSpeed"] = m_SlowerScrollSpeed;
    // The atomic is read explicitly, so the JSON object receives a plain number.
    s["gameSpeed"] = m_GameSpeed.load();
    for (int i = 0; i < 7; ++i) s[Indexed("noteColor", i)] = m_NoteColor[i];
    s["disableSimultaneousNotes"] = m_DisableSimultaneousNotes;
    s["accessibleTimingMode"] = m_AccessibleTimingMode;
    s["NumberOfRhythmInputs"] = LevelToRhythmInputs(m_NumberOfRhythmInputs);
    s["onNoteVibrations"] = m_OnNoteVibrations;
    s["onBeatVibrations"] = m_OnBeatVibrations;
    s["vibrateWhenUsingKeyboard"] = m_VibrateWhenUsingKeyboard;
    s["triggerSensitivity"] = m_TriggerSensitivity;
    s["thumbstickSensitivity"] = m_ThumbstickSensitivity;
    s["SteeringSensitivity"] = m_SteeringSensitivity;
    s["reducedNoteFrequency"] = m_ReducedNoteFrequency;
    s["helperClapEnabled"] = m_HelperClapEnabled;
    s["metronomeEnabled"] = m_MetronomeEnabled;
    s["returnCursorOnPause"] = m_ReturnCursorOnPause;
    s["audioScrubbingEnabled"] = m_AudioScrubbingEnabled;
    s["EditorAutosave"] = m_EditorAutosave;
    s["tapToBoostEnabled"] = m_TapToBoostEnabled;
    s["steeringAssistEnabled"] = m_SteeringAssistEnabled;
    s["FlatTrackEnabled"] = m_FlatTrackEnabled;
    for (int i = 0; i < 10; ++i) {
        s[Indexed("audioCueSound2", i)] = m_AudioCueSettings[i];
        // The same split at entry 10 as in LoadSettings: the panning of cue 3 comes from entry 13.
        s[Indexed("audioCuePanning", i)] = m_AudioCueSettings[10 + i];
    }
    s["antialiasing"] = m_AntiAliasing;
    s["verticalsync"] = m_VerticalSync;
    s["bloom"] = m_Bloom;
    s["drawDistance"] = m_DrawDistance;
    s["drawDistanceFPSTarget"] = m_DrawDistanceFPSTarget;
    s["motionBlur"] = RelaxedLoad(m_MotionBlur);
    s["audioMode"] = m_AudioMode;
    s["sampleRateConversionQuality"] = m_SampleRateConversionQuality;
    s["screenWidth"] = m_ScreenWidth;
    s["screenHeight"] = m_ScreenHeight;
    s["windowx"] = m_WindowX;
    s["windowy"] = m_WindowY;
    s["windoww"] = m_WindowW;
    s["windowh"] = m_WindowH;
    s["maximized"] = m_Maximized;
    s["scoreModeScrollSpeed"] = m_ScoreModeScrollSpeed;
    s["showLeaderboardGhosts"] = m_ShowLeaderboardGhosts;
    s["masterVolume"] = m_MasterVolume;
    s["musicVolume"] = m_MusicVolume;
    s["audioCuesVolume"] = m_AudioCuesVolume;
    s["sfxVolume"] = m_SfxVolume;
    s["AnnouncerVolume"] = m_AnnouncerVolume;
    if (AnyAnnouncerPackLoaded()) {
        if (m_MenuAnnouncerSet) s["MenuAnnouncer"] = m_MenuAnnouncer;
        if (m_GameAnnouncerSet) s["GameAnnouncer"] = m_GameAnnouncer;
    }
    auto sortName = g_SortMethodNames.find(m_SortMethod);
    // A mode without a name is stored under the name of mode 0, so the map must keep an entry for
    // 0; at() throws without one.
    s["sortMethod"] = sortName != g_SortMethodNames.end() ? sortName->second : g_SortMethodNames.at(0);

    JsonWriteKeyBinding(s, "m_ScrollSpeedUpMapping", m_ScrollSpeedUpMapping);
    JsonWriteKeyBinding(s, "m_ScrollSpeedDownMapping", m_ScrollSpeedDownMapping);
    JsonWriteKeyBinding(s, "m_ButtonTimingUpMapping", m_ButtonTimingUpMapping);
    JsonWriteKeyBinding(s, "m_ButtonTimingDownMapping", m_ButtonTimingDownMapping);
    JsonWriteKeyBinding(s, "m_DrawTimingUpMapping", m_DrawTimingUpMapping);
    JsonWriteKeyBinding(s, "m_DrawTimingDownMapping", m_DrawTimingDownMapping);
    // Slots and key names have to match the loops in LoadSettings, or a binding would come back on
    // a different button after a restart.
    for (int i = 0; i < 9; ++i) {
        JsonWriteKeyBinding(s, Indexed("Button", i).c_str(), m_KeyBindings[KeySlot::Button0 + i]);
        JsonWriteKeyBinding(s, Indexed("ButtonAlternate", i).c_str(), m_KeyBindings[KeySlot::ButtonAlternate0 + i]);
    }
    for (const auto& k : kKeySlots) JsonWriteKeyBinding(s, k.key, m_KeyBindings[k.slot]);
    for (int i = 0; i < 9; ++i) {
        JsonSetInt(s, Indexed("ControllerButton", i).c_str(), m_ControllerBindings[ControllerSlot::Button0 + i]);
        JsonSetInt(s, Indexed("ControllerButtonAlternate", i).c_str(),
                   m_ControllerBindings[ControllerSlot::ButtonAlternate0 + i]);
    }
    for (const auto& k : kControllerSlots) JsonSetInt(s, k.key, m_ControllerBindings[k.slot]);
    s["EnableDirectInputAxes"] = m_EnableDirectInputAxes;
    s["DirectInputDeviceIndex"] = m_DirectInputDeviceIndex;
    s["EnableDirectInputButtons"] = m_EnableDirectInputButtons;
    s["EnableMouseDirectionalInput"] = m_EnableMouseDirectionalInput;
    s["directionalMouseSensitivity2"] = m_DirectionalMouseSensitivity;
    for (int i = 0; i < 9; ++i)
        JsonWriteMouseBinding(s, Indexed("MouseButton", i).c_str(), m_MouseBindings[MouseSlot::Button0 + i]);
    for (const auto& k : kMouseSlots) JsonWriteMouseBinding(s, k.key, m_MouseBindings[k.slot]);

    json bookmarks = json::array();
    // The braces build an array of four numbers in the order r, g, b, a. LoadSettings depends on
    // both the length and the order.
    for (const auto& c : g_BookmarkedColors) bookmarks.push_back({c.r, c.g, c.b, c.a});
    s["BookmarkedColors"] = std::move(bookmarks);
    json rigs = json::object();
    for (int player = 0; player < 2; ++player)
        for (int rig = 0; rig < 7; ++rig) {
            json colors = m_RigCustomization[player][rig].SaveColors();
            // Null from SaveColors means there is nothing to store, so the rig gets no key at all.
            if (!colors.is_null()) rigs[Indexed(g_RigShortNames.at(rig).c_str(), player)] = std::move(colors);
        }
    s["RigCustomization"] = std::move(rigs);
    s["Customization"] = Customization::Get().SaveBadges();
    s["ProductManager"] = ProductManager::Get().SaveSettings();

    // The folder has to exist before the file can be written, as on a first run.
    platform::CreateDirectoryWin(GameFolderPath());
    auto target = platform::NativePathChecked(SettingsFilePath());
    // A read-only settings file is the player's choice: leave it as it is.
    if (!target || target->empty() || FileSystem::ReadOnlyOnDisk(*target)) {
        // A path that cannot be resolved and a read-only file end here alike, with the message
        // shown and nothing written.
        ReportSettingsSaveFailure();
        return;
    }
    // Comes after the target check, so the contents are logged only when a write is about to be
    // tried.
    if (logIt) {
        Logger::Get() << "saving settings\n";
        Logger::Get() << s << "\n";
    }
    // Filled in by the write to name the step that failed, so the log says more than the general
    // message the player sees.
    std::string failedStep;
    if (!FileSystem::WriteFileAtomically(*target, s.dump(), &failedStep)) {
        Logger::Get() << "settings save: " << failedStep << " failed\n";
        ReportSettingsSaveFailure();
    }
}
