#pragma once
#include <SFML/Graphics/RenderWindow.hpp>

#include <memory>

#include "core/Game.h"
#include "render/RenderThread.h"

// A window of that size whose GL 3.3 core context this thread holds, set up as
// the render thread sets up its own (Game::InitGraphics: the render thread's GL
// state with blending on, then the programs), and the sizes it publishes: what
// a benchmark that draws needs, so that it draws as the game does.
inline void OpenBenchWindow(Game& game, int width, int height) {
    game.m_VerticalSync = false;
    sf::ContextSettings settings(16, 0, 0, 3, 3, sf::ContextSettings::Core, false);
    game.m_Window = std::make_unique<sf::RenderWindow>(sf::VideoMode(width, height, 32), "KORVANE bench", 7u, settings);
    game.InitGraphics();
    g_WindowWidth = width;
    g_WindowHeight = height;
    game.m_LayoutWidth = static_cast<int>(static_cast<float>(height) * 1.6f);
}
