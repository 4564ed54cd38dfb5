/*
 * Measures how the environment cube map looks under the title's own world and under two named
 * environments. The driver waits on the title screen until an outside program creates a marker
 * file, then hands over to a probe screen. The probe does its work in its first Draw, where OpenGL
 * calls are possible, and reads the title's state before applying anything, because each Apply
 * overwrites it. It then asks the game to quit.
 */
#include "programs/SmokeTitle.h"

#include <GL/glew.h>

#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "core/Game.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "core/SeasonalEvent.h"
#include "editors/WorldEditor.h"
#include "programs/SmokeFocus.h"
#include "render/ScreenStuff.h"
#include "screens/TitleScreen.h"
#include "ui/Screen.h"
#include "world/SetPieces.h"
#include "world/WorldObject.h"
#include "world/WorldObjectType.h"

namespace {

// Render thread: " r,g,b" per face of cube map 0, the mean over its pixels.
std::string CubeMapMeans(Game& game) {
    std::ostringstream out;
    const GLuint texture = game.m_ScreenStuff.m_CubeMapTextureID[0];
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    for (int face = 0; face < 6; ++face) {
        // The six face targets have consecutive values, in the order +X, -X, +Y, -Y, +Z, -Z, which
        // is also the order of the logged means.
        const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face);
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &height);
        // Four floats per pixel: a 2 by 2 face gives 16 floats, and the loop below steps through
        // its 4 pixels, leaving alpha out of the sums.
        std::vector<float> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        if (!pixels.empty()) glGetTexImage(target, 0, GL_RGBA, GL_FLOAT, pixels.data());
        double sum[3] = {0.0, 0.0, 0.0};
        for (size_t i = 0; i < pixels.size(); i += 4)
            for (int c = 0; c < 3; ++c) sum[c] += pixels[i + static_cast<size_t>(c)];
        // A face without storage has no pixels; dividing by 1 then logs 0,0,0 instead of dividing
        // by zero.
        const double count = pixels.empty() ? 1.0 : static_cast<double>(pixels.size() / 4);
        out << " " << sum[0] / count << "," << sum[1] / count << "," << sum[2] / count;
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return out.str();
}

// Render thread: the named environment made current as the world block reader
// does (skybox choice cleared), applied at once.
void Apply(WorldEditor& world, const char* name) {
    std::shared_ptr<WorldEditor::Environment> environment;
    {
        // The lock covers just the lookup. The shared pointer copied out keeps the environment
        // alive after it is released; an unknown name leaves it null, and that null is stored as
        // the current environment.
        std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
        auto found = g_Environments.find(name);
        if (found != g_Environments.end()) environment = found->second;
    }
    world.m_Environment.store(environment);
    world.m_SkyboxType.store(nullptr);
    world.ApplyEnvironment();
}

class TitleProbeScreen : public Screen {
public:
    const char* GetName() const override { return "TitleProbeScreen"; }
    void Draw() override {
        // Draw can run again before the quit request takes effect, and a second pass would log
        // Simdeck's state as the title's.
        if (m_Done) return;
        m_Done = true;
        Game& game = *Game::Get();
        WorldEditor* world = game.m_WorldEditor.get();
        std::ostringstream out;
        out << "title smoke: environment ";
        const auto environment = world ? world->m_Environment.load() : nullptr;
        out << (environment ? environment->Name : std::string("none")) << ", skybox ";
        const bool sky = world && world->m_SkyboxObject && world->m_SkyboxObject->m_Type;
        out << (sky ? world->m_SkyboxObject->m_Type->Name : std::string("none")) << "\n";
        out << "title smoke: cube map title" << CubeMapMeans(game) << "\n";
        if (world) {
            Apply(*world, "Velmora");
            out << "title smoke: cube map Velmora" << CubeMapMeans(game) << "\n";
            Apply(*world, "Simdeck");
            out << "title smoke: cube map Simdeck" << CubeMapMeans(game) << "\n";
        }
        // The report is collected first and logged with its closing line at the end, so "done"
        // follows all the measurements.
        Logger::Get() << out.str() << "title smoke: done\n";
        RelaxedStore(game.m_QuitGame, true);
    }

private:
    bool m_Done = false;
};

class TitleSmokeDriver : public SeasonalEvent {
public:
    void Update() override {
        Game& game = *Game::Get();
        if (m_Probing) return;
        // The focus check is asked only while the title is current, so time on the loading screen
        // does not reach it.
        if (!dynamic_cast<TitleScreen*>(game.m_CurrentScreen.get()) || !m_Focus.Ready(game)) return;
        if (!m_Showing) {
            m_Showing = true;
            Logger::Get() << "title smoke: showing\n";
        }
        // Looked up again on every Update, so the main loop keeps running and the title stays up
        // during the wait.
        if (!std::filesystem::exists("title-captured")) return;
        // Set before the screen change so that later Updates cannot start a second probe.
        m_Probing = true;
        game.GoToScreen(std::make_unique<TitleProbeScreen>());
    }

private:
    smoke::FocusSettle m_Focus;
    bool m_Showing = false;
    bool m_Probing = false;
};

}  // namespace

std::shared_ptr<SeasonalEvent> MakeTitleSmokeDriver() { return std::make_shared<TitleSmokeDriver>(); }
