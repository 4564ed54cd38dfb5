#pragma once
#include "editors/Editor.h"

// Edits notes, instruments, slices, tempo and camera parameters.
class SongEditor : public Editor {};
