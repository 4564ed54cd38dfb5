// The game as main runs it, with a test screen made current at start-up: a white
// rectangle in the middle drawn with the bloom flag through the 2-D pipeline, and
// one line in the on-screen message channel. With KORVANE_SMOKE_CRASH=1 the
// screen's third draw raises the developer's test crash on the render thread.
// With KORVANE_SMOKE_SONG=<key> it takes the song of that key from the catalogue
// built at start-up, loads it and quits (exit code 1 when no song has the key).
#include <SFML/Graphics/RectangleShape.hpp>

#include <atomic>
#include <cstdlib>
#include <memory>

#include "core/Game.h"
#include "core/GameMain.h"
#include "core/Logger.h"
#include "core/GameHelpers.h"
#include "core/MessageChannel.h"
#include "library/SongData.h"
#include "platform/CrashGuard.h"
#include "platform/QuitSignal.h"
#include "platform/X11Connection.h"
#include "song/Song.h"
#include "ui/Screen.h"

// Xlib's own header names a type Screen, which the game's Screen cannot share a
// translation unit with.
extern "C" int XInitThreads(void);

namespace {

class SmokeScreen : public Screen {
public:
    explicit SmokeScreen(bool crash) : m_Crash(crash) {}
    const char* GetName() const override { return "SmokeScreen"; }
    void Draw() override {
        Game& game = *Game::Get();
        const float w = static_cast<float>(game.m_windowWidth.load());
        const float h = static_cast<float>(game.m_windowHeight.load());
        sf::RectangleShape rect(sf::Vector2f(0.2f * w, 0.2f * h));
        rect.setPosition(0.4f * w, 0.4f * h);
        rect.setFillColor(sf::Color::White);
        game.DrawShape(rect, 1.0f, true, nullptr);
        if (++m_Frames == 3) {
            if (m_Crash) game.ExecuteRequestedCrash();
            Logger::Get() << "smoke screen drawn\n";
        }
    }

private:
    bool m_Crash;
    std::atomic<int> m_Frames{0};
};

// The catalogue entry of the key, loaded as the song-loading screen will load it.
void LoadCatalogueSong(Game& game, const std::string& key, bool& missing) {
    SongData* data = FindSongByKey(key);
    if (!data) {
        Logger::Get() << "smoke: no song " << key << "\n";
        missing = true;
        return;
    }
    Logger::Get() << "smoke: catalogue song " << key << ", pack " << data->m_PackName << "\n";
    game.m_PlayerCars[0].m_DifficultyIndex = 2;
    Song song(key, data);
    song.GenerateCommands(false, false);
    Logger::Get() << "smoke: song " << key << " loaded from " << data->GetFolderPath(nullptr, false) << ", "
                  << song.m_InstrumentList.size() << " instruments, " << game.m_PlayerCars[0].m_NoteTotal
                  << " notes at medium\n";
}

}  // namespace

int main(int argc, char** argv) {
    XInitThreads();
    platform::InstallCrashHandlers();
    platform::InstallXErrorHandler();
    platform::InstallQuitSignalHandlers();
    const char* crash = std::getenv("KORVANE_SMOKE_CRASH");
    const bool crashes = crash && std::string(crash) == "1";
    const char* songKey = std::getenv("KORVANE_SMOKE_SONG");
    bool songMissing = false;
    int result = RunGameMainGuarded(argc, argv, [&](Game& game) {
        std::unique_ptr<Screen> screen = std::make_unique<SmokeScreen>(crashes);
        game.SetCurrentScreen(screen);
        GetScreenChannel() << "smoke screen up";
        if (songKey) {
            LoadCatalogueSong(game, songKey, songMissing);
            game.m_QuitGame = true;
        }
    });
    return result == 0 && songMissing ? 1 : result;
}
