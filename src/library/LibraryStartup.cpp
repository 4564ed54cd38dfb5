#include "library/LibraryStartup.h"

#include "core/Logger.h"

void DigUpDlcFolders() { Logger::Get() << "digging up dlc folders\n"; }

void LoadCourses() {}
