/*
 * Turns a playable's data into the shared texts of the info panel and into the spoken help of the
 * list. UpdateTrackInfoTexts takes the row lock, settles which playable to show, then takes the
 * texts' lock and fills the panel in one go. TrackHelpText builds a sentence from much the same
 * data but takes no lock, so NarrateHelp holds the row lock around it. Difficulties are clamped
 * before they index a table, and numbers with decimals go through streams in the classic locale.
 */
#include "library/TrackInfoTexts.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/ProtectedObjectAccess.h"
#include "library/Course.h"
#include "library/PlayableCard.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"
#include "library/SongMenuItem.h"
#include "library/SongSelectionAssets.h"
#include "library/SongSelectionScreen.h"
#include "ui/Narrator.h"

// Recursive, so a thread that already holds it may call UpdateTrackInfoTexts, which locks it
// again.
std::recursive_mutex g_InfoTextsMutex;
std::atomic<bool> g_InfoTextsRefresh{false};

namespace {

const sf::Color kNoOutline(0, 0, 0, 0);
// Indexed by a difficulty clamped to 0..kDifficultyCount - 1, so this list must grow along with
// that count.
const char* const kPanelDifficultyNames[5] = {"BEGINNER", "EASY", "MEDIUM", "HARD", "EXTREME"};

// A new stream takes the global locale, which could bring a decimal comma or digit grouping. The
// classic one keeps "127.5" the same on every system.
std::ostringstream ClassicStream() {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    return out;
}

// Default stream formatting drops trailing zeros: 128.0 gives "128" and 127.5 gives "127.5".
std::string FloatString(float value) {
    std::ostringstream out = ClassicStream();
    out << value;
    return out.str();
}

// Halves round away from zero, so 4.5 becomes 5.
int RoundedRating(float value) { return static_cast<int>(std::lround(value)); }

int ClampedDifficulty(int d) { return std::clamp(d, 0, PlayableBase::kDifficultyCount - 1); }

int CurrentTimingIndex(const Game& game) { return std::clamp(game.m_TimingDifficulty, 0, PlayableBase::kTimingCount - 1); }

void SetFill(RenderText& text, sf::Color colour) { text.SetColors(colour, kNoOutline); }

sf::Color ScoreColour(float score) {
    if (score == 0.0f) return sf::Color(85, 85, 85, 255);
    if (score < 0.8f) return sf::Color(153, 153, 153, 255);
    if (score < 0.9f) return sf::Color(255, 255, 255, 255);
    return sf::Color(255, 255, 136, 255);
}

// Every comma starts a new line, indented under the first address.
std::string WebsiteLines(std::string addresses) {
    // "one,two" becomes "one", a line break, five spaces and "two". The five spaces are as wide as
    // the " F4  " or " L3  " that UpdateTrackInfoTexts puts in front of the first line.
    std::string out;
    for (char c : addresses) {
        if (c == ',')
            out += "\n     ";
        else
            out += c;
    }
    return out;
}

// The selected row's playable, under the row lock held by the caller.
const PlayableBase* SelectedPlayable() {
    const SongMenuItem* row = SelectedSongMenuItem();
    return row ? row->m_Playable : nullptr;
}

}  // namespace

std::string FormatBestTime(float seconds) {
    if (seconds == 0.0f) return "NONE";
    // A negative time is shown as zero, 0'00"000, and not as "NONE".
    const double t = std::max(0.0, static_cast<double>(seconds));
    const long long whole = static_cast<long long>(std::floor(t));
    const long long minutes = static_cast<long long>(t / 60.0);
    const long long secs = whole - 60 * minutes;
    // Cut off, not rounded, so the value stays at 999 or less and never has to carry into the
    // seconds. For 83.25 s the parts are 1, 23 and 250, giving 1'23"250.
    const long long millis = static_cast<long long>((t - std::floor(t)) * 1000.0);
    std::ostringstream out = ClassicStream();
    // setw holds for the next output only, so it is set again for the milliseconds.
    out << minutes << '\'' << std::setw(2) << std::setfill('0') << secs << '"' << std::setw(3) << std::setfill('0')
        << millis;
    return out.str();
}

std::string GetArtistWebsite(const PlayableBase* playable) {
    // The cast yields null for a course and for a null playable alike, so callers may pass either
    // and get an empty string.
    const auto* song = dynamic_cast<const SongData*>(playable);
    if (!song) return "";
    if (!song->m_Url.empty()) return song->m_Url;
    const nlohmann::json& doc = g_ArtistsJson;
    if (!doc.is_object()) return "";
    const auto artists = doc.find("artists");
    if (artists == doc.end() || !artists->is_array()) return "";
    // The first entry with the artist's exact name, letter case included, ends the search, even
    // when it has no usable website.
    for (const auto& element : *artists) {
        if (!element.is_object()) continue;
        const auto name = element.find("name");
        const std::string text = name != element.end() && name->is_string() ? name->get<std::string>() : "";
        if (text != song->m_Artist) continue;
        const auto website = element.find("website");
        return website != element.end() && website->is_string() ? website->get<std::string>() : "";
    }
    return "";
}

void UpdateTrackInfoTexts(const PlayableBase* playable) {
    Game* game = Game::Get();
    if (!game) return;
    // The row lock before the texts' lock, as the list's drawing takes them.
    ProtectedObjectAccess<std::vector<std::unique_ptr<SongMenuItem>>> rows(g_SongMenuItemsMutex, g_SongMenuItems);
    if (!playable) {
        playable = SelectedPlayable();
        if (!playable) return;
        // Only the fallback to the selected row updates this; a playable passed in by the caller
        // leaves it alone.
        game->m_LastSelectedPlayable.store(const_cast<PlayableBase*>(playable));
    }
    const int playerDifficulty = ClampedDifficulty(PlayerDifficulty(0));
    // Taken only once there is a playable to show, so the early returns above leave the previous
    // texts in place.
    std::lock_guard<std::recursive_mutex> lock(g_InfoTextsMutex);

    g_TrackTitleText.SetString(ToUpper(playable->GetName()));
    const bool selectable = playable->HasSelectableDifficulty();
    // A playable with a fixed difficulty keeps its values in slot 0. From here on d picks the
    // score, time, rating, note count and highlight colour.
    const int d = selectable ? playerDifficulty : 0;
    const int timing = CurrentTimingIndex(*game);

    // Race modes 0 and 2 show the best time, and the others show the score as a percentage: 0.5
    // becomes "50.00%".
    if (game->m_RaceMode != 0 && game->m_RaceMode != 2) {
        g_ScoreLabelText.SetString("HIGH SCORE");
        const float score = playable->GetScore(d);
        std::ostringstream out = ClassicStream();
        out << std::fixed << std::setprecision(2) << score * 100.0f << "%";
        g_ScoreValueText.SetString(out.str());
        SetFill(g_ScoreValueText, ScoreColour(score));
    } else {
        g_ScoreLabelText.SetString("BEST TIME");
        std::string value = FormatBestTime(playable->GetBestTime(d));
        const auto* song = dynamic_cast<const SongData*>(playable);
        // Only songs record beaten rivals, and -1 stands for none, in which case the time is shown
        // alone. Both indices were clamped above.
        if (song && song->m_BestRivalsBeaten[d][timing] != -1)
            value += " " + RivalDifficultyName(song->m_BestRivalsBeaten[d][timing]);
        g_ScoreValueText.SetString(value);
    }

    const auto* song = dynamic_cast<const SongData*>(playable);
    // A course has neither artist nor creator, so both texts are emptied rather than left from the
    // song shown before.
    g_ArtistValueText.SetString(song ? song->m_Artist : "");
    g_CreatorValueText.SetString(song ? song->m_Creator : "");

    std::string web = WebsiteLines(GetArtistWebsite(playable));
    // The key hint appears only when there is an address to open. An input device other than 0 or
    // 1 gets the address without a hint.
    if (!web.empty()) {
        const int device = game->m_LastInputDevice.load(std::memory_order_relaxed);
        if (device == 0) web = " F4  " + web;
        if (device == 1) web = " L3  " + web;
    }
    g_WebsiteText.SetString(web);

    if (selectable) {
        g_DifficultyNameText.SetString(kPanelDifficultyNames[d]);
        SetFill(g_DifficultyNameText, game->m_DifficultyColors[d]);
    } else {
        g_DifficultyNameText.SetString("FIXED");
        SetFill(g_DifficultyNameText, sf::Color(255, 255, 255, 255));
    }

    g_RatingText.SetString(std::to_string(RoundedRating(playable->GetRating(d))));
    g_HighestRatingText.SetString("/ " + std::to_string(RoundedRating(game->m_HighestSongRating.load(std::memory_order_relaxed))));
    g_NoteCountText.SetString(std::to_string(playable->GetNoteCount(d)));

    const float low = playable->GetLowestBpm();
    const float high = playable->GetHighestBpm();
    // A constant tempo shows one number, such as "128", and a changing one shows a range, such as
    // "90-180".
    g_BpmText.SetString(low == high ? FloatString(low) : FloatString(low) + "-" + FloatString(high));

    game->StartHighlightFade(game->m_DifficultyColors[d], game->GetClockMilliseconds());

    if (const auto* course = dynamic_cast<const Course*>(playable)) {
        // At most eight tracks get a line, so the index stays below 8 however long the course is.
        const size_t shown = std::min<size_t>(course->m_Songs.size(), 8);
        for (size_t i = 0; i < shown; ++i) {
            const auto& track = course->m_Songs[i];
            const SongData* trackSong = track.first;
            // A ranked course sets a difficulty for each track, clamped because it serves as an
            // index. In other courses the player's own choice applies, not d, which is 0 when the
            // course has no selectable difficulty.
            const int e = course->m_Ranking ? ClampedDifficulty(track.second) : playerDifficulty;
            g_CourseTrackNameTexts[i].SetString(trackSong ? ToUpper(trackSong->GetName()) : "");
            g_CourseTrackRatingTexts[i].SetString(
                std::to_string(trackSong ? RoundedRating(trackSong->GetRating(e)) : 0));
        }
    }
}

// The caller must hold the row lock if the playable comes from a row, since the text is read from
// it piece by piece. The Game must exist, even for a null playable.
std::string TrackHelpText(const PlayableBase* playable) {
    Game& game = *Game::Get();
    std::string text;
    if (playable) {
        const int d = ClampedDifficulty(PlayerDifficulty(0));
        text += "selected " + playable->GetName() + " ";
        if (const auto* song = dynamic_cast<const SongData*>(playable)) {
            if (song->m_IsUgc) text += ", local copy, ";
            text += "by " + song->m_Artist + ". ";
            text += DifficultyName(d) + " difficulty. ";
            text += "rated " + std::to_string(RoundedRating(song->GetRating(d))) + ". ";
            const float low = song->GetLowestBpm();
            const float high = song->GetHighestBpm();
            // Worded for speech, so a range reads "90 to 180" where the panel has "90-180".
            text += low != high ? FloatString(low) + " to " + FloatString(high) : FloatString(high);
            text += " bpm. ";
            text += std::to_string(song->GetNoteCount(d)) + " notes. ";
        } else if (const auto* course = dynamic_cast<const Course*>(playable)) {
            text += "a course with " + std::to_string(course->m_Songs.size()) + " tracks.  ";
            for (const auto& track : course->m_Songs) {
                const SongData* trackSong = track.first;
                text += (trackSong ? trackSong->GetName() : std::string()) + " ";
                // The same rule as in the panel, but here every track of the course is named,
                // without the limit of eight.
                const int e = course->m_Ranking ? ClampedDifficulty(track.second) : d;
                if (course->m_Ranking) text += DifficultyName(e) + " ";
                text += "rated " + std::to_string(trackSong ? RoundedRating(trackSong->GetRating(e)) : 0) + ". ";
            }
            text += course->m_Ranking
                        ? "A non-stop circuit with multiple tracks and a more difficult health bar. The difficulty is "
                          "fixed and pause is disabled. "
                        : "A non-stop circuit with multiple tracks and a more difficult health bar. ";
        }
    }
    text += "press [confirmbutton] to start.  [backbutton] to go back. ";
    text += "press [changesort] to change sorting. ";
    text += "press [opengamesettings] to open game settings. ";
    text += "press [SHOP] to open upgrades. ";
    text += "press control f to search. ";
    text += game.m_NumPlayers == 1 ? "press start on another controller to join as player 2. "
                                   : "press start on player 2's controller to leave. ";
    // Also reached with a null playable, for which GetArtistWebsite returns an empty string.
    if (!GetArtistWebsite(playable).empty()) text += "press [webbutton] to visit the artist's web site. ";
    text += "press F2 to open editor options. ";
    return text;
}

void SongSelectionScreen::NarrateHelp() {
    // The text is built inside the block and spoken after it, so the row lock is no longer held by
    // this function while the narrator runs.
    std::string text;
    {
        ProtectedObjectAccess<std::vector<std::unique_ptr<SongMenuItem>>> rows(g_SongMenuItemsMutex, g_SongMenuItems);
        text = TrackHelpText(SelectedPlayable());
    }
    Narrator::Get().Narrate(text, false, true, false);
}
