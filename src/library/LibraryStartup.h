#pragma once

// The library's start-up steps besides the song catalogue.

// Registers every expansion folder and ".zip" file below "DLC\\" and its
// content name. The expansion scan comes later: it logs and registers none.
void DigUpDlcFolders();
// Builds the built-in courses into the course list. The courses come later:
// the list stays as it is.
void LoadCourses();
