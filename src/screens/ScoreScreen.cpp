/*
 * Settles a finished race and shows its result: it banks coins, stores records and mission counts,
 * unlocks difficulties and fills a table with one value column per player. Nearly all of this
 * happens once, in SetUp, and the order matters because later steps read what earlier ones wrote
 * into the Game, the cars and the row texts. The shared switches are m_Failed, t_CurrentMission
 * and the race mode, where mode 1 is judged by accuracy and mode 2 by time and place. Missions
 * count successes and failures, while races outside them can set records.
 */
#include "screens/ScoreScreen.h"

#include <SFML/Window/Keyboard.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <sstream>

#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "campaign/Progress.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/Logger.h"
#include "library/Course.h"
#include "library/PlayableBase.h"
#include "library/PlayerCourseRanks.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"
#include "library/PlayableCard.h"
#include "library/TrackInfoTexts.h"
#include "story/LoadoutItem.h"

namespace {

constexpr int kButtonA = 2;

// 0 none, 1 bronze, 2 silver, 3 gold, 4 double gold, 5 triple gold, 6 quadruple gold.
const char* const kBandEvents[] = {"ScoreScreenSuccess",          "ScoreScreenBronzeMedal",
                                   "ScoreScreenSilverMedal",      "ScoreScreenGoldMedal",
                                   "ScoreScreenDoubleGoldMedal",  "ScoreScreenTripleGoldMedal",
                                   "ScoreScreenQuadrupleGoldMedal"};

// The screen has headers for two players, so the count is held to 1 or 2; a count of 0 still
// reports player 1.
int PlayerCount(const Game& game) { return std::clamp(game.m_NumPlayers, 1, 2); }

std::string PercentText(float fraction) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(2) << fraction * 100.0f;
    return text.str();
}

}  // namespace

ScoreScreen::ScoreScreen(bool failed) : m_Failed(failed) {
    m_DrawRaceBehind = false;
    m_FastInput = 0;
}

ScoreScreen::~ScoreScreen() { m_ResultMusic.Stop(); }

// A course takes precedence over the song, so records made in a course go to the course and not to
// the song that was played last. The result can be null, and callers have to check it.
PlayableBase* ScoreScreen::ReportedPlayable() {
    Game* game = Game::Get();
    if (!game) return nullptr;
    if (game->m_CurrentCourse) return game->m_CurrentCourse;
    return game->CurrentSongData();
}

// Returns an index into kBandEvents, so the bands and that table must change together. Lower
// bounds are inclusive and tested from the top: 0.97 gives 4 and 0.96 gives 3. The top band needs
// exactly 1.0, so 0.99999 gets 5 although PercentText rounds it to 100.00.
int ScoreScreen::AccuracyBand(float accuracy) {
    if (accuracy == 1.0f) return 6;
    if (accuracy >= 0.99f) return 5;
    if (accuracy >= 0.97f) return 4;
    if (accuracy >= 0.95f) return 3;
    if (accuracy >= 0.9f) return 2;
    if (accuracy >= 0.85f) return 1;
    return 0;
}

// Takes a length in samples at 44100 per second. For 5534550 samples t is 125.5, so minutes is 2,
// seconds is 125 - 120 = 5 and millis is 500, which prints as 2'05"500.
std::string ScoreScreen::FinishTimeText(int64_t samples) {
    float t = static_cast<float>(samples) / 44100.0f;
    // A negative count, such as the -1 of a song without a finish, prints as 0'00"000.
    if (!(t > 0.0f)) t = 0.0f;
    const float f = std::floor(t);
    const auto minutes = static_cast<int64_t>(t / 60.0f);
    const auto seconds = static_cast<int64_t>(f) - 60 * minutes;
    // Cut off, not rounded, so a fraction just under one second stays at 999 and needs no carry
    // into the seconds.
    const auto millis = static_cast<int64_t>((t - f) * 1000.0f);
    std::ostringstream text;
    text << minutes << "'" << std::setw(2) << std::setfill('0') << seconds << '"' << std::setw(3)
         << std::setfill('0') << millis;
    return text.str();
}

// After CombineCourse the judgements are the sum over the course, so this is then the accuracy of
// the whole course.
float ScoreScreen::Accuracy(int p) const { return Game::Get()->m_PlayerRigs[p].m_Judgements.GetAccuracy(); }

// Leaves out empty entries, cars without a racer and pace cars. A race against nothing but a pace
// car therefore counts as having no rivals, and winning it neither unlocks a difficulty nor marks
// one as beaten.
int ScoreScreen::RivalCount() {
    const Game& game = *Game::Get();
    return static_cast<int>(std::count_if(game.m_ComputerCars.begin(), game.m_ComputerCars.end(),
                                          [](const Car* rig) { return rig && rig->m_Racer && !rig->m_IsPaceCar; }));
}

// The answer for the average timing row is settled only once FillValues has run for each player,
// since that is where the row gets switched on. Row numbers outside the table are refused.
bool ScoreScreen::IsRowShown(int row) const {
    const int mode = Game::Get()->m_RaceMode;
    switch (row) {
        case Row_Place: return mode == 2;
        case Row_Time:
        case Row_TopSpeed: return mode == 0 || mode == 2;
        case Row_AverageTiming: return m_ShowAverageTiming;
        default: return row >= 0 && row < kRowCount;
    }
}

void ScoreScreen::SetUp() {
    Game& game = *Game::Get();
    // 1. The playable being reported; none for a song outside the catalogue.
    PlayableBase* playable = ReportedPlayable();
    // 2-4.
    CreditCoins();
    // Must follow CreditCoins, because the credits line includes the coins just counted.
    SetUpTexts();
    // Must come before the player loop: for a course it replaces each car's judgements and time by
    // totals, which the records and the table then read.
    DecideRecordResults();
    // 5.
    for (int p = 0; p < PlayerCount(game); ++p) {
        // Records are written before the track info texts are refreshed and before the table is
        // filled.
        RecordPlayer(p, playable);
        UpdateTrackInfoTexts(nullptr);
        FillValues(p);
    }
    // 6.
    m_Rows[Row_Time].m_Label.SetString("TIME (" + GetTimingWindowName(game.m_TimingDifficulty) + ")");
    m_ScreenStartMs.store(game.GetClockMilliseconds(), std::memory_order_relaxed);
    m_ConfirmMs.store(0, std::memory_order_relaxed);
    // 7.
    Logger::Get() << WritePlayLog();
    // 8-12.
    UnlockRivalDifficulty();
    UnlockCourseDifficulty();
    if (MissionNode* mission = t_CurrentMission) mission->OnRankedRaceWon(m_Failed);
    PlayVerdict();
    // Comes last so that records, counters, unlocks and play time are all settled before it runs.
    SaveScores();
}

// All players' coins go into one sum. A failed race adds nothing, and a wrecked or inactive car's
// coins are left out.
void ScoreScreen::CreditCoins() {
    Game& game = *Game::Get();
    m_CoinsCredited = 0;
    if (!m_Failed)
        for (const Car& rig : game.m_PlayerRigs)
            if (rig.m_Active && !rig.m_Wrecked) m_CoinsCredited += rig.m_CoinsCollected;
    // There may be no campaign credits to add to, in which case the pointer is null and the sum is
    // used just for the text.
    if (int32_t* credits = game.CurrentCampaignCredits()) *credits += m_CoinsCredited;
}

void ScoreScreen::SetUpTexts() {
    Game& game = *Game::Get();
    KeyBinding enter;
    enter.key = sf::Keyboard::Enter;
    m_ContinueButton.Init({0.154f, 0.952f, 0.25f, 0.018f}, &game.m_FontRajdhaniBold, "CONTINUE", kButtonA, enter, -1,
                          nullptr);
    m_ButtonLayout.AddWidget(&m_ContinueButton);

    m_HeadingText.SetFont(&game.m_FontRajdhaniRegular, 0.034f, 1);
    m_HeadingText.SetString("THIS ROUND");
    m_CreditsText.SetFont(&game.m_FontRajdhaniRegular, 0.034f, 2);
    // The two amounts stay apart: 150 credits and 12 coins read "+150 CREDITS (+12)", and without
    // coins the bracket is dropped.
    std::string credits = "+" + std::to_string(game.m_CreditsEarned) + " CREDITS";
    if (m_CoinsCredited != 0) credits += " (+" + std::to_string(m_CoinsCredited) + ")";
    m_CreditsText.SetString(credits);

    const sf::Color clear(0, 0, 0, 0);
    const sf::Color headerColors[2] = {sf::Color(226, 158, 62, 255), sf::Color(150, 180, 225, 255)};
    for (int i = 0; i < 2; ++i) {
        m_PlayerHeaders[i].SetFont(&game.m_FontRajdhaniBold, 0.013f, 1);
        m_PlayerHeaders[i].SetString(i == 0 ? "PLAYER 1" : "PLAYER 2");
        m_PlayerHeaders[i].SetColors(headerColors[i], clear);
    }
    const std::string timing = GetTimingWindowName(game.m_TimingDifficulty);
    // Matched to the rows by position, so a row added to the Row_ values needs its label at the
    // same place.
    const std::string labels[kRowCount] = {"PLACE",       "TIME (" + timing + ")", "TOP SPEED",    "ACCURACY (" + timing + ")",
                                           "HIGHEST COMBO", "SYNCHRONIZED",       "GREAT",        "GOOD",
                                           "BAD/MISSED",  "HOLDS/LANES",          "AVERAGE TIMING"};
    for (int row = 0; row < kRowCount; ++row) {
        m_Rows[row].m_Label.SetFont(&game.m_FontRajdhaniBold, 0.013f, 1);
        m_Rows[row].m_Label.SetString(labels[row]);
        for (RenderText& value : m_Rows[row].m_Values) value.SetFont(&game.m_FontRobotoMonoLight, 0.013f, 1);
    }
    m_NewRecordText.SetFont(&game.m_FontRobotoMonoLight, 0.013f, 1);
    m_NewRecordText.SetString("NEW RECORD");
    m_NewRecordText.SetColors(sf::Color(255, 255, 0, 255), clear);
    m_RivalUnlockText.SetFont(&game.m_FontRajdhaniBold, 0.013f, 2);
    m_RivalUnlockText.SetString("NEW RIVAL DIFFICULTY UNLOCKED");
    m_RivalUnlockText.SetColors(sf::Color(255, 255, 0, 255), clear);
}

// A failed race, a mission or a race that is not eligible sets no record. In those cases a course
// is not combined either, and the cars keep their judgements as they are.
void ScoreScreen::DecideRecordResults() {
    Game& game = *Game::Get();
    if (m_Failed || t_CurrentMission || !game.m_ScoreEligible) {
        m_RecordResults = false;
        return;
    }
    m_RecordResults = true;
    if (game.m_CurrentCourse) CombineCourse();
}

// Overwrites each car's judgements and finish time with sums over its songs. Songs finished in 100
// and 90 seconds with an unfinished one between them add up to 190 seconds. The sums start from
// zero and read the per-song results, not the fields they replace.
void ScoreScreen::CombineCourse() {
    Game& game = *Game::Get();
    game.ResizePlayerLists(game.m_CourseSongIndex);
    for (Car& rig : game.m_PlayerRigs) {
        JudgementCounts sum;
        int64_t time = 0;
        for (const Car::SongResult& song : rig.m_PerSongResults) {
            sum += song.m_Counts;
            // A song a rig did not finish adds no time (its -1 is "none").
            time += std::max<int64_t>(song.m_FinishTime, 0);
        }
        rig.m_Judgements = sum;
        rig.m_FinishRaceTime = time;
    }
    // Runs after the loop, when the cars already hold their course totals.
    SavePlayerCourseRank(PlayerCourseRanks::Get(), *game.m_CurrentCourse);
}

// Updates the best values of one player's run in the playable, then the mission's counters. The
// two parts are independent: missions make no records but still count here, and a null playable
// skips just the records.
void ScoreScreen::RecordPlayer(int p, PlayableBase* playable) {
    Game& game = *Game::Get();
    Car& rig = game.m_PlayerRigs[p];
    const JudgementCounts& counts = rig.m_Judgements;
    // The clamps keep both indices inside the record tables, five difficulties by three timing
    // windows. A playable without a selectable difficulty uses column 0 whatever level the car
    // had.
    const int d = playable && playable->HasSelectableDifficulty() ? std::clamp(rig.m_RigLevel, 0, 4) : 0;
    const int t = std::clamp(game.m_TimingDifficulty, 0, 2);
    m_NewRecord[p] = false;
    if (m_RecordResults && playable) {
        if (game.m_RaceMode == 1) {
            const float a = Accuracy(p);
            // A tie is not a new record. Players are recorded one after the other, so with the
            // same level and an old best of 0.90, a 0.95 by player 1 and a 0.93 by player 2 mark
            // player 1 alone.
            if (a > playable->m_Score[d][t]) {
                playable->m_Score[d][t] = a;
                m_NewRecord[p] = true;
            }
            // Tested apart from the score, so a run below the best accuracy can still earn it. A
            // later run does not clear the flag here.
            if (counts.m_Notes == rig.m_Combo) playable->m_FullCombo[d][t] = true;
        } else if (game.m_RaceMode == 2 && rig.m_Finished) {
            const float s = static_cast<float>(rig.m_FinishRaceTime) / 44100.0f;
            float& best = playable->m_BestTime[d][t];
            // 0 means that no time is stored yet. Without the second test the first finish could
            // not be recorded, since no real time is below 0.
            if (best > s || best == 0.0f) {
                best = s;
                m_NewRecord[p] = true;
            }
            const int32_t current = game.m_ArcadeRivalDifficulty;
            int32_t& beaten = playable->m_BestRivalsBeaten[d][t];
            // Needs first place against at least one real rival, and only raises the stored
            // difficulty. It does not depend on the time being a record.
            if (RivalCount() > 0 && rig.m_FinalPlace == 1 && current > beaten) beaten = current;
        }
    }
    if (MissionNode* mission = t_CurrentMission) {
        const int32_t* tier = game.CurrentMissionDifficulty();
        // The counters have four entries. A missing or out-of-range tier is logged, with -1
        // standing for missing, instead of being used as an index.
        if (tier && *tier >= 0 && *tier <= 3) {
            int32_t* counters = m_Failed ? mission->m_Failures : mission->m_Successes;
            counters[*tier] += 1;
        } else {
            Logger::Get() << "ScoreScreen: mission difficulty " << (tier ? *tier : -1)
                          << " is outside 0..3; no success or failure counted\n";
        }
    }
}

// Writes every cell, also for rows that the current mode hides; IsRowShown decides what is
// displayed.
void ScoreScreen::FillValues(int p) {
    Game& game = *Game::Get();
    const Car& rig = game.m_PlayerRigs[p];
    const JudgementCounts& c = rig.m_Judgements;
    const auto set = [&](int row, const std::string& text) { m_Rows[row].m_Values[p].SetString(text); };
    set(Row_Place, rig.m_FinalPlace > 0 ? std::to_string(rig.m_FinalPlace) : "DNF");
    set(Row_Time, rig.m_Finished ? FinishTimeText(rig.m_FinishRaceTime) : "DNF");
    set(Row_TopSpeed, std::to_string(static_cast<int>(100.0f / SpeedFactor(rig.m_TopSpeedReached))) + "%");
    set(Row_Accuracy, PercentText(Accuracy(p)) + "%");
    set(Row_HighestCombo, std::to_string(rig.m_MaxCombo));
    set(Row_Synchronized, std::to_string(c.m_Sync));
    set(Row_Great, std::to_string(c.m_Great));
    set(Row_Good, std::to_string(c.m_Good));
    set(Row_BadMissed, std::to_string(c.m_Bad) + " / " + std::to_string(c.m_Miss));
    set(Row_HoldsLanes, std::to_string(c.m_HoldsKept) + " / " + std::to_string(c.m_HoldsKept + c.m_HoldsDropped));

    const std::vector<float>& offsets = rig.m_Offsets;
    m_HasAverageOffset[p] = !offsets.empty();
    m_AverageOffsetSeconds[p] = 0.0f;
    if (!offsets.empty()) {
        // Summed in double so that adding many small offsets to a growing total loses less
        // precision.
        double sum = 0.0;
        for (float offset : offsets) sum += offset;
        m_AverageOffsetSeconds[p] = static_cast<float>(sum / static_cast<double>(offsets.size()));
    }
    // The row needs more than 100 offsets from one player, so a mean of just a few hits is not
    // enough: 100 keep it off, 101 turn it on.
    if (offsets.size() > 100) m_ShowAverageTiming = true;
    std::string timing;
    // Without offsets there is no mean to show, also when the other player's
    // offsets show the row.
    if (m_ShowAverageTiming && m_HasAverageOffset[p]) {
        // Rounded to whole milliseconds before the sign is read. A mean of -0.0123 s becomes -12
        // and reads "12 ms EARLY", while 0.0004 s becomes 0 and gets neither word.
        const long r = std::lround(m_AverageOffsetSeconds[p] * 1000.0f);
        timing = std::to_string(std::labs(r)) + " ms " + (r > 0 ? "LATE" : r < 0 ? "EARLY" : "");
    }
    set(Row_AverageTiming, timing);
}

// Describes player 1's race as text and leaves the writing to the caller. It must run after
// FillValues, whose time cell it quotes, and only once per race, because it also adds to the total
// play time.
std::string ScoreScreen::WritePlayLog() {
    Game& game = *Game::Get();
    const Car& rig = game.m_PlayerRigs[0];
    const JudgementCounts& c = rig.m_Judgements;
    MissionNode* mission = t_CurrentMission;
    PlayableBase* playable = ReportedPlayable();
    const int64_t songLength = game.m_SongEndSample;
    const int64_t finishPosition = game.m_FinishSongTime;
    const double gameSpeed = game.m_GameSpeed.load();
    const int32_t* tier = game.CurrentMissionDifficulty();

    std::ostringstream log;
    log << "######################### PLAY LOG START #########################\n";
    log << "\ttiming mode: " << game.m_TimingDifficulty << "\n";
    log << "\tMission: " << (mission ? mission->m_Name + " - " + mission->m_Title : std::string("free play")) << "\n";
    log << "\tgame mode: " << game.m_GameMode << "\n";
    if (mission) {
        log << "\tMission difficulty: " << (tier && *tier == 1 ? "standard" : "challenge") << "\n";
        // Guards the four-entry mission counters; any other tier prints zeros.
        const bool inRange = tier && *tier >= 0 && *tier <= 3;
        const int i = inRange ? *tier : 0;
        log << "\tAttempts: " << (inRange ? mission->m_Attempts[i] : 0)
            << " Successes: " << (inRange ? mission->m_Successes[i] : 0)
            << " Failures: " << (inRange ? mission->m_Failures[i] : 0) << "\n";
    }
    log << "\tTrack: " << (playable ? playable->GetName() : std::string()) << " " << DifficultyName(rig.m_RigLevel)
        << "\n";
    log << "\ttime: " << m_Rows[Row_Time].m_Values[0].GetString() << "\n";
    log << "\ttimepc: " << static_cast<float>(rig.m_FinishRaceTime) / static_cast<float>(songLength) << "\n";
    // Bad and missed notes earn nothing. With 100 notes and 10 holds the maximum is 1030; 80
    // synchronized, 15 great, 5 good and 9 kept holds make 800 + 120 + 25 + 27 = 972. Excluded
    // points are shown as taken off the maximum.
    const int points = 10 * c.m_Sync + 8 * c.m_Great + 5 * c.m_Good + 3 * c.m_HoldsKept;
    const int max = 10 * c.m_Notes + 3 * c.m_Holds;
    log << "\tscore: " << c.GetAccuracy() << " --- " << points << "/(" << max << "-" << c.m_ExcludedPoints << "="
        << max - c.m_ExcludedPoints << ")\n";
    log << "\tsync: " << c.m_Sync << "\n";
    log << "\tperf: " << c.m_Great << "\n";
    log << "\tgood: " << c.m_Good << "\n";
    log << "\tbad:  " << c.m_Bad << "\n";
    log << "\tmiss: " << c.m_Miss << "\n";
    const int judged = c.m_Sync + c.m_Great + c.m_Good + c.m_Bad + c.m_Miss;
    // The division is done in float, so a race without a judged note prints a not-a-number value
    // instead of stopping on an integer division by zero.
    log << "\tmisspc: " << static_cast<float>(c.m_Bad + c.m_Miss) / static_cast<float>(judged) << "\n";
    log << "\tholds: " << c.m_HoldsKept << "/" << c.m_Holds << "\n";
    log << "\tboosts:         " << rig.m_BoostCount << "\n";
    log << "\thypers:         " << rig.m_HyperCompletions << "/" << rig.m_HyperCount << "\n";
    log << "\tHealth: " << rig.m_StatPoints[0] << " " << "Cornering: " << rig.m_StatPoints[1] << " "
        << "TopSpeed: " << rig.m_StatPoints[2] << " " << "Accel: " << rig.m_StatPoints[3] << "\n";
    log << "\tCheckpoint resets:    " << game.m_TutorialRestarts << "\n";
    for (int slot = 0; slot < 4; ++slot)
        if (const LoadoutItem* item = rig.m_EquippedItems[slot])
            log << "\tItem: " << item->m_Name << " - " << item->m_Title << " level:" << rig.m_EquippedItemLevels[slot]
                << "\n";
    if (mission)
        log << (m_Failed ? "\tMission failed" : "\tMission success") << " - medal: " << game.m_RaceResult << "\n";
    else
        log << (m_Failed ? "\tSong failed\n" : "\tSong success\n");
    log << "\tDead: " << (rig.m_Wrecked ? 1 : 0) << "\n";
    log << "\tSong Progress: " << static_cast<float>(finishPosition) / static_cast<float>(songLength) << "\n";

    std::vector<int> render;
    {
        // The list is copied under its lock and summed afterwards, which keeps the lock held for
        // no longer than the copy.
        std::lock_guard<std::mutex> lock(game.m_RenderThreadTimesLock);
        render = game.m_RenderThreadTimes;
    }
    if (!render.empty()) {
        int32_t sum = 0;
        for (int v : render) sum += v;
        log << "\trender thread time avg: " << static_cast<float>(sum) / static_cast<float>(render.size()) << "\n";
    }
    // Intervals are in song samples, and dividing by the game speed turns them into real time. At
    // speed 2, 882 samples are 20 ms of song but 10 ms on the clock.
    const auto inputMs = [&](double samples) { return samples / 44100.0 * 1000.0 / gameSpeed; };
    const std::vector<int64_t>& input = game.m_InputPollIntervals;
    std::vector<int64_t> biggest;
    int64_t inputSum = 0;
    for (int64_t v : input) {
        inputSum += v;
        biggest.push_back(v);
        // Sorting in descending order and cutting at ten drops the smallest each time, so the list
        // holds at most eleven entries while it is sorted.
        std::sort(biggest.begin(), biggest.end(), std::greater<int64_t>());
        if (biggest.size() > 10) biggest.resize(10);
    }
    if (!input.empty())
        log << "\tinput thread time avg: "
            << inputMs(static_cast<double>(inputSum) / static_cast<double>(input.size())) << "\n";
    log << "\tbiggest input thread times: ";
    for (int64_t v : biggest) log << inputMs(static_cast<double>(v)) << " ";
    log << "\n";
    const std::vector<float>& main = game.m_MainThreadTimes;
    if (!main.empty()) {
        float sum = 0.0f, low = 10000.0f, high = 0.0f;
        for (float v : main) {
            sum += v;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        log << "\tmain thread time avg: " << sum / static_cast<float>(main.size()) << "\n";
        log << "\tmain thread time min: " << low << "\n";
        log << "\tmain thread time max: " << high << "\n";
    }
    // Counts how far the song got, so a failed race adds the part that was played.
    game.m_TotalPlayTimeSeconds += static_cast<float>(finishPosition) / 44100.0f;
    log << "\tTotal play time minutes: " << game.m_TotalPlayTimeSeconds / 60.0f << "\n";
    log << "######################### PLAY LOG END #########################\n";
    return log.str();
}

// Requires a solo mode 2 win at the highest difficulty unlocked so far. With 4 unlocked, a win at
// 4 opens 5, while a win at 3 changes nothing; 7 is the ceiling. It has to run after RecordPlayer,
// which stores m_ArcadeRivalDifficulty as the difficulty beaten: raised earlier, the win would be
// credited one step too high.
void ScoreScreen::UnlockRivalDifficulty() {
    Game& game = *Game::Get();
    if (t_CurrentMission || m_Failed || game.m_RaceMode != 2 || game.m_NumPlayers != 1 || RivalCount() < 1) return;
    if (game.m_PlayerRigs[0].m_FinalPlace != 1 || game.m_HighestUnlockedRivalDifficulty >= 7) return;
    if (game.m_ArcadeRivalDifficulty != game.m_HighestUnlockedRivalDifficulty) return;
    const int32_t next = game.m_HighestUnlockedRivalDifficulty + 1;
    game.m_HighestUnlockedRivalDifficulty = next;
    // The current and the saved choice move up as well, so the newly opened difficulty is selected
    // at once.
    game.m_ArcadeRivalDifficulty = next;
    game.m_SavedRivalDifficulty = next;
    m_RivalDifficultyUnlocked = true;
    SaveProgress(false);
}

// The two tests build on each other and never lower the value: with 2 unlocked, a ranked index of
// 2 raises it to 3 and then to 4, and an index of 1 stops at 3. An index of 0 unlocks nothing.
void ScoreScreen::UnlockCourseDifficulty() {
    Game& game = *Game::Get();
    const Course* course = game.m_CurrentCourse;
    if (m_Failed || !course || !course->m_Ranking) return;
    if (course->m_RankedIndex >= 1 && game.m_HighestUnlockedDifficulty < 3) game.m_HighestUnlockedDifficulty = 3;
    if (course->m_RankedIndex >= 2 && game.m_HighestUnlockedDifficulty < 4) game.m_HighestUnlockedDifficulty = 4;
    SaveProgress(false);
}

// Picks one announcer event, with failure first, then the mission medal, then the race mode.
// Outside missions it judges player 1 alone, even with two players.
void ScoreScreen::PlayVerdict() {
    Game& game = *Game::Get();
    const char* event = nullptr;
    if (m_Failed) {
        event = "ScoreScreenFailed";
    } else if (t_CurrentMission) {
        // Here the result counts upwards, 0 for bronze to 2 for gold, the reverse of the finishing
        // places used further down.
        switch (game.m_RaceResult) {
            case 0: event = "ScoreScreenBronzeMedal"; break;
            case 1: event = "ScoreScreenSilverMedal"; break;
            case 2: event = "ScoreScreenGoldMedal"; break;
            default: event = "ScoreScreenFailed"; break;
        }
    } else if (game.m_RaceMode == 1) {
        event = kBandEvents[AccuracyBand(Accuracy(0))];
    } else if (game.m_RaceMode == 2) {
        switch (game.m_PlayerRigs[0].m_FinalPlace) {
            case 1: event = "ScoreScreenGoldMedal"; break;
            case 2: event = "ScoreScreenSilverMedal"; break;
            case 3: event = "ScoreScreenBronzeMedal"; break;
            default: event = "ScoreScreenSuccess"; break;
        }
    }
    // Stays null for a race outside missions in a mode other than 1 or 2, and then nothing is
    // announced.
    if (event) game.PlayAnnouncerEventForced(event, 0.0f);
}
