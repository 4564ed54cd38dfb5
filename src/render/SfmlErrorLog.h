#pragma once

// Sends what SFML writes to sf::err() to the game's log, line by line. Once.
void RouteSfmlErrorsToLog();
