#pragma once
// KORVANE_SMOKE_RACE=trackdrag of korvane_smoke.
int RunTrackDragSmoke(int argc, char** argv);
