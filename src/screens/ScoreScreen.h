#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/AsyncAudioPlayer.h"
#include "graphics/RenderText.h"
#include "ui/Screen.h"
#include "ui/UIButton.h"
#include "ui/UIButtonCornerLayout.h"

class Car;
class PlayableBase;
struct JudgementCounts;

// The results screen after every race that was not quit. Its set-up turns the
// race into lasting records (coins, best scores and times, full combos, beaten
// rivals, mission counters, unlocks), saves progress and scores, writes the
// play log and picks the announcer's verdict; then it shows the result table
// until the player continues to the menus.
class ScoreScreen : public Screen {
public:
    static constexpr int kRowCount = 11;
    enum Row {
        Row_Place,
        Row_Time,
        Row_TopSpeed,
        Row_Accuracy,
        Row_HighestCombo,
        Row_Synchronized,
        Row_Great,
        Row_Good,
        Row_BadMissed,
        Row_HoldsLanes,
        Row_AverageTiming
    };
    struct ResultRow {
        RenderText m_Values[2];
        RenderText m_Label;
    };

    explicit ScoreScreen(bool failed);
    ~ScoreScreen() override;

    void SetUp() override;
    void Update() override;
    void Draw() override;
    void Announce() override;
    const char* GetName() const override { return "ScoreScreen"; }

    // The spoken summary; with `details` the whole table of every player.
    void NarrateResults(bool details);
    std::string ResultsNarration(bool details) const;

    // The play log block, exactly as it goes to the log. Advances the total
    // play time by the seconds of song played first.
    std::string WritePlayLog();

    // What the playable being reported is: the current course, else the current
    // song's catalogue entry; may be none.
    static PlayableBase* ReportedPlayable();
    // The medal band of an accuracy, which both the verdict and the medals
    // drawn follow: 6 exactly 1.0 (four gold), 5 from 0.99 (three gold), 4 from
    // 0.97 (two gold), 3 from 0.95 (gold), 2 from 0.9 (silver), 1 from 0.85
    // (bronze), 0 below or not a number.
    static int AccuracyBand(float accuracy);
    // m'ss"mmm from samples at 44100 Hz; a negative time reads 0'00"000.
    static std::string FinishTimeText(int64_t samples);
    // Shown on the table for an active row.
    bool IsRowShown(int row) const;

    UIButton m_ContinueButton;
    UIButtonCornerLayout m_ButtonLayout;
    RenderText m_HeadingText;
    RenderText m_CreditsText;
    RenderText m_PlayerHeaders[2];
    ResultRow m_Rows[kRowCount];
    bool m_ShowAverageTiming = false;
    RenderText m_NewRecordText;
    bool m_NewRecord[2] = {false, false};
    bool m_RecordResults = true;
    RenderText m_RivalUnlockText;
    bool m_Failed = false;
    // Game-clock milliseconds; the render thread reads them for the fades.
    std::atomic<int32_t> m_MusicStartMs{0};
    std::atomic<int32_t> m_ScreenStartMs{0};
    std::atomic<int32_t> m_ConfirmMs{0};
    // Main thread: the first half second, which drops keys, is over (logged once).
    bool m_InputOpen = false;
    AsyncAudioPlayer m_ResultMusic;
    bool m_RivalDifficultyUnlocked = false;
    int32_t m_CoinsCredited = 0;
    float m_AverageOffsetSeconds[2] = {0.0f, 0.0f};
    // Per player, the mean was taken over at least one offset.
    bool m_HasAverageOffset[2] = {false, false};

private:
    void CreditCoins();
    void SetUpTexts();
    void DecideRecordResults();
    void CombineCourse();
    void RecordPlayer(int p, PlayableBase* playable);
    void FillValues(int p);
    void UnlockRivalDifficulty();
    void UnlockCourseDifficulty();
    void PlayVerdict();
    // Player p's accuracy after the course combination.
    float Accuracy(int p) const;
    // The number of racing rivals of the race.
    static int RivalCount();
    std::string DetailsNarration() const;
    // Render thread: the front-end environment was made current.
    bool m_EnvironmentSet = false;
    std::string FinishNarration(int p) const;
};
