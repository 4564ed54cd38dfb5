// KORVANE_SMOKE_RACE=trackdrag: the demo user track starts through the real song
// start and is paused 1.5 s in; the track editor becomes current with "Advanced
// Editor" checked, over the real main loop and render thread. The mouse and the
// keys are the X server's (the test drives them). The run logs:
// - "race smoke trackdrag: ready, point K at X Y": control point K, the one
//   nearest the point the editor camera orbits, and where it shows (window pixels);
// - "race smoke trackdrag: pointer away" once the game has read the pointer far
//   from the point; the main loop then stalls until the test has moved onto the
//   point and clicked (the file "trackdrag-clicked"), so the move and the press
//   reach the editor in one iteration, as on a busy machine;
// - "race smoke trackdrag: selected K, handles X0 Y0 X1 Y1 X2 Y2": once a click
//   selected K and the render thread has drawn the gizmo there;
// - "race smoke trackdrag: slide on" and "race smoke trackdrag: rotate mode";
// - "race smoke trackdrag: dragging": during a drag, once the preview was drawn;
// - "race smoke trackdrag: turned, error E": after the release filed "rotate
//   control point", E the largest distance of a following point from its start
//   turned by one radian about the y axis around point K;
// - "race smoke trackdrag: restored, error E" after the undo, against the start.
// It then quits through m_QuitGame.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Game.h"
#include "core/GameMain.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "core/SeasonalEvent.h"
#include "editors/TrackEditor.h"
#include "library/SongData.h"
#include "programs/SmokeFocus.h"
#include "programs/SmokeRaceStart.h"
#include "programs/SmokeScript.h"
#include "programs/SmokeTrackDrag.h"
#include "song/Song.h"
#include "song/Track.h"
#include "ui/BooleanItem.h"

namespace {

using Points = std::vector<TrackControlPoint>;

float LargestDistance(const Points& a, const Points& b, size_t from) {
    if (a.size() != b.size()) return std::numeric_limits<float>::infinity();
    float largest = 0.0f;
    for (size_t i = from; i < a.size(); ++i) largest = std::max(largest, glm::length(a[i].position - b[i].position));
    return largest;
}

class TrackDragDriver : public SeasonalEvent {
public:
    void Update() override {
        Game& game = *Game::Get();
        if (m_Quit) return;
        if (!m_Song) {
            if (m_Focus.Ready(game)) Start(game);
            return;
        }
        TrackEditor& editor = *game.m_TrackEditor;
        Track& track = *game.m_Track;
        const int32_t now = game.GetClockMilliseconds();
        switch (m_Stage) {
            case 0:
                if (game.GetSongTimeSamples() <= 44100 * 3 / 2) return;
                game.Pause(true, false, false);
                m_Entry->m_AdvancedSplineEditor = true;
                game.SetCurrentEditor(&editor);
                editor.m_AdvancedEditorItem->SetValue(true);
                m_Since = now;
                m_Stage = 1;
                return;
            case 1: {
                // Frames of the editor camera first.
                if (now - m_Since < 1000) return;
                math::Vec3 target;
                {
                    Transform at;
                    track.TransformAtParam(track.SampleToParam(m_Song->AudioToTrackSamples(game.GetSongTimeSamples())), at);
                    target = at.position;
                }
                std::lock_guard<std::recursive_mutex> lock(track.m_SplineMutex);
                float best = std::numeric_limits<float>::infinity();
                for (size_t i = 0; i + 1 < track.m_ControlPoints.size(); ++i) {
                    const float d = glm::length(track.m_ControlPoints[i].position - target);
                    if (d < best) {
                        best = d;
                        m_Point = static_cast<int>(i);
                    }
                }
                m_Start = track.m_ControlPoints;
                m_PointPixels = ScreenPixels(game, m_Start[static_cast<size_t>(m_Point)].position);
                smoke::LogLine("race smoke trackdrag: ready, point ", m_Point, " at ", m_PointPixels.x, " ",
                               m_PointPixels.y);
                m_Stage = 2;
                return;
            }
            case 2: {
                if (glm::length(math::Vec2(g_EditorMouseX, g_EditorMouseY) - m_PointPixels) < 300.0f) return;
                smoke::LogLine("race smoke trackdrag: pointer away");
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                std::error_code error;
                while (!std::filesystem::exists("trackdrag-clicked", error) && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                m_Stage = 3;
                return;
            }
            case 3:
                if (editor.m_SelectedPoint != m_Point) return;
                m_Since = now;
                m_Stage = 4;
                return;
            case 4: {
                // The render thread projects the handles where it drew the gizmo.
                if (now - m_Since < 500) return;
                const float W = static_cast<float>(game.m_windowWidth.load());
                const float H = static_cast<float>(game.m_windowHeight.load());
                std::ostringstream line;
                line << "race smoke trackdrag: selected " << m_Point << ", handles";
                for (int i = 0; i < 3; ++i) {
                    const math::Vec2 h = editor.m_Manipulator.Handle(i);
                    line << " " << h.x * W << " " << h.y * H;
                }
                smoke::LogLine(line.str());
                m_Stage = 5;
                return;
            }
            case 5:
                if (!m_SlideLogged && editor.m_SlideMode) {
                    m_SlideLogged = true;
                    smoke::LogLine("race smoke trackdrag: slide on");
                }
                if (!m_ModeLogged && editor.m_Manipulator.Mode() == Manipulator_Orientation) {
                    m_ModeLogged = true;
                    smoke::LogLine("race smoke trackdrag: rotate mode");
                }
                if (!editor.m_Manipulator.Dragging()) {
                    m_Since = now;
                    return;
                }
                // Held past a few frames and with the mouse moved: the preview is on the screen.
                if (now - m_Since < 600 || std::abs(g_EditorMouseX - g_EditorMousePressX[0]) < 45.0f) return;
                smoke::LogLine("race smoke trackdrag: dragging");
                m_Stage = 6;
                return;
            case 6: {
                if (editor.UndoCursor() < 1) return;
                const Points turned = Turned();
                std::lock_guard<std::recursive_mutex> lock(track.m_SplineMutex);
                smoke::LogLine("race smoke trackdrag: turned, error ", LargestDistance(track.m_ControlPoints, turned, 0));
                m_Stage = 7;
                return;
            }
            case 7: {
                if (editor.UndoCursor() != 0) return;
                {
                    // Not across the pause: it takes the command lock, which the
                    // editor's input holds when it takes this one.
                    std::lock_guard<std::recursive_mutex> lock(track.m_SplineMutex);
                    smoke::LogLine("race smoke trackdrag: restored, error ",
                                   LargestDistance(track.m_ControlPoints, m_Start, 0));
                }
                m_Quit = true;
                game.SetCurrentEditor(nullptr);
                if (game.m_Paused.load()) game.Pause(false, false, false);
                game.SetCurrentSong(nullptr);
                RelaxedStore(game.m_QuitGame, true);
                return;
            }
            default:
                return;
        }
    }

private:
    void Start(Game& game) {
        smoke::PrepareSoloRace(game);
        m_Entry = std::make_unique<SongData>();
        m_Entry->m_IsUgc = true;
        m_Entry->m_Key = "Tracks\\DemoUserTrack";
        m_Entry->m_Name = "DemoUserTrack";
        m_Song = std::make_unique<Song>(m_Entry->m_Key, m_Entry.get());
        smoke::StartRaceOnSong(game, *m_Song);
    }

    static math::Vec2 ScreenPixels(Game& game, const math::Vec3& p) {
        ViewTransform view;
        {
            std::lock_guard<std::mutex> lock(game.m_ViewMutex);
            view.m_ViewMatrix = game.m_ViewTransform.m_ViewMatrix;
            view.m_ProjectionMatrix = game.m_ViewTransform.m_ProjectionMatrix;
        }
        math::Vec3 s(0.0f);
        view.WorldToScreen(p, s, false);
        return math::Vec2(s.x * static_cast<float>(game.m_windowWidth.load()),
                          s.y * static_cast<float>(game.m_windowHeight.load()));
    }

    // The start with every point from K on turned by one radian about y around K.
    Points Turned() const {
        Points out = m_Start;
        const math::Quat r = math::AxisAngle(math::Vec3(0.0f, 1.0f, 0.0f), 1.0f);
        const math::Vec3 pivot = m_Start[static_cast<size_t>(m_Point)].position;
        for (size_t i = static_cast<size_t>(m_Point); i < out.size(); ++i) {
            out[i].position = pivot + math::Rotate(r, out[i].position - pivot);
            out[i].up = math::Rotate(r, out[i].up);
        }
        return out;
    }

    smoke::FocusSettle m_Focus;
    std::unique_ptr<SongData> m_Entry;
    std::unique_ptr<Song> m_Song;
    int m_Stage = 0;
    int32_t m_Since = 0;
    int m_Point = 0;
    math::Vec2 m_PointPixels{0.0f};
    Points m_Start;
    bool m_SlideLogged = false;
    bool m_ModeLogged = false;
    bool m_Quit = false;
};

}  // namespace

int RunTrackDragSmoke(int argc, char** argv) {
    return RunGameMainGuarded(argc, argv, [](Game& game) {
        game.m_SpecialEvents.push_back(std::make_shared<TrackDragDriver>());
        game.m_SpecialEventsEnabled = true;
    });
}
