#pragma once
// KORVANE_SMOKE_RACE=bindings of korvane_smoke.
int RunBindingsSmoke(int argc, char** argv);
