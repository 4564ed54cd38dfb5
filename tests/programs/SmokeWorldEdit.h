#pragma once
// KORVANE_SMOKE_RACE=worldedit of korvane_smoke.
int RunWorldEditSmoke(int argc, char** argv);
