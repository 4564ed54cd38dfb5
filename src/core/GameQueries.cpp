// Game-wide queries: editors and play state, feature switches, assists,
// campaign accessors, announcers and colours.
#include <algorithm>

#include "audio/Announcer.h"
#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "core/SeasonalEvent.h"
#include "editors/SongEditor.h"
#include "editors/TrackEditor.h"
#include "editors/WorldEditor.h"
#include "library/Course.h"
#include "ui/Narrator.h"

// Answers questions about the current state of the game: which editor is open, whether a restart
// or an intro skip is allowed, which abilities a mission grants, how large the handicap is and
// which colours to draw. SetCurrentEditor writes m_CurrentEditor, and Editing turns that pointer
// into the number IsInEditor builds on. The ability checks are ordered lists of rules in which the
// first one that applies decides, so moving a line changes the answer. The campaign pointer and
// the highlight fade are shared between threads, hence the relaxed loads and the mutex.
std::atomic<bool> g_EditorOpen{false};

// ---- Editors and play state ----

void Game::SetCurrentEditor(Editor* editor) {
    // All three editors are deactivated, not just the current one, before the new one is
    // activated. Editors that were not created are skipped.
    for (Editor* e : {static_cast<Editor*>(m_TrackEditor.get()), static_cast<Editor*>(m_SongEditor.get()),
                      static_cast<Editor*>(m_WorldEditor.get())})
        if (e) e->Deactivate();
    Editor* previous = m_CurrentEditor;
    m_CurrentEditor = editor;
    if (editor) {
        // Opening an editor ends score eligibility, and closing it here does not give it back.
        m_ScoreEligible = false;
        editor->Activate();
        const char* name = nullptr;
        if (editor == m_TrackEditor.get())
            name = "track editor";
        else if (editor == m_SongEditor.get())
            name = "song editor";
        else if (editor == m_WorldEditor.get())
            name = "world editor";
        if (name) Narrator::Get().Narrate(name, false, true, false);
        return;
    }
    if (previous) Narrator::Get().Narrate("editor exited", false, true, false);
    // Reached only when the editor is closed, because the branch above returns.
    m_RegenerateCommandsOnUnpause = true;
}

// Returns 1 for the song editor, 2 for the track editor, 3 for the world editor and 0 for none or
// any other.
int Game::Editing() const {
    // Must come first: with no current editor, the null pointer would equal that of an editor that
    // was never created.
    if (!m_CurrentEditor) return 0;
    if (m_CurrentEditor == m_SongEditor.get()) return 1;
    if (m_CurrentEditor == m_TrackEditor.get()) return 2;
    if (m_CurrentEditor == m_WorldEditor.get()) return 3;
    return 0;
}

bool Game::IsInEditor() const { return g_EditorOpen || Editing() != 0; }

bool Game::IsPaused() const { return m_Paused || m_ScrubPlaying; }

// The first special event with a rule of its own decides, even against a ranking course.
// HandlePauseInput uses this answer for pausing too.
bool Game::CanRestart() const {
    for (const auto& event : m_SpecialEvents)
        if (event)
            if (auto answer = event->RestartRule()) return *answer;
    return !(m_CurrentCourse && m_CurrentCourse->m_Ranking);
}

// Stricter than CanRestart: a course with a song list may restart only during its first song. The
// text can be filled in even when the answer is true, so callers must go by the bool.
std::pair<bool, std::string> Game::CanRestartWithReason() const {
    for (const auto& event : m_SpecialEvents)
        if (event)
            if (auto answer = event->RestartRule()) return {*answer, "can't restart"};
    if (!m_CurrentCourse) return {true, ""};
    if (m_CurrentCourse->m_Ranking) return {false, "Can't restart a ranking course."};
    if (!m_CurrentCourse->m_Songs.empty())
        return {m_CourseSongIndex == 0, "Can't restart a sequence that is underway."};
    return {true, ""};
}

bool Game::CanSkipIntro(float seconds) const {
    if (IsPaused() || m_CurrentEditor) return false;
    // The first note must be more than `seconds` away. For 3 s that is 132300 samples: with the
    // first note at 200000 and the song at 50000, 150000 remain and the skip is possible.
    if (static_cast<double>(m_FirstNoteSample - m_SongTime) <= static_cast<double>(seconds) * 44100.0) return false;
    if (!t_CurrentMission) return true;
    return t_CurrentMission->CanSkipIntro();
}

void Game::ResetForNewSong() {
    for (Editor* editor : m_Editors)
        if (editor) editor->OnSongStart();
    RelaxedStore(m_PracticeMode, false);
}

// ---- Gameplay switches and assist factors ----

bool Game::IsBoostAllowed() const {
    // Outside a mission everything is allowed. Inside one, the mission's override outranks the
    // random layout and the unlock, and its own m_BoostEnabled counts only when none of these has
    // answered.
    MissionNode* mission = t_CurrentMission;
    if (!mission) return true;
    if (auto answer = mission->AbilityOverride()) return *answer;
    if (m_CurrentCampaign && m_CurrentCampaign->m_RandomLayout) return true;
    if (m_UnlockedBoost) return true;
    return mission->m_BoostEnabled;
}

bool Game::IsHyperAllowed() const {
    MissionNode* mission = t_CurrentMission;
    if (!mission) return true;
    // Stands before the override, so this modifier forbids hyper whatever the later rules would
    // say.
    if (mission->HasModifier(7)) return false;
    if (auto answer = mission->AbilityOverride()) return *answer;
    if (m_CurrentCampaign && m_CurrentCampaign->m_RandomLayout) return true;
    if (m_UnlockedHyper) return true;
    return mission->m_HyperTutorial;
}

bool Game::IsSteeringAllowed() const {
    MissionNode* mission = t_CurrentMission;
    if (!mission) return true;
    if (auto answer = mission->AbilityOverride()) return *answer;
    if (m_CurrentCampaign && m_CurrentCampaign->m_RandomLayout) return true;
    // Placed above the unlock test, so at mission difficulty 1 a mission with boost enabled
    // refuses steering even to a player who has unlocked it. The override and the random layout
    // still win over it.
    if (m_CurrentCampaign && m_CurrentCampaign->m_MissionDifficulty == 1 && mission->m_BoostEnabled) return false;
    if (m_UnlockedSteering) return true;
    return mission->m_SteeringTutorial;
}

bool Game::IsShopAvailable() const {
    if (m_CurrentCampaign && m_CurrentCampaign->IsRoguelike()) return true;
    return m_UnlockedShop;
}

bool Game::ArePassiveItemsAvailable() const {
    // Any campaign not named "Default" opens passive items; the unlock matters only in that one or
    // without a campaign.
    if (m_CurrentCampaign && m_CurrentCampaign->m_Name != "Default") return true;
    return m_UnlockedPassiveItems;
}

bool Game::UsesHardHealthBar() const {
    // The HUD asks on the render thread while a song load sets the course.
    if (RelaxedLoad(m_CurrentCourse) != nullptr) return true;
    const Campaign* campaign = RelaxedLoad(m_CurrentCampaign);
    return campaign && campaign->m_HardHealthBar;
}

// Adds up the easings in use and caps the sum at 1. Timing difficulty 1 (0.1), three rhythm inputs
// (0.3) and a game speed of 0.9 (0.2) make 0.6; disabled holds raise it to 0.65 when assists are
// included. Accessible timing replaces the timing difficulty's share instead of adding to it.
float Game::HandicapFactor(bool includeAssists) const {
    float b = 0.0f;
    if (m_AccessibleTimingMode)
        b = 0.25f;
    else if (m_TimingDifficulty == 1)
        b = 0.1f;
    else if (m_TimingDifficulty == 2)
        b = 0.2f;
    static constexpr float kRhythmInputs[6] = {0.0f, 0.15f, 0.2f, 0.3f, 0.4f, 0.5f};
    if (m_NumberOfRhythmInputs >= 1 && m_NumberOfRhythmInputs <= 5) b += kRhythmInputs[m_NumberOfRhythmInputs];
    if (m_FlatTrackEnabled) b += 0.4f;
    // The limit just under 1 keeps rounding in a normal speed from counting. A speed of 0.75 adds
    // 0.5, and faster play adds nothing.
    if (m_GameSpeed < 0.999) b += static_cast<float>((1.0 - m_GameSpeed) * 2.0);
    if (includeAssists) {
        if (m_HoldsDisabled) b += 0.05f;
        if (m_DisableSimultaneousNotes) b += 0.05f;
        if (m_ReducedNoteFrequency) b += 0.15f;
    }
    return std::min(b, 1.0f);
}

int Game::GameModeForPlayer(int player) const {
    // The second player's own setting overrides the shared mode with 0, the value UsesAudibleCues
    // treats as having no audible cues.
    if (player > 0 && m_Player2UsesVisibleCues) return 0;
    return m_GameMode;
}

bool Game::UsesAudibleCues(int player) const {
    if (player > 0 && m_Player2UsesVisibleCues) return false;
    return m_GameMode != 0;
}

// Bit n stands for column n: 31 is columns 0 to 4, 15 is 0 to 3, 22 is 1, 2 and 4, 6 is 1 and 2,
// and 16 is column 4 alone. Other settings allow columns 0 to 15.
uint32_t Game::ActiveColumnMask() const {
    switch (m_NumberOfRhythmInputs) {
        case 1: return 31;
        case 2: return 15;
        case 3: return 22;
        case 4: return 6;
        case 5: return 16;
        default: return 65535;
    }
}

bool Game::RhythmInputUsed(int column) const {
    // Wrapped into 0..31 so a negative column never shifts by a negative count.
    int bit = ((column % 32) + 32) % 32;
    // Column -1 becomes bit 31, which is set in none of the masks, so it reads as unused.
    return (ActiveColumnMask() >> bit) & 1u;
}

// True unless some player finished ahead of the pace car. This is asked only in a course with race
// mode 2.
bool Game::PaceCarBeatPlayers() const {
    if (!m_CurrentCourse || m_RaceMode != 2) return false;
    const Car* pace = nullptr;
    for (const Car* car : m_ComputerCars)
        if (car && car->m_IsPaceCar) {
            pace = car;
            break;
        }
    if (!pace) return true;
    const int players = std::clamp(m_NumPlayers, 0, 2);
    for (int i = 0; i < players; ++i) {
        const Car& player = m_PlayerCars[i];
        // A player who has not finished cannot have won, so the check moves on to the next one.
        if (!player.m_Finished) continue;
        // Equal finish stamps go to the pace car, since only a smaller one beats it.
        if (!pace->m_Finished || player.m_FinishStamp < pace->m_FinishStamp) return false;
    }
    return true;
}

bool Game::IsPlayerTwoDevice(int deviceIndex) const {
    return m_NumPlayers == 2 && deviceIndex == m_SecondPlayerDeviceIndex;
}

// ---- Campaign, mission and catalogue accessors ----

// The current campaign changes on the main thread while the render thread draws
// the credits counter: every reader takes the pointer as a relaxed atomic.
int32_t* Game::CurrentCampaignCredits() {
    // Loaded once into a local, so the null test and the returned address concern the same
    // campaign. The result points into that campaign and is valid only as long as it exists.
    Campaign* campaign = RelaxedLoad(m_CurrentCampaign);
    return campaign ? &campaign->m_Credits : nullptr;
}

int32_t* Game::CurrentMissionDifficulty() {
    Campaign* campaign = RelaxedLoad(m_CurrentCampaign);
    return campaign ? &campaign->m_MissionDifficulty : nullptr;
}

int32_t* Game::CurrentRigTier() {
    Campaign* campaign = RelaxedLoad(m_CurrentCampaign);
    return campaign ? &campaign->m_RigClass : nullptr;
}

// Returns a copy of the first entry with this name, or a JSON null when any step of the lookup
// fails.
nlohmann::json Game::FindMissionDialog(const std::string& missionName) const {
    if (!m_CurrentCampaign) return nullptr;
    auto it = m_DialogData->find(m_CurrentCampaign->m_Name);
    if (it == m_DialogData->end() || !it->second.is_object()) return nullptr;
    auto missions = it->second.find("missions");
    if (missions == it->second.end() || !missions->is_array()) return nullptr;
    for (const auto& entry : *missions) {
        if (!entry.is_object()) continue;
        auto name = entry.find("name");
        // The type test has to precede get_ref, which throws when the value is not a string.
        if (name != entry.end() && name->is_string() && name->get_ref<const std::string&>() == missionName)
            return entry;
    }
    return nullptr;
}

const RigAppearance* Game::GetRigModel(int rig) const {
    if (rig < 0 || rig >= 7) return nullptr;
    return &m_PlayerRigAppearances[rig];
}

RigCustomization* Game::PlayerSlotEntry(int player) {
    if (player < 0 || player > 1) return nullptr;
    int rig = m_SelectedRig[player];
    // Each player has an entry for rigs 0 to 6; any other selection gives null instead of reading
    // past the row.
    if (rig < 0 || rig > 6) return nullptr;
    return &m_RigCustomization[player][rig];
}

// ---- Announcers ----

void Game::PlayAnnouncerEventForced(const std::string& eventName, float minimumIntervalSeconds) {
    if (!m_MenuAnnouncerSet) return;
    Announcer* announcer = Announcer::Find(m_MenuAnnouncer);
    if (!announcer) return;
    announcer->Play(eventName, minimumIntervalSeconds, true);
}

void Game::SelectDefaultAnnouncers() {
    // With no announcers the flags stay unset, so a later call can still choose. Choices already
    // made are kept.
    if (g_Announcers.empty()) return;
    const std::string& first = g_Announcers.begin()->first;
    if (!m_MenuAnnouncerSet) {
        m_MenuAnnouncer = first;
        m_MenuAnnouncerSet = true;
    }
    if (!m_GameAnnouncerSet) {
        m_GameAnnouncer = first;
        m_GameAnnouncerSet = true;
    }
}

// ---- Colours ----

namespace {
// Blends linearly over 500 ms, then halves red, green and blue but not alpha. Going from red 0 to
// 200, 250 ms gives 100 and so returns 50; after the fade it returns 100. It takes no lock, so
// callers must hold m_HighlightMutex while passing in the fade's members.
sf::Color FadeBetween(sf::Color from, sf::Color to, int32_t elapsedMs) {
    // A fade that has not started yet shows the previous colour.
    const int32_t t = std::max(0, elapsedMs);
    sf::Color c = to;
    if (t <= 500) {
        float f = static_cast<float>(t) / 500.0f;
        auto blend = [f](uint8_t a, uint8_t b) {
            return static_cast<uint8_t>(static_cast<float>(a) * (1.0f - f) + static_cast<float>(b) * f);
        };
        c = sf::Color(blend(from.r, to.r), blend(from.g, to.g), blend(from.b, to.b), blend(from.a, to.a));
    }
    c.r /= 2;
    c.g /= 2;
    c.b /= 2;
    return c;
}
}  // namespace

sf::Color Game::FadedHighlightColor() const {
    const int32_t now = GetClockMilliseconds();
    // Both colours and the start time must belong to the same fade, so they are read under one
    // lock.
    std::lock_guard<std::mutex> lock(m_HighlightMutex);
    return FadeBetween(m_HighlightPreviousColor, m_HighlightNewColor, now - m_HighlightFadeStartMs);
}

void Game::StartHighlightFade(sf::Color to, int32_t startMs, bool keepPrevious) {
    const int32_t now = GetClockMilliseconds();
    std::lock_guard<std::mutex> lock(m_HighlightMutex);
    if (!keepPrevious)
        m_HighlightPreviousColor = FadeBetween(m_HighlightPreviousColor, m_HighlightNewColor, now - m_HighlightFadeStartMs);
    m_HighlightNewColor = to;
    // The start may lie ahead of the current time; until then FadeBetween holds the previous
    // colour.
    m_HighlightFadeStartMs = startMs;
}

// The two types of a line pair share one setting: 5 and 6 use the sixth entry, 7 and 8 the
// seventh. Unknown types come out white.
sf::Color Game::NoteColorForType(int noteType) const {
    int setting;
    if (noteType >= 0 && noteType <= 4)
        setting = noteType;
    else if (noteType == 5 || noteType == 6)
        setting = 5;
    else if (noteType == 7 || noteType == 8)
        setting = 6;
    else
        return sf::Color(255, 255, 255, 255);
    int entry = m_NoteColor[setting];
    // A setting outside 0 to 13 must not index m_LaneColors, so it gives white as well.
    if (entry < 0 || entry > 13) return sf::Color(255, 255, 255, 255);
    return m_LaneColors[entry];
}

void Game::SetPackedColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Red takes the lowest byte and alpha the highest: (1, 2, 3, 4) is stored as 0x04030201. One
    // atomic word means a reader of m_PackedColor cannot see channels from two different colours.
    m_PackedColor.store(static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
                            (static_cast<uint32_t>(b) << 16) | (static_cast<uint32_t>(a) << 24),
                        std::memory_order_relaxed);
    m_DrawColor = sf::Color(r, g, b, a);
}

bool Game::UseSecondCubeMap() const {
    // Without a world editor the answer is false. Otherwise the eye must be strictly below the
    // threshold height.
    return m_WorldEditor && m_WorldEditor->m_UseSecondCubeMap &&
           m_WorldEditor->m_CubeMapThreshold > m_ViewTransform.m_EyePosition.y;
}

void Game::ResizePlayerLists(int index) {
    if (index < 0) return;
    for (Car& car : m_PlayerCars) {
        // The list is cut or extended to end at this index: for index 2 it has three entries, with
        // 0 and 1 kept if they existed. The last one is then overwritten with the car's present
        // judgements and finish time.
        car.m_PerSongResults.resize(static_cast<size_t>(index) + 1);
        car.m_PerSongResults[static_cast<size_t>(index)] = Car::SongResult{car.m_Judgements, car.m_FinishRaceTime};
    }
}

void Game::ClearPerPlayerList() {
    for (Car& car : m_PlayerCars) car.m_PerSongResults.clear();
}
