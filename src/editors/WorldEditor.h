#pragma once
#include "editors/Editor.h"

// Places and keyframes scenery objects.
class WorldEditor : public Editor {};
