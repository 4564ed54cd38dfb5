// The world editor's overlays read back from the game's own GL set-up at
// 1280 x 720: the hover, faint and selection boxes under a camera 100 units
// down the z axis, the hover label, the set-piece list's rows and "Snap To Grid".
#include <GL/glew.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../graphics/GraphicsGlFixture.h"
#include "../render/RenderTestSupport.h"
#include "editors/Manipulator.h"
#include "editors/WorldEditor.h"
#include "graphics/ViewTransform.h"
#include "platform/MousePosition.h"
#include "render/FlatColorShader.h"
#include "ui/RecordingNarrator.h"
#include "world/WorldObjectGroup.h"
#include "world/WorldTestSupport.h"

namespace {

class WorldOverlayGlTest : public GraphicsGlTest {
protected:
    void SetUp() override {
        GraphicsGlTest::SetUp();
        if (IsSkipped()) return;
        rendertest::LinkContentObjects();
        gl().SetWindowSize(1280, 720);
        gl().Run([this] { game().BuildShaderPrograms(); });
        game().m_FontVT323.Load("Fonts/VT323-Regular.ttf", 1.0f);
        game().m_WorldEditor = std::make_unique<WorldEditor>();
        // Only this test's set pieces and objects (the loader adds the water blockers).
        UnloadSetPieces(false, "");
        {
            std::lock_guard<std::recursive_mutex> lock(game().m_WorldObjectsMutex);
            game().m_WorldObjects.clear();
        }
        crate = WorldFixture::AddType("Crate", "");
        crate->Text = "Crate";
        barrel = WorldFixture::AddType("Barrel", "");
        barrel->Text = "Barrel";
        for (WorldObjectType* type : {crate, barrel}) {
            type->m_Bounds.minimum = math::Vec3(-2.0f);
            type->m_Bounds.maximum = math::Vec3(2.0f);
        }
        game().m_CurrentEditor = game().m_WorldEditor.get();
        ViewTransform& view = game().m_ViewTransform;
        view.m_ViewMatrix = glm::lookAt(glm::vec3(0.0f, 0.0f, -100.0f), glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
        view.m_ProjectionMatrix = glm::perspective(glm::radians(60.0f), 1280.0f / 720.0f, 0.1f, 5000.0f);
        view.m_EyePosition = glm::vec3(0.0f, 0.0f, -100.0f);
        view.ResetModelMatrix();
        game().m_PlayerViews[0].eye = view.m_EyePosition;
        gl().Run([this] {
            const FlatColorShader& flat = game().m_FlatColorShader;
            const math::Mat4 world = game().m_ViewTransform.m_ProjectionMatrix * game().m_ViewTransform.m_ViewMatrix;
            glUseProgram(flat.m_Program);
            glUniformMatrix4fv(flat.m_WorldTransformLocation, 1, GL_FALSE, &world[0][0]);
            glUseProgram(0);
        });
        platform::SetMousePositionSource(&mouse);
        mouse.x = 640;
        mouse.y = 360;
    }
    void TearDown() override {
        platform::SetMousePositionSource(nullptr);
        if (m_Harness && m_Harness->Ok()) {
            {
                std::lock_guard<std::recursive_mutex> lock(game().m_WorldObjectsMutex);
                game().m_WorldObjects.clear();
            }
            gl().Run([this] {
                game().m_WorldEditor.reset();
                glDeleteProgram(game().m_FlatColorShader.m_Program);
            });
        }
        game().m_CurrentEditor = nullptr;
        WorldFixture::Clear();
        GraphicsGlTest::TearDown();
    }
    WorldEditor& world() { return *game().m_WorldEditor; }
    std::shared_ptr<WorldObject> Add(WorldObjectType* type, glm::vec3 at) {
        Transform pose;
        pose.position = at;
        return CreateWorldObject(type, pose, true);
    }
    void Select(const std::vector<std::shared_ptr<WorldObject>>& objects) {
        {
            std::lock_guard<std::recursive_mutex> lock(world().m_SelectionMutex);
            world().m_Selection.assign(objects.begin(), objects.end());
            world().m_SelectedObject = objects.empty() ? nullptr : objects.front();
        }
        world().OnSelectionChanged();
    }
    std::vector<testsupport::Rgba> Draw3D(const char* name) {
        gl().Clear();
        gl().Run([this] {
            SetFullWindowViewport(game());
            world().DrawSelectionOverlay(0);
            glFinish();
        });
        std::vector<testsupport::Rgba> pixels = gl().ReadAll(0);
        Keep(pixels, name);
        return pixels;
    }
    std::vector<testsupport::Rgba> Draw2D(const char* name) {
        gl().Clear();
        gl().Run([this] {
            SetFullWindowViewport(game());
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_CULL_FACE);
            world().DrawInterface(0);
            glFinish();
        });
        std::vector<testsupport::Rgba> pixels = gl().ReadAll(0);
        Keep(pixels, name);
        return pixels;
    }
    // Pixels near a colour inside a rectangle (rows from the top).
    int Count(const std::vector<testsupport::Rgba>& pixels, int x0, int y0, int x1, int y1, int r, int g, int b,
              int tolerance = 40) {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(y1, gl().Height()); ++y)
            for (int x = std::max(0, x0); x < std::min(x1, gl().Width()); ++x) {
                const testsupport::Rgba& p = pixels[static_cast<size_t>(y) * gl().Width() + x];
                if (p.a > 20 && std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
                    std::abs(p.b - b) <= tolerance)
                    ++n;
            }
        return n;
    }
    // The faint boxes: grey, dimmed by their alpha.
    int Grey(const std::vector<testsupport::Rgba>& pixels, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(y1, gl().Height()); ++y)
            for (int x = std::max(0, x0); x < std::min(x1, gl().Width()); ++x) {
                const testsupport::Rgba& p = pixels[static_cast<size_t>(y) * gl().Width() + x];
                if (p.a > 0 && p.r > 20 && p.r < 140 && std::abs(p.r - p.g) < 8 && std::abs(p.g - p.b) < 8) ++n;
            }
        return n;
    }
    int LitIn(const std::vector<testsupport::Rgba>& pixels, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(y1, gl().Height()); ++y)
            for (int x = std::max(0, x0); x < std::min(x1, gl().Width()); ++x)
                n += pixels[static_cast<size_t>(y) * gl().Width() + x].a > 128 ? 1 : 0;
        return n;
    }
    void Keep(const std::vector<testsupport::Rgba>& pixels, const std::string& name) {
        const char* dir = std::getenv("KORVANE_CAPTURE_DIR");
        if (!dir) return;
        std::ofstream out(std::string(dir) + "/" + name + ".ppm", std::ios::binary);
        out << "P6\n" << gl().Width() << " " << gl().Height() << "\n255\n";
        for (const testsupport::Rgba& p : pixels) out << p.r << p.g << p.b;
    }

    platform::FakeMousePosition mouse;
    WorldObjectType* crate = nullptr;
    WorldObjectType* barrel = nullptr;
};

}  // namespace

TEST_F(WorldOverlayGlTest, HoverBoxLabelAndSelectionBoxes) {
    // Two overlapping objects in the middle, the earlier nearer; one off to the side.
    const auto first = Add(crate, glm::vec3(0.0f, 0.0f, -10.0f));
    const auto second = Add(barrel, glm::vec3(0.0f, 0.0f, 10.0f));
    const auto aside = Add(crate, glm::vec3(-40.0f, 0.0f, 0.0f));
    const std::vector<int> picked = world().PickObjectsUnderMouse(math::Vec2(640.0f, 360.0f));
    ASSERT_EQ(picked, (std::vector<int>{1, 0})) << "farthest first";

    const std::vector<testsupport::Rgba> hovered = Draw3D("world-overlay-hover");
    EXPECT_EQ(world().m_HoveredObject.lock(), first) << "the earlier in the list";
    // The hover box around the middle; a faint grey box off to the left (x grows to the left on screen).
    EXPECT_GT(Count(hovered, 560, 280, 720, 440, 191, 128, 0), 20);
    EXPECT_GT(Grey(hovered, 820, 300, 1000, 420), 10) << "the faint box of the one aside";
    EXPECT_EQ(Count(hovered, 0, 0, 1280, 720, 255, 255, 128, 20), 0) << "nothing selected yet";
    // The label names the first candidate, then after selecting it the next.
    EXPECT_EQ(world().HoverLabelText(picked), "Barrel\n");
    Select({second});
    EXPECT_EQ(world().HoverLabelText(picked), "Crate\n");
    Select({first, aside});
    const std::vector<testsupport::Rgba> selected = Draw3D("world-overlay-selected");
    EXPECT_GT(Count(selected, 820, 300, 1000, 420, 128, 128, 64, 25), 10) << "the other selected box";
    EXPECT_EQ(Grey(selected, 820, 300, 1000, 420), 0) << "no faint box for a selected one";
    EXPECT_GT(Count(selected, 560, 280, 720, 440, 255, 255, 128, 30), 10) << "the selected box";
    EXPECT_GT(LitIn(selected, 400, 585, 1280, 625), 20) << "\"selected: \" at (0.555, 0.82)";
    // Without candidates the hover clears.
    mouse.x = 5;
    mouse.y = 5;
    Draw3D("world-overlay-none");
    EXPECT_EQ(world().m_HoveredObject.lock(), nullptr);
}

TEST_F(WorldOverlayGlTest, TheLabelCountsGroupsAndALargeNearObjectHasNoFaintBox) {
    const auto a = Add(crate, glm::vec3(0.0f, 0.0f, 0.0f));
    for (int g = 0; g < 2; ++g) a->m_Groups.push_back(std::make_shared<WorldObjectGroup>());
    EXPECT_EQ(world().HoverLabelText({0}), "Crate\nin 2 group(s)");
    a->m_Groups.clear();
    EXPECT_EQ(world().HoverLabelText({0}), "Crate\n");
    EXPECT_EQ(world().HoverLabelText({}), "");

    // A box 60 units across 20 units from the eye: not hovered (the mouse is away), not faint.
    WorldObjectType* wall = WorldFixture::AddType("Wall", "");
    wall->m_Bounds.minimum = math::Vec3(-30.0f);
    wall->m_Bounds.maximum = math::Vec3(30.0f);
    {
        std::lock_guard<std::recursive_mutex> lock(game().m_WorldObjectsMutex);
        game().m_WorldObjects.clear();
    }
    Add(wall, glm::vec3(0.0f, 0.0f, -75.0f));
    mouse.x = 5;
    mouse.y = 5;
    const std::vector<testsupport::Rgba> near = Draw3D("world-overlay-large-near");
    EXPECT_EQ(LitIn(near, 0, 0, 1280, 720), 0);
    // Far enough away it has one.
    {
        std::lock_guard<std::recursive_mutex> lock(game().m_WorldObjectsMutex);
        game().m_WorldObjects.clear();
    }
    Add(wall, glm::vec3(0.0f, 0.0f, 200.0f));
    const std::vector<testsupport::Rgba> far = Draw3D("world-overlay-large-far");
    EXPECT_GT(Grey(far, 0, 0, 1280, 720), 20);
}

TEST_F(WorldOverlayGlTest, TheListRowsSkipUnlistedTypesAndSnapToGridShows) {
    // Crate (0), Barrel (1), a skybox (2), a material (3), a hidden one (4), Lamp (5).
    WorldFixture::AddType("Sky", "")->IsSkybox = true;
    WorldFixture::AddType("Paint", "")->IsMaterial = true;
    WorldFixture::AddType("Hidden", "")->ShowInList = false;
    WorldFixture::AddType("Lamp", "")->m_LabelText = "Lamp";
    world().m_SetPieceIndex = 5;
    const int left = static_cast<int>(WorldEditor::SetPieceListLeft(1280, 720));
    auto rowTop = [](int r, float scroll) { return static_cast<int>(720.0f * (0.025f + 0.015f * r + scroll)); };
    auto outlined = [&](const std::vector<testsupport::Rgba>& pixels, int r, float scroll) {
        // The white outline's top edge across the row.
        return Count(pixels, left + 20, rowTop(r, scroll) - 2, left + 300, rowTop(r, scroll) + 2, 255, 255, 255, 10);
    };
    auto filled = [&](const std::vector<testsupport::Rgba>& pixels, int r, float scroll) {
        const int y = rowTop(r, scroll) + 5;
        int n = 0;
        for (int x = left + 200; x < left + 300; ++x) n += pixels[static_cast<size_t>(y) * 1280 + x].a > 10 ? 1 : 0;
        return n;
    };
    const std::vector<testsupport::Rgba> list = Draw2D("world-interface-list");
    EXPECT_GT(outlined(list, 2, 0.0f), 50) << "Lamp is the third row";
    EXPECT_EQ(outlined(list, 0, 0.0f), 0);
    EXPECT_EQ(outlined(list, 1, 0.0f), 0);
    EXPECT_GT(filled(list, 0, 0.0f) + filled(list, 1, 0.0f), 0) << "the other rows are filled faintly";
    EXPECT_EQ(LitIn(list, left, rowTop(3, 0.0f) + 3, left + 380, rowTop(6, 0.0f)), 0) << "three rows only";
    EXPECT_EQ(LitIn(list, 200, 630, 400, 670), 0) << "no \"Snap To Grid\" while off";

    world().m_SetPieceListScroll = -0.015f;
    world().m_SnapToGrid = true;
    const std::vector<testsupport::Rgba> scrolled = Draw2D("world-interface-scrolled");
    EXPECT_GT(outlined(scrolled, 2, -0.015f), 50) << "every row moves by the scroll";
    EXPECT_GT(LitIn(scrolled, 256, 648, 400, 670), 20) << "\"Snap To Grid\" at (0.2 W, 0.9 H)";
}

// The gizmo's x handle dragged with the mouse on the main thread while a render
// thread draws both overlays, which place the handles (run under the thread
// sanitizer too): the release files "translate", undo and redo say so.
TEST_F(WorldOverlayGlTest, AGizmoDragFilesTranslateWhileTheRenderThreadDraws) {
    RecordingNarrator narrator;
    game().m_Narration = 1;
    game().m_Paused = true;
    const auto object = Add(crate, glm::vec3(0.0f, 0.0f, 0.0f));
    Select({object});
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread renderer([&] {
        while (!stop.load()) {
            gl().Run([&] {
                SetFullWindowViewport(game());
                world().DrawSelectionOverlay(0);
                world().DrawInterface(0);
            });
            frames.fetch_add(1);
        }
    });
    while (frames.load() < 2) std::this_thread::yield();
    const math::Vec2 size(1280.0f, 720.0f);
    const math::Vec2 press = world().m_Manipulator->Handle(0) * size;
    ASSERT_GT(press.x, -1.0f) << "the x handle is in view";
    g_EditorMouseX = press.x;
    g_EditorMouseY = press.y;
    world().Update(0);
    sf::Event down{};
    down.type = sf::Event::MouseButtonPressed;
    down.mouseButton.button = sf::Mouse::Left;
    down.mouseButton.x = static_cast<int>(press.x);
    down.mouseButton.y = static_cast<int>(press.y);
    world().HandleEvents({down}, false, false, false, 0);
    ASSERT_TRUE(world().m_Manipulator->Dragging());
    const int seen = frames.load();
    for (int step = 1; step <= 20 || frames.load() < seen + 3; ++step) {
        g_EditorMouseX = press.x + 2.0f * static_cast<float>(std::min(step, 20));
        world().HandleEvents({}, false, false, false, 0);
        world().Update(0);
    }
    sf::Event up = down;
    up.type = sf::Event::MouseButtonReleased;
    world().HandleEvents({up}, false, false, false, 0);
    stop = true;
    renderer.join();
    ASSERT_EQ(world().HistorySize(), 1u);
    const float moved = object->m_Transform.position.x;
    EXPECT_GT(std::abs(moved), 1.0f) << "along x";
    EXPECT_EQ(object->m_Transform.position.y, 0.0f);
    EXPECT_EQ(object->m_Transform.position.z, 0.0f);
    world().Undo();
    EXPECT_EQ(object->m_Transform.position.x, 0.0f);
    world().Redo();
    EXPECT_EQ(object->m_Transform.position.x, moved);
    std::vector<std::string> spoken;
    for (const auto& request : narrator.requests) spoken.push_back(request.text);
    const std::string all = testing::PrintToString(spoken);
    EXPECT_NE(all.find("undo translate"), std::string::npos) << all;
    EXPECT_NE(all.find("redo translate"), std::string::npos) << all;
    g_EditorMouseX = g_EditorMouseY = 0.0f;
}
