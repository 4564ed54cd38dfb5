/*
 * Builds the course list from a fixed table and answers questions about a course by combining its
 * songs. LoadCourses needs the song list filled first, because it looks songs up by key and keeps
 * plain pointers to them. It creates every course, reads the records, then drops courses with a
 * song missing. Ratings and tempos are a maximum or minimum over the songs, notes and points are
 * sums, and IsLocked searches the records of the whole list.
 */
#include "library/Course.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <limits>

#include "core/GameHelpers.h"
#include "core/Logger.h"
#include "library/LibraryStartup.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"

namespace {

// Songs and difficulties are matched by index. The key also forms the score key, so changing it
// cuts a course off from its saved records. Themed courses leave the difficulties at zero, which
// TrackDifficulty never uses for them.
struct CourseRecipe {
    const char* name;
    const char* key;
    int rankedIndex;  // 0: a themed course
    std::array<const char*, 4> songs;
    std::array<int, 4> difficulties;
};

// The built-in courses in list order: the ten ranked ones open one after
// another; the themed ones are raced at the difficulty the player picks.
const CourseRecipe kCourseRecipes[] = {
    {"Trial Sequence 01", "RankedCourse1", 1, {"Ostrevan", "Lumarest", "Veskari", "Nathrelle"}, {0, 1, 1, 1}},
    {"Trial Sequence 02", "RankedCourse2", 2, {"Korvessa", "Pyrandel", "Zinthorel", "Aldravo"}, {1, 1, 1, 1}},
    {"Trial Sequence 03", "RankedCourse3", 3, {"Velkaron", "Drennik", "Sundrak", "Callivor"}, {2, 2, 2, 2}},
    {"Trial Sequence 04", "RankedCourse4", 4, {"Mossvane", "Ebrathil", "Yrrenta", "Dorareza"}, {2, 2, 2, 3}},
    {"Trial Sequence 05", "RankedCourse5", 5, {"Zinthorel", "Veskari", "Tolvisk", "Aldravo"}, {3, 2, 3, 3}},
    {"Trial Sequence 06", "RankedCourse6", 6, {"Pyrandel", "Dorareza", "Ostrevan", "Mirevane"}, {3, 3, 3, 3}},
    {"Trial Sequence 07", "RankedCourse7", 7, {"Nathrelle", "Velkaron", "Korvessa", "Lumarest"}, {4, 3, 4, 3}},
    {"Trial Sequence 08", "RankedCourse8", 8, {"Thalvex", "Selvaro", "Drennik", "Ebrathil"}, {4, 3, 4, 4}},
    {"Trial Sequence 09", "RankedCourse9", 9, {"Callivor", "Mossvane", "Orvadine", "Zinthorel"}, {4, 4, 4, 4}},
    {"Trial Sequence 10", "RankedCourse10", 10, {"Tarquell", "Sundrak", "Veskari", "Yrrenta"}, {4, 4, 4, 4}},
    {"Speed Limit 170 BPM+", "SpeedLimit", 0, {"Mirevane", "Tolvisk", "Ebrathil", "Sundrak"}, {}},
    {"The Lattice Choir Live", "LatticeChoirLive", 0, {"Tarquell", "Mossvane", "Pyrandel", "Sundrak"}, {}},
    {"Deep Floor House", "DeepFloorHouse", 0, {"Orvadine", "Callivor", "Yrrenta", "Tarquell"}, {}},
    {"Progressive", "Progressive", 0, {"Thalvex", "Lumarest", "Zinthorel", "Dorareza"}, {}},
    {"Breakbeats", "Breakbeats", 0, {"Drennik", "Aldravo", "Korvessa", "Tolvisk"}, {}},
    {"Slow Jams", "SlowJams", 0, {"Ostrevan", "Lumarest", "Mossvane", "Yrrenta"}, {}},
    {"Demo Artist One Collection", "DemoArtistOneCollection", 0, {"Velkaron", "Drennik", "Zinthorel", "Callivor"}, {}},
    {"Boss Tracks", "BossTracks", 0, {"Dorareza", "Ebrathil", "Sundrak", "Tarquell"}, {}},
    {"Impacted", "Impacted", 0, {"Selvaro", "Nathrelle", "Pyrandel", "Mirevane"}, {}},
    {"Let's Race", "LetsRace", 0, {"Velkaron", "Korvessa", "Tolvisk", "Aldravo"}, {}},
};

}  // namespace

// The list owns the result; the pointer dangles once LoadCourses clears the list or drops that
// course.
Course* FindCourse(const std::string& key) {
    for (const auto& course : g_CourseList)
        if (course->m_Key == key) return course.get();
    return nullptr;
}

void LoadCourses() {
    // Read once and shared by all the courses.
    const nlohmann::json scores = LoadScoresDocument();
    g_CourseList.clear();
    for (const CourseRecipe& recipe : kCourseRecipes) {
        auto course = std::make_unique<Course>();
        course->m_Name = recipe.name;
        course->m_Key = recipe.key;
        course->m_Ranking = recipe.rankedIndex > 0;
        course->m_RankedIndex = recipe.rankedIndex;
        // A song that is not found is stored as null rather than skipped, so the indices keep
        // matching the recipe and the check below can name it.
        for (size_t i = 0; i < recipe.songs.size(); ++i)
            course->m_Songs.emplace_back(FindSongByKey(recipe.songs[i]), recipe.difficulties[i]);
        g_CourseList.push_back(std::move(course));
    }
    for (const auto& course : g_CourseList) course->ReadScores(scores);
    // Only courses whose every song is present are offered; their records
    // were read, and are dropped from the file at the next save.
    for (size_t i = g_CourseList.size(); i-- > 0;) {
        // Going backwards keeps list and recipe indices equal for the courses still to be checked:
        // erasing index 12 shifts only 13 and up, which are done.
        const Course& course = *g_CourseList[i];
        for (size_t t = 0; t < course.m_Songs.size(); ++t) {
            if (course.m_Songs[t].first) continue;
            Logger::Get() << "dropping course " << course.m_Key << ": no song " << kCourseRecipes[i].songs[t] << "\n";
            // This destroys the course that the reference above points to, so the log line comes
            // first and the loop is left at once.
            g_CourseList.erase(g_CourseList.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
}

// The hardest song sets the rating: songs rated 5, 9, 7 and 8 give 9. A ranked course ignores the
// argument and uses its own difficulty for each song.
float Course::GetRating(int difficulty) const {
    float rating = 0.0f;
    for (const auto& track : m_Songs)
        if (track.first) rating = std::max(rating, track.first->GetRating(TrackDifficulty(track, difficulty)));
    return rating;
}

float Course::GetHighestBpm() const {
    float bpm = 0.0f;
    for (const auto& track : m_Songs)
        if (track.first) bpm = std::max(bpm, track.first->GetHighestBpm());
    return bpm;
}

float Course::GetLowestBpm() const {
    // Starts at the largest float so that any real tempo replaces it; a course without songs
    // returns that value.
    float bpm = std::numeric_limits<float>::max();
    for (const auto& track : m_Songs)
        if (track.first) bpm = std::min(bpm, track.first->GetLowestBpm());
    return bpm;
}

// Songs count at their own difficulty in a ranked course, otherwise all at the one passed in.
int Course::GetNoteCount(int difficulty) const {
    int notes = 0;
    for (const auto& track : m_Songs)
        if (track.first) notes += track.first->GetNoteCount(TrackDifficulty(track, difficulty));
    return notes;
}

int Course::GetMaxPoints(int difficulty) const {
    int points = 0;
    for (const auto& track : m_Songs)
        if (track.first) points += track.first->GetMaxPoints(TrackDifficulty(track, difficulty));
    return points;
}

bool Course::IsLocked() const {
    // Themed courses and the first four ranked ones are open from the start.
    if (!m_Ranking || m_RankedIndex <= 4) return false;
    // Opens once a ranked course at most one step below has a record.
    int highest = 0;
    // A record is a score or best time in the first difficulty slot, under any timing. Only
    // courses still in the list count, so a dropped one cannot unlock others.
    for (const auto& course : g_CourseList) {
        if (!course->m_Ranking) continue;
        bool record = false;
        for (int t = 0; t < kTimingCount; ++t)
            record = record || course->m_Score[0][t] > 0.0f || course->m_BestTime[0][t] != 0.0f;
        if (record) highest = std::max(highest, course->m_RankedIndex);
    }
    // With 5 as the highest recorded course, 6 < 6 is false and course 6 is open, while 6 < 7
    // keeps course 7 locked. Gaps don't matter: a record on 9 opens everything up to 10.
    return highest + 1 < m_RankedIndex;
}
