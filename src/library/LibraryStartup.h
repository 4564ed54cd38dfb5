#pragma once

class SongData;
class Course;

// The library's start-up steps besides the song catalogue, and the song card.

// Registers every expansion folder and ".zip" file below "DLC\\" and its
// content name. The expansion scan comes later: it logs and registers none.
void DigUpDlcFolders();
// Builds the built-in courses into the course list. The courses come later:
// the list stays as it is.
void LoadCourses();
// Render thread: the card of a song or course (name, difficulty meter, texts).
// Drawn by the arcade list's card issue; nothing yet.
void DrawPlayableCard(float x, float y, float widthFactor, float heightFactor, int difficulty, SongData* song,
                      Course* course, bool full);
