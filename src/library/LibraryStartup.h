#pragma once
#include <string>

// The library's start-up steps besides the song catalogue.

// Registers every expansion folder, then every ".zip" file, below "DLC\\":
// each becomes a content root, and its product name (when it gives a new one)
// an installed product whose songs the library loads.
void DigUpDlcFolders();
// Registers one expansion given the path of its folder or archive (the asset
// folder + "DLC\\" + its name).
void LoadExpansionFolder(std::string path);
// Builds the built-in courses into the course list, reads their records, and
// drops every course whose songs are not all in the library.
void LoadCourses();
