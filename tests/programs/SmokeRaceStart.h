#pragma once

class Game;
class Song;

namespace smoke {

// One player against no rivals in a race of the arcade kind: what the menus set
// before a song is chosen.
void PrepareSoloRace(Game& game);

// What the song loading thread and screen leave behind for a loaded song: its
// commands and track, the song current, the rigs reset and the race started
// with no screen over it.
void StartRaceOnSong(Game& game, Song& song);

}  // namespace smoke
