/*
 * Takes a bitmap, a model and a ribbon through their whole life on the GPU in one scene. Files are
 * written and objects built on the test thread, the drawing runs on the render thread, and single
 * pixels and the lit area show that each landed in its own place. The GL names are noted before
 * the objects are destroyed, so the render thread can be asked later whether they still exist.
 */
#include "GraphicsFixtures.h"
#include "GraphicsGlFixture.h"
#include "graphics/Bitmap.h"
#include "graphics/Model.h"
#include "graphics/ZigZagModel.h"
#include "render/RenderEvent.h"
#include "support/LogCapture.h"

using graphicsfixtures::WriteImage;

// A picture, a lit model and a ribbon drawn together, then destroyed on the main
// thread: everything they held on the GPU is gone a frame later.
TEST_F(GraphicsGlTest, BitmapModelAndRibbonDrawAndFreeTheirGpuObjects) {
    testsupport::LogCapture log;
    WriteImage("Images/banner.png", 60, 40, sf::Color::Red);
    testsupport::WriteFile("Objects/Box/box.obj", graphicsfixtures::SquareObj());
    // One colour, because the square has no texture coordinates and every sample must give the
    // same green.
    WriteImage("Objects/Box/box-diffuse.png", 4, 4, sf::Color::Green);

    // Declared before the model that points to it, so it is destroyed after it.
    Shader program;
    gl().Run([&] {
        program.Init("test model", graphicsfixtures::kTestModelVertexShader, graphicsfixtures::kTestModelFragmentShader);
    });
    auto bitmap = std::make_unique<Bitmap>("Images\\banner.png");
    auto model = std::make_unique<Model>(4);
    model->Load("Objects\\Box\\box.obj", 1, nullptr, false);
    model->m_Shader = &program;
    model->Preload();  // as a loading thread would
    auto ribbon = std::make_unique<ZigZagModel>();
    ribbon->m_Shader = game().m_ZigZagShader.get();
    ribbon->m_DrawType = GL_TRIANGLE_STRIP;
    // Clip space: the lower left corner of the view.
    ribbon->m_Data = {{-1.0f, -1.0f, 0, 0, 0, 1000, 1}, {-1.0f, -0.5f, 0, 0, 1, 1000, 1},
                      {-0.5f, -1.0f, 0, 1, 0, 1000, 1}, {-0.5f, -0.5f, 0, 1, 1, 1000, 1}};

    // Without this the bitmap's only draw would make its texture and show nothing.
    game().DoRendererEvent(RenderEvent_CreateTextures, nullptr, true);
    ASSERT_NE(bitmap->m_Texture, nullptr);

    ViewTransform& view = game().m_ViewTransform;
    // With identity matrices, model positions are clip space, so the pixels can be worked out by
    // hand.
    view.m_ProjectionMatrix = math::Mat4(1.0f);
    view.m_ViewMatrix = math::Mat4(1.0f);
    gl().Clear();
    gl().Run([&] {
        bitmap->Draw({120, 10, 60, 40}, 1.0f, 0, 0);
        // The square from -1 to 1 shrinks to a quarter and moves: x 0.25..0.75 becomes pixels
        // 200..280, and y -0.75..-0.25 becomes rows 125..175 from the top.
        view.SetModelMatrix({0.5f, -0.5f, 0.0f}, math::IdentityQuat(), math::Vec3(0.25f));
        model->Draw();
        view.ResetModelMatrix();
        const float blue[4] = {0, 0, 1, 1};
        ribbon->Draw(-1, 0.0f, 1000.0f, 1.0f, blue, 100.0f, nullptr);
    });
    struct Spot {
        int x, y;
        int r, g, b;
    };
    // The middle of the bitmap, the model and the ribbon, then a spot that nothing covers.
    const Spot spots[] = {{150, 30, 255, 0, 0}, {240, 150, 0, 255, 0}, {40, 175, 0, 0, 255}, {300, 20, 0, 0, 0}};
    for (const Spot& s : spots) {
        testsupport::Rgba p = gl().Pixel(0, s.x, s.y);
        EXPECT_EQ(p.r, s.r) << s.x << "," << s.y;
        EXPECT_EQ(p.g, s.g) << s.x << "," << s.y;
        EXPECT_EQ(p.b, s.b) << s.x << "," << s.y;
    }
    Lit lit = LitPixels();
    // 2400 + 4000 + 4000 = 10400, which holds only while the three do not overlap.
    EXPECT_EQ(lit.count, 60 * 40 + 80 * 50 + 80 * 50);

    // The names must be read now, as the objects that hold them are about to go.
    const GLuint textures[] = {bitmap->m_Texture->getNativeHandle(),
                               model->m_DiffuseBitmap.m_Texture->getNativeHandle()};
    const GLuint arrays[] = {static_cast<GLuint>(model->m_VAO), static_cast<GLuint>(ribbon->m_VAO),
                             static_cast<GLuint>(bitmap->m_Quad->m_VAO)};
    const GLuint buffers[] = {static_cast<GLuint>(model->m_VBO), static_cast<GLuint>(ribbon->m_VBO),
                              static_cast<GLuint>(bitmap->m_Quad->m_VBO)};
    bitmap.reset();
    model.reset();
    ribbon.reset();
    // The destructors ran off the render thread and could only queue the names; the frames give it
    // time to delete them.
    gl().WaitFrames(2);
    gl().Run([&] {
        for (GLuint t : textures) EXPECT_FALSE(glIsTexture(t)) << t;
        for (GLuint a : arrays) EXPECT_FALSE(glIsVertexArray(a)) << a;
        for (GLuint b : buffers) EXPECT_FALSE(glIsBuffer(b)) << b;
    });
    EXPECT_EQ(log.Text().find("OPENGL ERROR"), std::string::npos);
}
