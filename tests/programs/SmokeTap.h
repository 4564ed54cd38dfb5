#pragma once
// KORVANE_SMOKE_RACE=tap of korvane_smoke: the game as main runs it (start-up
// loading, title, every screen a player reaches by keys), with one listener on
// the main loop that logs what the null device plays.
int RunTapSmoke(int argc, char** argv);
