/*
 * Draws the track details card, the list rows and the difficulty meter they share, and supplies a
 * few display names. Positions are layout fractions handed to the current canvas; the meter
 * converts them to window pixels itself. The card recolours and draws global text objects under
 * g_InfoTextsMutex, and expects their wording to be in place before the call. A locked entry can
 * show a spinning lock in the meter's place.
 */
#include "library/PlayableCard.h"

#include <algorithm>
#include <mutex>

#include "core/Game.h"
#include "graphics/Model.h"
#include "library/Course.h"
#include "library/LibraryCanvas.h"
#include "library/SongData.h"
#include "library/SongMenuItem.h"
#include "library/SongSelectionAssets.h"
#include "library/SongSelectionScreen.h"
#include "library/SortMethod.h"
#include "library/TrackInfoTexts.h"

namespace {

const sf::Color kFixedDifficultyGrey(204, 204, 204, 255);
const sf::Color kNoTextOutline(0, 0, 0, 0);

// Where the title starts when the card stands at 0.476.
constexpr float kTitleStartOnList = 0.51789f;

// Clamped before the conversion to keep the cast in range; the fraction is dropped, so 0.5 gives
// 127.
uint8_t AlphaByte(float alpha) { return static_cast<uint8_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f); }

int CardDifficulty(int d) { return std::clamp(d, 0, PlayableBase::kDifficultyCount - 1); }

// How many medals of which kind a score earns (0 bronze, 1 silver, 2 gold).
struct MedalRow {
    int count = 0;
    int kind = 0;
};

// Tests run from the highest threshold down and the first match wins: 0.98 misses 0.99 and earns
// two gold, 0.92 one silver. Four gold need exactly 1.0.
MedalRow MedalsForScore(float score) {
    if (score == 1.0f) return {4, 2};
    if (score >= 0.99f) return {3, 2};
    if (score >= 0.97f) return {2, 2};
    if (score >= 0.95f) return {1, 2};
    if (score >= 0.9f) return {1, 1};
    if (score >= 0.85f) return {1, 0};
    return {0, 0};
}

void DrawMedalModel(const ScreenRect& rect, int kind, float alpha) { Canvas().Medal(kind, rect, alpha); }

void DrawCourseTracks(float x, float y, float labelAlpha, float valueFactor, int d, const Course& course) {
    const float a = labelAlpha * valueFactor;
    const size_t shown = std::min<size_t>(course.m_Songs.size(), 8);
    // Four tracks to a column: index 5 lands in the second column, second row, at x + 0.26 and y +
    // 0.137.
    for (size_t i = 0; i < shown; ++i) {
        const auto& track = course.m_Songs[i];
        const float cx = x + 0.26f * static_cast<float>(i / 4);
        const float ty = y + 0.111f + 0.026f * static_cast<float>(i % 4);
        // A course without a selectable difficulty brings one per track, clamped here before it is
        // used.
        const int e = course.HasSelectableDifficulty() ? d : CardDifficulty(track.second);
        const int rating = track.first ? static_cast<int>(track.first->GetRating(e)) : 0;
        DrawDifficultyMeter(cx, ty, 0.018f, a, e, rating, nullptr);
        g_CourseTrackNameTexts[i].SetColors(GetCollectionColor(track.first), kNoTextOutline);
        Canvas().Text(g_CourseTrackNameTexts[i], cx + 0.05f, ty, a);
        Canvas().Text(g_CourseTrackRatingTexts[i], cx + 0.02f, ty, a);
    }
}

}  // namespace

void DrawDifficultyMeter(float x, float y, float size, float alpha, int difficulty, int rating, const Course* course) {
    const Game* game = Game::Get();
    if (!game) return;
    const WindowMetrics m = CurrentWindowMetrics();
    const sf::Color c = course && !course->HasSelectableDifficulty()
                            ? kFixedDifficultyGrey
                            : game->m_DifficultyColors[CardDifficulty(difficulty)];
    const float left = m.PixelX(x);
    const float width = 0.71f * size * m.H;
    const float height = size * m.H / 10.0f;
    const uint8_t a = AlphaByte(alpha);
    // The first five bars, from the top, cover 12 rating points each. Rating 30 leaves two empty,
    // fills the third by (30 - 24) / 12 = 0.5 and the next two fully; the sixth is full at any
    // rating.
    for (int i = 0; i < 6; ++i) {
        float f = 1.0f;
        if (i < 5) {
            const int full = 60 - 12 * i;
            const int empty = 48 - 12 * i;
            f = rating >= full ? 1.0f : rating < empty ? 0.0f : static_cast<float>(rating - empty) / 12.0f;
        }
        const auto channel = [f](uint8_t component) {
            // Blends from grey 64 to the colour, so an empty bar is drawn dark grey; 204 at half
            // fill gives 134.
            return static_cast<uint8_t>(64.0f + (static_cast<float>(component) - 64.0f) * f);
        };
        // With size * m.H at 60, a bar is 6 high and the tops are 11 apart.
        const float top = m.H * y + static_cast<float>(i) * (size * m.H / 10.0f + size * m.H) / 6.0f;
        Canvas().FilledRect(ScreenRect{left, top, width, height}, sf::Color(channel(c.r), channel(c.g), channel(c.b), a));
    }
}

void DrawPlayableCard(float x, float y, float labelAlpha, float valueFactor, int difficulty, const SongData* song,
                      const Course* course, bool showLock) {
    const PlayableBase* q = course ? static_cast<const PlayableBase*>(course) : song;
    Game* game = Game::Get();
    if (!q || !game) return;
    // Held for the whole card, since SetColors changes shared texts that are then drawn.
    std::lock_guard<std::recursive_mutex> lock(g_InfoTextsMutex);
    LibraryCanvas& canvas = Canvas();
    const int d = q->HasSelectableDifficulty() ? CardDifficulty(difficulty) : 0;
    const float value = labelAlpha * valueFactor;

    if (showLock && q->IsLocked())
        canvas.SpinningModel(game->m_LockModel.get(), ScreenRect{x, y, 0.036875f, 0.059f}, 1, labelAlpha, 40.0f);
    else
        DrawDifficultyMeter(x, y, 0.053f, value, d, static_cast<int>(q->GetRating(d)), course);

    const WindowMetrics m = CurrentWindowMetrics();
    g_TrackTitleText.SetColors(GetCollectionColor(q), kNoTextOutline);
    // Measured from the fixed list position, not from x, so the title's size does not depend on
    // where the card is drawn. With U and W at 1600 and Left() at 0 the start is about 829, so a
    // title 800 pixels wide passes the edge and is halved.
    const float titleEnd = m.PixelX(kTitleStartOnList) + static_cast<float>(canvas.PixelWidth(g_TrackTitleText));
    canvas.Text(g_TrackTitleText, x + 0.04189f, y, value, titleEnd > m.W ? 0.5f : 1.0f);

    if (game->m_RaceMode == 1) {
        const MedalRow medals = MedalsForScore(q->GetScore(d));
        for (int k = 0; k < medals.count; ++k)
            DrawMedalModel(ScreenRect{1.6f * x + 0.505f + 0.021f * static_cast<float>(k), 0.55f, 0.021f, 0.021f},
                           medals.kind, value);
    }

    canvas.Text(g_CardDifficultyLabel, x + 0.04189f, y + 0.082f, labelAlpha);
    canvas.Text(g_DifficultyNameText, x + 0.11f, y + 0.082f, labelAlpha);
    canvas.Text(g_ScoreLabelText, x + 0.17625f, y + 0.082f, labelAlpha);
    canvas.Text(g_ScoreValueText, x + 0.2725f, y + 0.082f, value);
    // A course must return here: song may be null beside it, and the lines below read song.
    if (course) {
        DrawCourseTracks(x + 0.04189f, y, labelAlpha, valueFactor, d, *course);
        return;
    }
    canvas.Text(g_RatingText, x + 0.04189f, y + 0.12f, value);
    canvas.Text(g_HighestRatingText, x + 0.04189f + canvas.WideWidth(g_RatingText) + 0.00928f, y + 0.167f, value);
    constexpr float kLine = 0.0283f;
    const std::pair<RenderText*, RenderText*> lines[3] = {
        {&g_BpmLabel, &g_BpmText}, {&g_NotesLabel, &g_NoteCountText}, {&g_ArtistLabel, &g_ArtistValueText}};
    for (int i = 0; i < 3; ++i) {
        const float ly = y + 0.082f + kLine * static_cast<float>(i + 1);
        canvas.Text(*lines[i].first, x + 0.17625f, ly, labelAlpha);
        canvas.Text(*lines[i].second, x + 0.2725f, ly, value);
    }
    // The creator takes the fourth line, below the artist, and is left out when its text is empty.
    if (song->m_IsUgc && !g_CreatorValueText.GetString().empty()) {
        canvas.Text(g_CreatorLabel, x + 0.04189f, y + 0.082f + 4.0f * kLine, labelAlpha);
        canvas.Text(g_CreatorValueText, x + 0.11f, y + 0.082f + 4.0f * kLine, value);
    }
}

void DrawListRow(SongSelectionScreen& screen, SongMenuItem& row, float x, float y, float alpha) {
    Game* game = Game::Get();
    if (!game) return;
    LibraryCanvas& canvas = Canvas();
    int d = 0;
    float rating = 0.0f;
    // Sorted by difficulty, a row carries its own difficulty and rating; otherwise both follow
    // PlayerDifficulty(0).
    if (game->m_SortMethod == SortMethod_Difficulty) {
        d = row.m_Difficulty;
        rating = row.m_Rating;
    } else {
        d = PlayerDifficulty(0);
        rating = row.m_Playable ? row.m_Playable->GetRating(CardDifficulty(d)) : 0.0f;
    }
    // Capped before the 0.75 factor, so an alpha of 1.5 gives a background of 0.75, not 1.125.
    const float h = std::min(alpha, 1.0f);
    canvas.Image(screen.m_CardBackground, ScreenRect{x - 0.004f, y - 0.004f, 0.3f, 0.032f}, 0.75f * h, 0, 1);
    // In the meter branch, dynamic_cast gives null for a song or an empty row, and the meter then
    // takes the difficulty's colour.
    if (row.m_Playable && row.m_Playable->IsLocked())
        canvas.SpinningModel(game->m_LockModel.get(), ScreenRect{x, y, 0.015f, 0.024f}, 1, 1.0f, 40.0f);
    else
        DrawDifficultyMeter(x, y, 0.024f, h, d, static_cast<int>(rating), dynamic_cast<const Course*>(row.m_Playable));
    canvas.Text(row, x + 0.02f, y, h);
}

std::string RivalDifficultyName(int index) {
    static const char* const kNames[8] = {"NOVICE", "JUNIOR", "ADEPT", "MAVEN", "EXPERT", "DIVA", "QUEEN", "GODDESS"};
    return index >= 0 && index < 8 ? kNames[index] : "";
}

// Counts from 1, unlike the two name tables around it: 3 gives III, while 0 and 5 give an empty
// text.
std::string ToRomanNumeral(int number) {
    static const char* const kNumerals[4] = {"I", "II", "III", "IV"};
    return number >= 1 && number <= 4 ? kNumerals[number - 1] : "";
}

// The order must match the timing index of the score tables.
std::string GetTimingWindowName(int timingDifficulty) {
    static const char* const kNames[3] = {"STRICT", "MODERATE", "LOOSE"};
    return timingDifficulty >= 0 && timingDifficulty < 3 ? kNames[timingDifficulty] : "";
}
