#pragma once
// KORVANE_SMOKE_RACE=story of korvane_smoke: the mission mode's set-up for
// KORVANE_SMOKE_MISSION (default "Mission1") with its autoplay, the story flags
// and the race dialog list set as the mission start will, then the prolog's
// story screen, whose end loads the song. A script thread presses Return on the
// fake keyboard once a second while a screen is current (none in the race). At
// the first mission screen it logs "race smoke story: prolog P, race R, epilog
// E" (the texts spoken while the prolog, the race and the epilog were up) and
// quits through m_QuitGame.
int RunStorySmoke(int argc, char** argv);
