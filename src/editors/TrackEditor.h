#pragma once
#include "editors/Editor.h"

// Edits the spline track and its parameter timelines.
class TrackEditor : public Editor {};
