#pragma once
// KORVANE_SMOKE_RACE=pause of korvane_smoke.
int RunPauseSmoke(int argc, char** argv);
