#include "editors/Editor.h"

std::mutex g_EditorMutex;
bool g_UseGameCamera = false;
Position g_EditorCursor;
Position g_EditorAnchor;
