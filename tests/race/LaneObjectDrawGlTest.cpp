// The lane objects drawn on the render thread with test models in the Game's
// members: coins, the white barrier's beam and sides, the orange beam.
#include <glm/gtc/matrix_transform.hpp>

#include <filesystem>
#include <memory>

#include "contentgen/DemoSongs.h"
#include "campaign/MissionNode.h"
#include "core/ProtectedObjectAccess.h"
#include "graphics/GraphicsFixtures.h"
#include "graphics/GraphicsGlFixture.h"
#include "graphics/Model.h"
#include "race/Car.h"
#include "song/Song.h"
#include "song/Track.h"
#include "support/LogCapture.h"
#include "support/RaceHarness.h"
#include "support/TestSupport.h"

namespace {

// Draws one lane object at a time into an off-screen picture and judges it by how many pixels it
// covers. SetUp prepares the shader, the model files, the demo song and the rigs. A test then puts
// models from Load into the Game, calls Place for the object and the camera, and Draw for a pixel
// count at a view time. The models, the shader and the current song and mission are shared with
// the render thread, so TearDown lets go of them in a fixed order.
class LaneObjectDrawGlTest : public GraphicsGlTest {
protected:
    void SetUp() override {
        GraphicsGlTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for here
        // before anything uses the context.
        if (IsSkipped()) return;
        m_Program = std::make_unique<Shader>();
        gl().Run([&] {
            m_Program->Init("test model", graphicsfixtures::kTestModelVertexShader,
                            graphicsfixtures::kTestModelFragmentShader);
        });
        // Program name 0 is OpenGL's sign of failure; without a program the later pixel counts
        // would mean nothing.
        ASSERT_NE(m_Program->m_ShaderProgram, 0u);
        // The left and the right quarter of a square, to tell two models apart.
        testsupport::WriteFile("Objects/Lane/left.obj", "v -1 -1 0\nv -0.5 -1 0\nv -0.5 1 0\nv -1 1 0\nf 1 2 3\nf 1 3 4\n");
        testsupport::WriteFile("Objects/Lane/right.obj", "v 0.5 -1 0\nv 1 -1 0\nv 1 1 0\nv 0.5 1 0\nf 1 2 3\nf 1 3 4\n");
        testsupport::WriteFile("Objects/Lane/square.obj", graphicsfixtures::SquareObj());
        ASSERT_TRUE(contentgen::GenerateDemoContent(std::filesystem::current_path().string()));
        m_Harness = std::make_unique<RaceHarness>(game());
        ASSERT_TRUE(m_Harness->LoadSong("Velkaron"));
        m_Song = m_Harness->GetSong();
        m_Harness->SetUpRigs(1, {});
    }
    void TearDown() override {
        // The harness is null when SetUp was skipped or stopped at an earlier assertion.
        if (m_Harness) m_Harness->DestroyRivals();
        if (!IsSkipped()) {
            Game& g = game();
            gl().Run([&] {
                // The models go first because each keeps a plain pointer to m_Program, which is
                // destroyed further down.
                for (auto* model : {&g.m_CoinModel, &g.m_BarrierSidesModel, &g.m_BarrierBeamModels[2],
                                    &g.m_BarrierBeamModels[1]})
                    model->reset();
                // Draw points these at the harness's song and at m_Mission, a member of the
                // fixture; left set they would outlast both.
                t_CurrentSong = nullptr;
                t_CurrentMission = nullptr;
            });
        }
        m_Harness.reset();
        m_Program.reset();
        GraphicsGlTest::TearDown();
    }

    std::unique_ptr<Model> Load(const char* name) {
        auto model = std::make_unique<Model>(4);
        model->Load(name, 1, nullptr, false);
        // Borrowed, not owned: m_Program has to outlive the model.
        model->m_Shader = m_Program.get();
        return model;
    }

    // One object alone on the track at beat 8, the camera just past it
    // looking back at its front.
    void Place(int type, bool armed) {
        Track& track = *game().m_Track;
        // The guard holds the lane object lock until Place returns, so it is released before Draw
        // runs.
        ProtectedObjectAccess lanes(track.m_LaneObjectMutex, track.m_LaneObjects);
        lanes->m_Nodes.clear();
        LaneObject object;
        object.m_Type = type;
        object.m_Armed = armed;
        lanes->SetValue(Position(8.0f), object, 0);
        math::Vec3 P;
        math::Quat R;
        track.FrameAt(track.SongPositionToParam(8.0f, *m_Song), P, R, nullptr, true);
        const math::Vec3 forward = math::Rotate(R, math::Vec3(0.0f, 0.0f, 1.0f));
        const math::Vec3 up = math::Rotate(R, math::Vec3(0.0f, 1.0f, 0.0f));
        ViewTransform& view = game().m_ViewTransform;
        view.m_ProjectionMatrix = glm::perspective(glm::radians(60.0f), 320.0f / 200.0f, 0.1f, 100.0f);
        // The camera stands 6 units further along the track than the object, well inside the near
        // and far planes of 0.1 and 100.
        view.m_ViewMatrix = glm::lookAt(P + forward * 6.0f, P, up);
    }

    // Lit pixels after drawing the lane objects at view time t.
    int Draw(int64_t t) {
        gl().Clear();
        Game& g = game();
        Song* song = m_Song;
        MissionNode* mission = &m_Mission;
        gl().Run([&] {
            t_CurrentSong = song;
            t_CurrentMission = mission;
            g.m_Track->DrawTrackObjects(g.m_PlayerRigs[0], false, t);
        });
        // Any coverage counts: the white beam is drawn at half alpha.
        int covered = 0;
        // Each comparison adds 1 or 0.
        for (const testsupport::Rgba& pixel : gl().ReadAll(0)) covered += pixel.a > 0;
        return covered;
    }

    std::unique_ptr<Shader> m_Program;
    std::unique_ptr<RaceHarness> m_Harness;
    Song* m_Song = nullptr;
    MissionNode m_Mission;
};

}  // namespace

TEST_F(LaneObjectDrawGlTest, CoinsBarriersAndTheOrangeBeam) {
    testsupport::LogCapture capture;
    const int64_t s = m_Song->PositionToSamples(8.0);
    game().m_CoinModel = Load("Objects\\Lane\\square.obj");
    Place(7, true);
    EXPECT_GT(Draw(s - 44100), 0) << "an armed coin shows";
    Place(7, false);
    EXPECT_EQ(Draw(s - 44100), 0) << "an unarmed coin does not";

    m_Mission.m_DamagingBarriersEnabled = true;
    game().m_BarrierSidesModel = Load("Objects\\Lane\\left.obj");
    Place(3, true);
    const int sides = Draw(s - 44100);
    EXPECT_GT(sides, 0);
    // The beam's quarter does not overlap the sides' quarter, so drawing it must raise the count
    // above the sides alone.
    game().m_BarrierBeamModels[2] = Load("Objects\\Lane\\right.obj");
    EXPECT_GT(Draw(s - 44100), sides) << "an armed white barrier shows its beam";
    Place(3, false);
    EXPECT_EQ(Draw(s - 44100), sides) << "an unarmed one its sides only";
    // Draw hands over the mission's address, so the changed flag counts at the next call without a
    // new Place.
    m_Mission.m_DamagingBarriersEnabled = false;
    EXPECT_EQ(Draw(s - 44100), 0) << "without the mission's barriers nothing";

    m_Mission.m_CheckpointsEnabled = true;
    game().m_BarrierBeamModels[1] = Load("Objects\\Lane\\right.obj");
    Place(4, true);
    EXPECT_GT(Draw(s - 44100), sides) << "the orange beam ahead of the view";
    EXPECT_EQ(Draw(s), sides) << "gone once the view reaches it";
    // Draw looks up m_PlayerRigs[0] on every call, so it uses the rigs as they are after this
    // second set-up.
    m_Harness->SetUpRigs(1, {88200});
    EXPECT_EQ(Draw(s - 44100), sides) << "gone once a computer rig's clock passed it";

    EXPECT_EQ(capture.Text().find("OPENGL ERROR"), std::string::npos);
}
