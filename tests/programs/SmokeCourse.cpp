// KORVANE_SMOKE_RACE=course: once start-up loading is done and the window has
// focus, logs "race smoke course: ranks score S time T" (what the scores file
// gave), then races "Trial Sequence 01" as the arcade list starts it (a song
// loading screen for the course's first track) in SCORE mode, STRICT timing, no
// assists, one player, no rivals. Each track starts through the real song
// loading screen and race start; deterministic autoplay is switched on after
// each start. It logs "race smoke course: track <key> at <difficulty>" per
// track, and when the results screen has been current for 2 s
// "race smoke course: results screens N" and quits.
// KORVANE_SMOKE_RACE=courseranks only logs the ranks line and quits.
#include <memory>
#include <sstream>
#include <string>

#include "core/Game.h"
#include "core/GameMain.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "core/SeasonalEvent.h"
#include "library/Course.h"
#include "library/PlayerCourseRanks.h"
#include "library/SongData.h"
#include "programs/SmokeCourse.h"
#include "programs/SmokeFocus.h"
#include "race/Car.h"
#include "song/Song.h"
#include "ui/Screen.h"
#include "ui/SongLoadingScreen.h"

namespace {

class CourseSmokeDriver : public SeasonalEvent {
public:
    explicit CourseSmokeDriver(bool race) : m_Race(race) {}

    void Update() override {
        Game& game = *Game::Get();
        if (m_Done) return;
        if (!m_Started) {
            if (!m_Focus.Ready(game)) return;
            m_Started = true;
            const PlayerCourseRanks& ranks = PlayerCourseRanks::Get();
            Logger::Get() << "race smoke course: ranks score " << ranks.m_ScoreRank.load() << " time "
                          << ranks.m_TimeRank.load() << "\n";
            if (!m_Race) {
                Finish(game);
                return;
            }
            Start(game);
            return;
        }
        const std::string screen = game.m_CurrentScreen ? game.m_CurrentScreen->GetName() : "";
        // A track runs once its loading screen has handed over to the race.
        // (Between tracks the finished song stays current until the next start.)
        if (!game.m_HasCurrentScreen.load() && t_CurrentSong && !game.m_SongFinished.load() &&
            game.m_CourseSongIndex != m_SeenIndex) {
            m_SeenIndex = game.m_CourseSongIndex;
            g_AutoPlayDeterministic = true;
            g_AutoPlayAccuracy = 1.0f;
            g_AutoPlay = true;
            const SongData* entry = t_CurrentSong->m_SongData;
            Logger::Get() << "race smoke course: track " << (entry ? entry->m_Key : std::string("?")) << " at "
                          << game.m_PlayerRigs[0].m_RigLevel << "\n";
        }
        if (screen == "ScoreScreen") {
            if (!m_OnResults) {
                m_OnResults = true;
                ++m_ResultsScreens;
                m_ResultsSinceMs = game.GetClockMilliseconds();
                g_AutoPlay = false;
            } else if (game.GetClockMilliseconds() - m_ResultsSinceMs >= 2000) {
                Logger::Get() << "race smoke course: results screens " << m_ResultsScreens << "\n";
                Finish(game);
            }
        } else {
            m_OnResults = false;
        }
    }

private:
    void Start(Game& game) {
        Course* course = FindCourse("RankedCourse1");
        if (!course) {
            Logger::Get() << "race smoke course: no course RankedCourse1\n";
            Finish(game);
            return;
        }
        game.m_MissionMode = false;
        game.SetCurrentMission(nullptr);
        RelaxedStore(game.m_NumPlayers, int32_t{1});
        game.m_RaceMode = 1;
        game.m_ArcadeRivalCount = 0;
        game.m_TimingDifficulty = 0;
        game.GoToScreen(std::make_unique<SongLoadingScreen>(nullptr, course, game.m_PlayerRigs[0].m_RigLevel, 0));
    }
    void Finish(Game& game) {
        m_Done = true;
        g_AutoPlay = false;
        RelaxedStore(game.m_QuitGame, true);
    }

    bool m_Race;
    smoke::FocusSettle m_Focus;
    bool m_Started = false;
    bool m_Done = false;
    bool m_OnResults = false;
    int m_ResultsScreens = 0;
    int32_t m_ResultsSinceMs = 0;
    int32_t m_SeenIndex = -1;
};

}  // namespace

int RunCourseSmoke(int argc, char** argv, bool race) {
    return RunGameMainGuarded(argc, argv, [race](Game& game) {
        game.m_SpecialEvents.push_back(std::make_shared<CourseSmokeDriver>(race));
        game.m_SpecialEventsEnabled = true;
    });
}
