#pragma once
#include <string>

class Game;

// KORVANE_SMOKE_WORLD=1 with the load scenario: the race's world read back.
// Starts reading the fog and water uniforms on the render thread at the world
// step of the next race frame.
void StartWorldProbe();
// Empty until the render thread has read the uniforms; then one line: the four
// fog colours, "hasWaterLevel", and the placed on-track objects with their
// repeat, interval and disabled materials.
std::string WorldProbeReport(Game& game);
// The autopopulated scenery: "autopopulated N positions H", H a hash of every
// object's type and position bits in list order.
std::string AutopopulatedReport(Game& game);
