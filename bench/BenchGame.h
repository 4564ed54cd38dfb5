#pragma once
#include <memory>

#include "core/Game.h"

// A default Game made the current one for the length of a benchmark.
struct BenchGame {
    BenchGame() : game(std::make_unique<Game>()) { g_Game = game.get(); }
    ~BenchGame() {
        game.reset();
        g_Game = nullptr;
    }
    std::unique_ptr<Game> game;
};
