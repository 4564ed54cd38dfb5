// KORVANE_SMOKE_RACE=gizmo: Velkaron starts through the real song start with no
// screen current, once start-up focus has settled, and is paused 1.5 s in. The
// track editor is then made current, so the render thread's race frame shows the
// track from its orbiting editor camera (turned to look down across the track),
// and a transform gizmo (Manipulator)
// stands 20 units above the track point the camera orbits. The track editor does not draw a
// gizmo of its own yet: an entity of this mode draws it in the race frame's
// scene pass, the axis lines (Manipulator::Draw) and then the handle squares
// and the mode label (Manipulator::DrawHandles).
// Once the render thread has drawn it in three frames the run logs
// "race smoke gizmo: shown, centre X Y, handles X0 Y0 X1 Y1 X2 Y2, eye distance D,
// eye height E" (window pixels from the top left; the eye's distance from the
// orbited point and its height above it). With KORVANE_SMOKE_GIZMO_RELEASE=<path> it
// then holds the scene until that file exists, for a window capture; it quits
// through m_QuitGame.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include <GL/glew.h>

#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/GameMain.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "core/SeasonalEvent.h"
#include "editors/Editor.h"
#include "editors/Manipulator.h"
#include "editors/TrackEditor.h"
#include "graphics/GlCheck.h"
#include "graphics/ViewTransform.h"
#include "library/SongData.h"
#include "programs/SmokeFocus.h"
#include "programs/SmokeGizmo.h"
#include "programs/SmokeRaceStart.h"
#include "race/Entity.h"
#include "song/Song.h"

namespace {

// Draws the gizmo in the race frame's entity pass while the track editor is current.
class GizmoEntity : public Entity {
public:
    explicit GizmoEntity(Manipulator& gizmo) : m_Gizmo(gizmo) { m_Layer = 2; }

    void Draw() override {
        Game& game = *Game::Get();
        if (game.m_CurrentEditor.load() != game.m_TrackEditor.get()) return;
        const ViewTransform& view = game.m_ViewTransform;
        const math::Vec3 eye = view.m_EyePosition;
        // The orbit target: the editor camera looks at it from its zoom away.
        const math::Mat4& v = view.m_ViewMatrix;
        const math::Vec3 forward(-v[0][2], -v[1][2], -v[2][2]);
        const math::Vec3 target = eye + forward * EditorGlobalsSnapshot().zoom[1];
        // Above it, as over a thing standing on the track: the lane lines, drawn
        // later in the frame, stay clear of it on the screen.
        const math::Vec3 point = target + math::Vec3(0.0f, kRaise, 0.0f);
        m_Gizmo.SetDrawPosition(point);
        m_Gizmo.Draw(eye);
        math::Vec3 centre(0.0f);
        if (!view.WorldToScreen(point, centre, false)) centre = math::Vec3(-100.0f, -100.0f, 0.0f);
        // The screen pass's handles, drawn over the scene here with the screen pass's state.
        GL_CHECK(glDisable(GL_DEPTH_TEST));
        GL_CHECK(glDisable(GL_CULL_FACE));
        m_Gizmo.DrawHandles();
        GL_CHECK(glEnable(GL_CULL_FACE));
        GL_CHECK(glEnable(GL_DEPTH_TEST));
        m_CentreX.store(centre.x, std::memory_order_relaxed);
        m_CentreY.store(centre.y, std::memory_order_relaxed);
        m_EyeDistance.store(glm::length(target - eye), std::memory_order_relaxed);
        m_EyeHeight.store(eye.y - target.y, std::memory_order_relaxed);
        m_Frames.fetch_add(1, std::memory_order_release);
    }

    std::atomic<int> m_Frames{0};
    std::atomic<float> m_CentreX{0.0f}, m_CentreY{0.0f}, m_EyeDistance{0.0f}, m_EyeHeight{0.0f};

private:
    static constexpr float kRaise = 20.0f;
    Manipulator& m_Gizmo;
};

class GizmoSmokeDriver : public SeasonalEvent {
public:
    ~GizmoSmokeDriver() override { Withdraw(); }

    void Update() override {
        Game& game = *Game::Get();
        if (m_Quit) return;
        if (!m_Song) {
            if (m_Focus.Ready(game)) Start(game);
            return;
        }
        if (!m_Editing) {
            if (game.GetSongTimeSamples() <= 44100 * 3 / 2) return;
            game.Pause(true, false, false);
            game.SetCurrentEditor(game.m_TrackEditor.get());
            // Orbited to look down across the track from above, as a user would with
            // the middle button.
            g_EditorCameraAngles[0] = 0.8f;
            g_EditorCameraAngles[1] = -0.5f;
            PublishEditorGlobals();
            m_Gizmo = std::make_unique<Manipulator>();
            m_Entity = std::make_unique<GizmoEntity>(*m_Gizmo);
            m_Entity->Register();
            m_Editing = true;
            return;
        }
        if (!m_Shown) {
            if (m_Entity->m_Frames.load(std::memory_order_acquire) < 3) return;
            m_Shown = true;
            LogShown(game);
        }
        const char* release = std::getenv("KORVANE_SMOKE_GIZMO_RELEASE");
        if (release && *release && !std::filesystem::exists(release)) return;
        m_Quit = true;
        Withdraw();
        Logger::Get() << "race smoke gizmo: done\n";
        game.SetCurrentEditor(nullptr);
        if (game.m_Paused.load()) game.Pause(false, false, false);
        game.SetCurrentSong(nullptr);
        RelaxedStore(game.m_QuitGame, true);
    }

private:
    void Start(Game& game) {
        smoke::PrepareSoloRace(game);
        SongData* entry = FindSongByKey("Velkaron");
        if (!entry) {
            m_OwnEntry = std::make_unique<SongData>();
            m_OwnEntry->m_Key = "Velkaron";
            m_OwnEntry->m_Name = "Velkaron";
            entry = m_OwnEntry.get();
        }
        m_Song = std::make_unique<Song>("Velkaron", entry);
        smoke::StartRaceOnSong(game, *m_Song);
    }

    void LogShown(Game& game) {
        const float W = static_cast<float>(game.m_windowWidth.load(std::memory_order_relaxed));
        const float H = static_cast<float>(game.m_windowHeight.load(std::memory_order_relaxed));
        std::ostringstream line;
        line << "race smoke gizmo: shown, centre " << m_Entity->m_CentreX.load() * W << " "
             << m_Entity->m_CentreY.load() * H << ", handles";
        for (int i = 0; i < 3; ++i) {
            const math::Vec2 at = m_Gizmo->Handle(i);
            line << " " << at.x * W << " " << at.y * H;
        }
        line << ", eye distance " << m_Entity->m_EyeDistance.load() << ", eye height " << m_Entity->m_EyeHeight.load()
             << "\n";
        Logger::Get() << line.str();
    }

    // Out of the registry under its lock before anything it draws goes.
    void Withdraw() {
        if (!m_Entity) return;
        std::lock_guard<std::mutex> lock(g_EntitiesMutex);
        g_Entities.erase(std::remove(g_Entities.begin(), g_Entities.end(), m_Entity.get()), g_Entities.end());
    }

    smoke::FocusSettle m_Focus;
    std::unique_ptr<SongData> m_OwnEntry;
    std::unique_ptr<Song> m_Song;
    std::unique_ptr<Manipulator> m_Gizmo;
    // Declared after the gizmo, so destroyed before it.
    std::unique_ptr<GizmoEntity> m_Entity;
    bool m_Editing = false;
    bool m_Shown = false;
    bool m_Quit = false;
};

}  // namespace

int RunGizmoSmoke(int argc, char** argv) {
    return RunGameMainGuarded(argc, argv, [](Game& game) {
        game.m_SpecialEvents.push_back(std::make_shared<GizmoSmokeDriver>());
        game.m_SpecialEventsEnabled = true;
    });
}
