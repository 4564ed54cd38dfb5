#include "screens/ScoreScreen.h"

#include <algorithm>
#include <numeric>

#include "core/Game.h"
#include "core/Logger.h"

void ScoreScreen::SetUp() {
    const Game& game = *Game::Get();
    Logger& log = Logger::Get();
    log << "ScoreScreen: " << (m_Failed ? "failed" : "passed") << "\n";
    const std::vector<float>& times = game.m_MainThreadTimes;
    if (times.empty()) return;
    const float sum = std::accumulate(times.begin(), times.end(), 0.0f);
    log << "\tmain thread time avg: " << sum / static_cast<float>(times.size()) << "\n";
    log << "\tmain thread time min: " << *std::min_element(times.begin(), times.end()) << "\n";
    log << "\tmain thread time max: " << *std::max_element(times.begin(), times.end()) << "\n";
}
