#pragma once
#include <memory>

class SeasonalEvent;

// KORVANE_SMOKE_RACE=title: the game starts as a player starts it, through the
// start-up loading screen to the title. Once the title has shown for 1.5 s with
// focus it logs "title smoke: showing" and waits for the file "title-captured"
// in the working folder. Then a probe screen takes over on the render thread,
// keeping the world state the title left: it logs the current environment and
// skybox and the mean colour of each face of the first environment cube map,
// then applies Velmora and Simdeck in turn (the skybox choice cleared first) and
// logs each cube map the same way, and quits.
std::shared_ptr<SeasonalEvent> MakeTitleSmokeDriver();
