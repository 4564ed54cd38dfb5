// What the results screen shows and says, and how the player leaves it.
#include <GL/glew.h>
#include <SFML/Window/Event.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <memory>
#include <sstream>

#include "audio/PlayInstrument.h"
#include "campaign/CampaignStartup.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/LogChange.h"
#include "editors/WorldEditor.h"
#include "graphics/Draw2D.h"
#include "graphics/GlCheck.h"
#include "graphics/ScreenRect.h"
#include "library/PlayableCard.h"
#include "screens/ScoreScreen.h"
#include "story/DialogScreen.h"
#include "ui/Narrator.h"

namespace {

// Codes compared with ControllerEvent::button: this one continues to the menus, the next one asks
// for the spoken details.
constexpr int kResultsButtonA = 2;
constexpr int kResultsHelpAction = 23;
// Vertical distance between table rows, in the units of the y given to RenderText::Draw. Labels
// and values advance by the same step, which keeps them level.
constexpr float kResultsRowStep = 0.029f;

// Two decimals, rounded, without the percent sign: 0.9512 reads 95.12. Rounding can outrun the
// medal band: 0.99996 reads 100.00, yet AccuracyBand grants 6 only at exactly 1.0.
std::string ResultsPercent(float fraction) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(2) << fraction * 100.0f;
    return text.str();
}

// The factor is inverted, so a smaller factor means a higher percentage: 0.5 gives 200. The cast
// drops the fraction instead of rounding.
int TopSpeedPercent(const Car& rig) { return static_cast<int>(100.0f / SpeedFactor(rig.m_TopSpeedReached)); }

}  // namespace

// Each frame passes a series of gates with early returns: half a second after the screen starts,
// then a confirmation, then another half second for the fade-out. Music and its fade come before
// the gates, so they run on while input is still ignored.
void ScoreScreen::Update() {
    Game& game = *Game::Get();
    // Read once, so that every comparison and stamp in this frame uses the same moment.
    const int32_t now = game.GetClockMilliseconds();
    // 1.
    m_ButtonLayout.HandleInput();
    // 2. The music is requested once: a file still loading must not push its
    // fade back, and a missing one stays a silent voice.
    if (m_MusicStartMs.load(std::memory_order_relaxed) == 0 && !m_ResultMusic.IsPlaying() &&
        (game.GetSongTimeSamples() > game.m_MusicEndSample || m_Failed)) {
        // Zero means the music was not requested yet, so a clock reading of 0 is stored as 1. A
        // failed race gets here at once; otherwise the song must first run past its end sample.
        m_MusicStartMs.store(std::max(now, 1), std::memory_order_relaxed);
        m_ResultMusic.Play(m_Failed ? "Sounds\\failuremusic.wav" : "Sounds\\successmusic.wav", 2, 1.0f, -1, false);
    }
    m_ResultMusic.Update();
    // The volume is worked out anew from the start stamp each frame, so the fade keeps no progress
    // of its own. Voice 2 is the one the music was started on.
    game.SetVoiceVolume(
        2, TweenPower(0.0f, 1.0f, static_cast<uint32_t>(m_MusicStartMs.load(std::memory_order_relaxed)), 10.0f, 0.5f));
    // 3.
    if (now - m_ScreenStartMs.load(std::memory_order_relaxed) <= 500) return;
    // Said once, so a player's script (or a test) knows a key now counts.
    if (!m_InputOpen) {
        m_InputOpen = true;
        LogChange("results: keys count from now\n");
    }
    // 4.
    if (m_ConfirmMs.load(std::memory_order_relaxed) == 0) {
        // A confirm stamp of zero means not confirmed. Once it is set this block is skipped, so a
        // second press can neither restart the exit delay nor repeat the sound.
        bool confirmed = false;
        for (const sf::Event& event : game.m_FrameEvents) {
            // Events after the confirming one are dropped, so a help key pressed later in the same
            // frame no longer starts the long narration.
            if (confirmed) break;
            if (event.type == sf::Event::KeyPressed) {
                if (event.key.code == sf::Keyboard::Enter || event.key.code == sf::Keyboard::Space)
                    confirmed = true;
                else if (event.key.code == sf::Keyboard::F1)
                    NarrateResults(true);
            } else if (event.type == sf::Event::MouseButtonPressed && event.mouseButton.button == sf::Mouse::Left) {
                confirmed = true;
            }
        }
        for (const ControllerEvent& event : game.m_FrameControllerEvents) {
            if (confirmed) break;
            // Only presses count; the release of a button held since the race must not continue.
            if (event.released != 0) continue;
            if (event.button == kResultsButtonA)
                confirmed = true;
            else if (event.button == kResultsHelpAction)
                NarrateResults(true);
        }
        if (confirmed) {
            // At least 1, since 0 would read as not confirmed. Draw uses the same stamp to fade
            // the table and the verdict out.
            m_ConfirmMs.store(std::max(now, 1), std::memory_order_relaxed);
            PlayInstrument(&game.m_MenuSelectionInstrument, 0, 1.0f, 0, false);
        }
        // The confirming frame ends here too. Confirmed at 12000 ms, the screen is left in the
        // first frame whose clock reads 12501 or more.
        return;
    }
    // 5. Only once confirmed: the screen stays until the player continues.
    if (now - m_ConfirmMs.load(std::memory_order_relaxed) <= 500) return;
    // The closing dialog needs a mission, a success and the epilog flag; every other case goes to
    // the menus. The change of screen is the last step, so no member is touched after it.
    if (t_CurrentMission && !m_Failed && game.m_PlayEpilog)
        game.GoToScreen(std::make_unique<DialogScreen>(false));
    else
        game.ReturnToMenus(true);
}

// Runs on the render thread and reads the time stamps the main thread stores. Later calls paint
// over earlier ones, hence the background first and the buttons last.
void ScoreScreen::Draw() {
    Game& game = *Game::Get();
    // 1. The front-end environment behind the table.
    if (game.m_WorldEditor) {
        if (std::shared_ptr<WorldEditor::Environment> simdeck = WorldEditor::GetSimdeckEnvironment()) {
            if (!m_EnvironmentSet) {
                game.m_WorldEditor->m_Environment.store(simdeck);
                game.m_WorldEditor->ApplyEnvironment();
            }
        }
        // Set after the first frame that has a world editor, so the environment is applied at most
        // once and a later change by someone else is not overwritten every frame.
        m_EnvironmentSet = true;
    }
    // 2.
    const auto screenStart = static_cast<uint32_t>(m_ScreenStartMs.load(std::memory_order_relaxed));
    const auto confirm = static_cast<uint32_t>(m_ConfirmMs.load(std::memory_order_relaxed));
    // Three strengths drive the screen: b depends on the screen start alone (logo, card, credits
    // counter), c on start and confirmation (table, line, medals), d on the confirmation alone,
    // from 1 down to 0 (the verdict text).
    const float b = TweenLinear(0.0f, 1.0f, screenStart, 0.5f, 1.0f);
    const float c = TweenPingPong(0.0f, 1.0f, screenStart, confirm, 0.5f, 1.0f);
    const float d = TweenLinear(1.0f, 0.0f, confirm, 0.5f, 1.0f);
    const float W = static_cast<float>(game.m_windowWidth.load(std::memory_order_relaxed));
    const float H = static_cast<float>(game.m_windowHeight.load(std::memory_order_relaxed));
    const float U = static_cast<float>(game.m_LayoutWidth.load(std::memory_order_relaxed));
    // Clamped because the header and value arrays hold two players.
    const int players = std::clamp(game.m_NumPlayers, 1, 2);
    // 3-4.
    game.DrawWaveformBackground();
    m_HeadingText.Draw(0.143125f, 0.473f, c);
    // 5.
    const float top = players == 2 ? 0.562f : 0.533f;
    // Labels and values both start from this top. With two players the headers take 0.533 and the
    // table begins one row step lower, at 0.562.
    float y = top;
    for (int row = 0; row < kRowCount; ++row) {
        // A hidden row takes no space. The value loop below must apply the same test, or values
        // would slip away from their labels.
        if (!IsRowShown(row)) continue;
        m_Rows[row].m_Label.Draw(0.143125f, y, c);
        y += kResultsRowStep;
    }
    // 6.
    for (int i = 0; i < players; ++i) {
        // Columns start at 0.26625 for the first player and 0.36375 for the second.
        const float x = 0.26625f + 0.0975f * static_cast<float>(i);
        if (players == 2) m_PlayerHeaders[i].Draw(x, 0.533f, c);
        y = top;
        for (int row = 0; row < kRowCount; ++row) {
            if (!IsRowShown(row)) continue;
            m_Rows[row].m_Values[i].Draw(x, y, c);
            y += kResultsRowStep;
        }
        // After the loop y is the first free line under this player's column; both players share
        // the one text object.
        if (m_NewRecord[i]) m_NewRecordText.Draw(x, y, c);
    }
    // 7.
    if (m_Failed)
        game.m_FailedText.Draw(-0.2475f, 0.275f, d);
    else
        game.m_SuccessText.Draw(-0.213f, 0.275f, d);
    // 8.
    if (U > 0.0f) {
        // Left margin of the centred layout: W = 2560 and U = 1920 give L = 320, so the line runs
        // from x = 588.8 to 1928. The test for U above zero also guards the division by U in the
        // logo call.
        const float L = std::floor((W - U) / 2.0f);
        // Clamped before the cast, because converting a float outside the range of uint8_t is
        // undefined. A strength of 0.5 gives alpha 127.
        game.SetPackedColor(255, 255, 255, static_cast<uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f));
        DrawLines(game, nullptr, L + 0.14f * U, 0.395f * H, L + 0.8375f * U, 0.395f * H, 1.0f, false, nullptr);
        // The packed colour is state kept in the game; without this reset the faded alpha would
        // carry over to whatever is drawn next with it.
        game.SetPackedColor(255, 255, 255, 255);
        // 9.
        game.DrawTitleLogo(0.02f - (W - U) / 2.0f / U, 0.03f, b, false);
    }
    // 10.
    MissionNode* mission = t_CurrentMission;
    // A mission shows its own info block where a free race shows the card of its song or course.
    if (mission) {
        mission->DrawInfoBlock();
    } else {
        SongData* song = game.CurrentSongData();
        // A song outside the catalogue has no card.
        if (song || game.m_CurrentCourse)
            DrawPlayableCard(0.476f, 0.473f, b, 1.0f, game.m_PlayerRigs[0].m_RigLevel, song, game.m_CurrentCourse,
                             false);
    }
    // 11. Medals and credits only for one player.
    if (players == 1) {
        // The kind counts up from bronze 0 over silver 1 to gold 2. It is set only together with a
        // count, so with count 0 the loop below draws nothing and -1 is never passed on.
        int kind = -1, count = 0;
        const Car& rig = game.m_PlayerRigs[0];
        if (mission) {
            // Subtracting the width right-aligns the text, with its right edge at 1.34.
            if (game.m_CreditsEarned != 0)
                m_CreditsText.Draw(1.34f - m_CreditsText.GetWidthInMode(2), 0.328f, 1.0f);
            if (game.m_RaceResult >= 0 && game.m_RaceResult <= 2) kind = game.m_RaceResult, count = 1;
        } else if (game.m_RaceMode == 1) {
            // Band 5 gives three gold medals (kind 2, count 3), band 2 one silver (kind 1), band 0
            // none.
            const int band = AccuracyBand(rig.m_Judgements.GetAccuracy());
            if (band >= 3) kind = 2, count = band - 2;
            else if (band > 0) kind = band - 1, count = 1;
        } else if (game.m_RaceMode == 2 && rig.m_Finished && rig.m_FinalPlace >= 1 && rig.m_FinalPlace <= 3) {
            // First place gives kind 2, gold; third gives kind 0, bronze.
            kind = 3 - rig.m_FinalPlace, count = 1;
        }
        for (int slot = 0; slot < count; ++slot)
            game.DrawSpinningMedal({0.752f + 0.087f * static_cast<float>(slot), 0.275f, 0.087f, 0.087f}, 2, kind, c);
    }
    // 12.
    if (m_RivalDifficultyUnlocked) m_RivalUnlockText.Draw(0.829f, 0.7f, 1.0f);
    // 13.
    GL_CHECK(glDisable(GL_DEPTH_TEST));
    // Counter and buttons come after the depth test is switched off, so depth left by earlier
    // drawing cannot hide them.
    game.DrawCreditsCounter(b);
    m_ButtonLayout.Draw();
}

void ScoreScreen::Announce() { NarrateResults(false); }

void ScoreScreen::NarrateResults(bool details) { Narrator::Get().Narrate(ResultsNarration(details), false, true, false); }

// Converts samples at 44100 Hz into speech. 3671325 samples are 83.25 s: one whole minute, 83 - 60
// = 23 seconds and 250 thousandths, read as "1 minutes 23.250 seconds". A negative time reads as
// zero. The width must be set again before each number because it lasts for one output, while the
// fill stays.
std::string ScoreScreen::FinishNarration(int p) const {
    const Car& rig = Game::Get()->m_PlayerRigs[p];
    float t = static_cast<float>(rig.m_FinishRaceTime) / 44100.0f;
    if (!(t > 0.0f)) t = 0.0f;
    const float f = std::floor(t);
    const auto minutes = static_cast<int64_t>(t / 60.0f);
    std::ostringstream text;
    text << "finished in " << minutes << " minutes " << std::setw(2) << std::setfill('0')
         << static_cast<int64_t>(f) - 60 * minutes << "." << std::setw(3) << std::setfill('0')
         << static_cast<int64_t>((t - f) * 1000.0f) << " seconds. ";
    return text.str();
}

// Tells the whole table in words, player by player. Finish time and top speed are left out in race
// mode 1, which is judged by accuracy.
std::string ScoreScreen::DetailsNarration() const {
    const Game& game = *Game::Get();
    const int players = std::clamp(game.m_NumPlayers, 1, 2);
    std::string text;
    for (int p = 0; p < players; ++p) {
        const Car& rig = game.m_PlayerRigs[p];
        const JudgementCounts& c = rig.m_Judgements;
        if (players == 2) text += "player " + std::to_string(p + 1) + ". ";
        text += ResultsPercent(c.GetAccuracy()) + "% accuracy. ";
        if (game.m_RaceMode != 1)
            text += FinishNarration(p) + "top speed " + std::to_string(TopSpeedPercent(rig)) + "%. ";
        text += "best combo " + std::to_string(rig.m_MaxCombo) + ". ";
        text += std::to_string(c.m_Sync) + " synchronized judgements. ";
        text += std::to_string(c.m_Great) + " great judgements. ";
        text += std::to_string(c.m_Good) + " good judgements. ";
        text += std::to_string(c.m_Bad) + " bad judgements. ";
        text += std::to_string(c.m_Miss) + " misses. ";
        // The total is the sum of both outcomes: 20 kept and 3 dropped read "20 out of 23 holds".
        text += std::to_string(c.m_HoldsKept) + " out of " + std::to_string(c.m_HoldsKept + c.m_HoldsDropped) +
                " holds. ";
        // A player without offsets has no mean to speak of.
        if (m_ShowAverageTiming && m_HasAverageOffset[p]) {
            // The sign becomes a word and the number is spoken without it: -0.0124 s rounds to -12
            // and reads "12 milliseconds EARLY". Zero counts as late.
            const long r = std::lround(m_AverageOffsetSeconds[p] * 1000.0f);
            text += "average timing is " + std::to_string(std::labs(r)) + " milliseconds " +
                    (r < 0 ? "EARLY. " : "LATE. ");
        }
    }
    return text;
}

// The verdict and the key hints are spoken in both forms; with details the full table simply
// replaces the opening word. A mission is told by place or medal, a free race player by player.
std::string ScoreScreen::ResultsNarration(bool details) const {
    const Game& game = *Game::Get();
    const int players = std::clamp(game.m_NumPlayers, 1, 2);
    std::string text = details ? DetailsNarration() : "results. ";
    if (MissionNode* mission = t_CurrentMission) {
        if (m_Failed) {
            text += "mission failed. ";
        } else {
            text += "mission complete. ";
            if (mission->m_RankedRivals) {
                // PlaceName may return an empty string; the place is then left out rather than
                // spoken as a bare full stop.
                const std::string place = PlaceName(game.m_PlayerRigs[0].m_FinalPlace);
                if (!place.empty()) text += place + ". ";
            } else {
                switch (game.m_RaceResult) {
                    case 2: text += "gold medal. "; break;
                    case 1: text += "silver medal. "; break;
                    case 0: text += "bronze medal. "; break;
                    default: break;
                }
            }
            if (mission->m_RankedRivals)
                text += (mission->m_RatingChange > 0 ? "gained " : "lost ") +
                        std::to_string(std::abs(mission->m_RatingChange)) + " rating. ";
            // Coins are mentioned only as an addition to earned credits, so with no credits
            // neither is spoken.
            if (game.m_CreditsEarned != 0) {
                text += "earned " + std::to_string(game.m_CreditsEarned) + " credits. ";
                if (m_CoinsCredited != 0) text += " earned " + std::to_string(m_CoinsCredited) + " from coins. ";
            }
        }
        // Objectives are told after a failure as well; the flag passes on whether the mission
        // succeeded.
        text += mission->NarrateObjectiveResults(game.m_PlayerRigs[0], !m_Failed);
    } else {
        text += m_Failed ? "failed. " : "success. ";
        for (int p = 0; p < players; ++p) {
            const Car& rig = game.m_PlayerRigs[p];
            if (players == 2) text += "player " + std::to_string(p + 1) + ". ";
            if (game.m_RaceMode == 1) {
                text += ResultsPercent(rig.m_Judgements.GetAccuracy()) + "% accuracy. ";
            } else if (rig.m_Finished) {
                // A place is spoken only when there were rivals to beat; alone, the finish time is
                // the result.
                if (game.m_ArcadeRivalCount > 0) {
                    const std::string place = PlaceName(rig.m_FinalPlace);
                    if (!place.empty()) text += place + ". ";
                }
                text += FinishNarration(p);
            } else {
                text += "did not finish. ";
            }
        }
    }
    text += "[helpbutton] for more details. ";
    text += "press [confirmbutton] to continue. ";
    return text;
}
