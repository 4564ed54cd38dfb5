#pragma once
#include <GL/glew.h>
#include <SFML/Graphics/RenderWindow.hpp>

#include <memory>

#include "core/Game.h"
#include "render/RenderThread.h"

// A window of that size whose GL 3.3 core context this thread holds, the Game's
// sizes set and its programs built: what a benchmark that draws needs.
inline void OpenBenchWindow(Game& game, int width, int height) {
    game.m_VerticalSync = false;
    sf::ContextSettings settings(16, 0, 0, 3, 3, sf::ContextSettings::Core, false);
    game.m_Window = std::make_unique<sf::RenderWindow>(sf::VideoMode(width, height, 32), "KORVANE bench", 7u, settings);
    game.m_Window->setActive(true);
    glewExperimental = GL_TRUE;
    glewInit();
    while (glGetError() != GL_NO_ERROR) {
    }
    game.m_windowWidth = width;
    game.m_windowHeight = height;
    g_WindowWidth = width;
    g_WindowHeight = height;
    game.BuildShaderPrograms();
}
