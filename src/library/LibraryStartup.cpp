#include "library/LibraryStartup.h"

#include "core/Logger.h"

void DigUpDlcFolders() { Logger::Get() << "digging up dlc folders\n"; }

void LoadCourses() {}

void DrawPlayableCard(float x, float y, float widthFactor, float heightFactor, int difficulty, SongData* song,
                      Course* course, bool full) {
    (void)x;
    (void)y;
    (void)widthFactor;
    (void)heightFactor;
    (void)difficulty;
    (void)song;
    (void)course;
    (void)full;
}
