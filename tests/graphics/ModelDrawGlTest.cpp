/*
 * Draws a small square through Model with a test shader, then checks the GL state it leaves and
 * the pixels it lights. The fixture builds the shader and sets identity matrices; a test makes its
 * models, draws them inside gl().Run, where the GL calls are made, and reads back texture
 * bindings, uniforms and buffers there. Pixels are read after Run has returned. Several tests
 * compare one model that has its own images with one that has none, and both use the same files on
 * disk, so the order in which they are made and preloaded matters.
 */
#include <glm/gtc/matrix_transform.hpp>

#include "GraphicsFixtures.h"
#include "GraphicsGlFixture.h"
#include "editors/WorldEditor.h"
#include "graphics/Model.h"
#include "support/LogCapture.h"

using graphicsfixtures::WriteImage;
using testsupport::WriteFile;

namespace {

class ModelDrawGlTest : public GraphicsGlTest {
protected:
    void SetUp() override {
        GraphicsGlTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked for
        // again before any GL work.
        if (IsSkipped()) return;
        m_Program = std::make_unique<Shader>();
        gl().Run([&] {
            m_Program->Init("test model", graphicsfixtures::kTestModelVertexShader,
                            graphicsfixtures::kTestModelFragmentShader);
        });
        ASSERT_NE(m_Program->m_ShaderProgram, 0u);
        // The square from -1 to 1 fills the view.
        ViewTransform& view = game().m_ViewTransform;
        // With both matrices at identity, model coordinates go straight to clip space.
        view.m_ProjectionMatrix = math::Mat4(1.0f);
        view.m_ViewMatrix = math::Mat4(1.0f);
        view.ResetModelMatrix();
        WriteFile("Objects/Sq/sq.obj", graphicsfixtures::SquareObj());
    }
    void TearDown() override {
        // Destroys the shader before the base fixture takes anything down.
        m_Program.reset();
        GraphicsGlTest::TearDown();
    }

    // Puts the image files in place, or removes them, before Load goes looking for them. Removal
    // is needed because an earlier Square(true) leaves its files in the same folder. The model
    // only borrows the shader, so it must not draw after m_Program is reset.
    std::unique_ptr<Model> Square(bool withTextures) {
        auto model = std::make_unique<Model>(4);
        if (withTextures) {
            WriteImage("Objects/Sq/sq-diffuse.png", 2, 2, sf::Color::Red);
            WriteImage("Objects/Sq/sq-normal.png", 2, 2, sf::Color::Blue);
            WriteImage("Objects/Sq/sq-reflective.png", 2, 2, sf::Color::White);
        } else {
            std::filesystem::remove("Objects/Sq/sq-diffuse.png");
            std::filesystem::remove("Objects/Sq/sq-normal.png");
            std::filesystem::remove("Objects/Sq/sq-reflective.png");
        }
        model->Load("Objects\\Sq\\sq.obj", 1, nullptr, false);
        model->m_Shader = m_Program.get();
        return model;
    }

    // Takes a GL_TEXTURE_BINDING_ query name as target, not a texture target. The query answers
    // for the active unit, so the unit is selected first; unit 0 is active again on return.
    static GLuint Bound(GLenum unit, GLenum target = GL_TEXTURE_BINDING_2D) {
        glActiveTexture(unit);
        GLint name = 0;
        glGetIntegerv(target, &name);
        glActiveTexture(GL_TEXTURE0);
        return static_cast<GLuint>(name);
    }
    GLint Int(const char* name) {
        // A failed query leaves the variable alone, so a uniform the program does not have reads
        // as -7, which no test expects.
        GLint value = -7;
        glGetUniformiv(m_Program->m_ShaderProgram, glGetUniformLocation(m_Program->m_ShaderProgram, name), &value);
        return value;
    }
    float Float(const char* name) {
        float value = -7.0f;
        glGetUniformfv(m_Program->m_ShaderProgram, glGetUniformLocation(m_Program->m_ShaderProgram, name), &value);
        return value;
    }
    // The program need not be current for this read. Indexing is by column, then row, so the
    // sixteen floats arrive in GL's own order.
    math::Mat4 ModelUniform() {
        math::Mat4 value(0.0f);
        glGetUniformfv(m_Program->m_ShaderProgram, m_Program->m_ModelMatrixLocation, &value[0][0]);
        return value;
    }
    void SetFloat(const char* name, float value) {
        // glUniform1f writes to the current program, unlike the queries above, which name theirs.
        glUseProgram(m_Program->m_ShaderProgram);
        glUniform1f(glGetUniformLocation(m_Program->m_ShaderProgram, name), value);
        glUseProgram(0);
    }
    // Makes a texture of one white texel and remembers its name in m_Textures. Needs a current
    // context, so call it inside gl().Run.
    GLuint MakeTexture(GLenum target = GL_TEXTURE_2D) {
        GLuint name = 0;
        glGenTextures(1, &name);
        // glGenTextures only reserves a name; the first bind creates the texture and fixes its
        // target for good.
        glBindTexture(target, name);
        const unsigned char white[4] = {255, 255, 255, 255};
        if (target == GL_TEXTURE_2D) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        } else {
            // The six face targets have consecutive values from POSITIVE_X on. All six are filled,
            // as a cube map lacking a face is incomplete.
            for (int face = 0; face < 6; ++face)
                glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                             white);
        }
        glBindTexture(target, 0);
        m_Textures.push_back(name);
        return name;
    }

    std::unique_ptr<Shader> m_Program;
    std::vector<GLuint> m_Textures;
};

}  // namespace

TEST_F(ModelDrawGlTest, EmptyAndNeverAnimatedModelsMakeNoCalls) {
    Model empty(4);
    empty.m_Shader = m_Program.get();
    // Frames but no time given yet.
    WriteFile("Objects/A/a_000001.obj", graphicsfixtures::SquareObj());
    WriteFile("Objects/A/a_000002.obj", graphicsfixtures::SquareObj());
    Model animated(4);
    animated.Load("Objects\\A\\a", 2, nullptr, false);
    animated.m_Shader = m_Program.get();
    ASSERT_EQ(animated.m_Frames.size(), 2u);
    gl().Clear();
    gl().Run([&] {
        for (Model* model : {&empty, &animated}) {
            // Made current by hand, so a Draw that switched to another program or to none would
            // show in the query below.
            glUseProgram(m_Program->m_ShaderProgram);
            model->Draw();
            GLint current = 0;
            glGetIntegerv(GL_CURRENT_PROGRAM, &current);
            EXPECT_EQ(static_cast<GLuint>(current), m_Program->m_ShaderProgram);
            glUseProgram(0);
            // -1 stands for no GL object, so even the buffers must not have been made.
            EXPECT_EQ(model->m_VAO, -1);
            EXPECT_EQ(model->m_VBO, -1);
        }
    });
    EXPECT_EQ(LitPixels().count, 0);

    // Once given a time it draws, from a buffer made for refills.
    gl().Run([&] {
        animated.SetAnimationTime(0.01f, true);
        animated.Draw();
        GLint usage = 0;
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(animated.m_VBO));
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        EXPECT_EQ(usage, GL_DYNAMIC_DRAW);
    });
    EXPECT_EQ(LitPixels().count, kWidth * kHeight);
}

TEST_F(ModelDrawGlTest, DiffuseAndNormalUnitsFollowTheOwnersRules) {
    auto own = Square(true);
    // Preloaded before Square(false) below deletes the image files that own was loaded with.
    own->Preload();
    auto bare = Square(false);
    Model child(4);
    // Same mesh, but with own as its texture parent, so any texture it binds without an argument
    // comes from own.
    child.Load("Objects\\Sq\\sq.obj", 1, own.get(), false);
    child.m_Shader = m_Program.get();
    gl().Run([&] {
        const GLuint callerDiffuse = MakeTexture();
        const GLuint callerNormal = MakeTexture();
        const GLuint ownDiffuse = own->GetDiffuseTextureHandle();
        const GLuint ownNormal = own->GetNormalTextureHandle();
        // With a zero name here, the cases for own textures could not be told from those without
        // any.
        ASSERT_NE(ownDiffuse, 0u);
        ASSERT_NE(ownNormal, 0u);
        struct Case {
            const char* name;
            Model* model;
            int diffuseArgument;
            GLuint diffuse;
            GLuint normal;
        };
        // The two units follow opposite rules. On the diffuse unit the caller's texture beats the
        // model's; on the normal unit it is only the fallback. So own with both arguments given
        // binds callerDiffuse but ownNormal, while bare with diffuse argument 0 leaves unit 0
        // empty and still binds callerNormal.
        const Case cases[] = {
            {"own textures", own.get(), 0, ownDiffuse, ownNormal},
            {"a caller's diffuse wins", own.get(), static_cast<int>(callerDiffuse), callerDiffuse, ownNormal},
            {"the parent's textures", &child, 0, ownDiffuse, ownNormal},
            {"no textures: the caller's", bare.get(), static_cast<int>(callerDiffuse), callerDiffuse, callerNormal},
            {"no textures at all", bare.get(), 0, 0u, callerNormal},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The caller's normal map is passed in each case, which is why haveNormalTexture is 1
            // throughout.
            c.model->Draw(c.diffuseArgument, nullptr, 0, static_cast<int>(callerNormal));
            EXPECT_EQ(Bound(GL_TEXTURE0), c.diffuse);
            EXPECT_EQ(Bound(GL_TEXTURE2), c.normal);
            EXPECT_EQ(Int("haveDiffuseTexture"), c.diffuse != 0 ? 1 : 0);
            EXPECT_EQ(Int("haveNormalTexture"), 1);
        }
        GLint filter = 0;
        // Changed after the texture has already been drawn with, so Draw has to apply the model's
        // filter again and not just once at upload.
        own->m_GLTextureFiltering = GL_NEAREST;
        own->Draw();
        // The filter belongs to the texture object, so the texture is bound again to read it.
        glBindTexture(GL_TEXTURE_2D, ownDiffuse);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(filter, GL_NEAREST);
    });
}

TEST_F(ModelDrawGlTest, ReplaceColourAndDefaultStrengths) {
    auto own = Square(true);
    // As above, the upload has to come before Square(false) removes the images.
    own->Preload();
    auto bare = Square(false);
    gl().Run([&] {
        const GLuint specular = MakeTexture();
        const float green[4] = {0, 1, 0, 1};
        for (int behaviour : {1, 2}) {
            bare->m_ReplaceColorBehavior = behaviour;
            // A behaviour alone switches nothing on: without a colour the shader gets 0, with one
            // it gets the behaviour's own number, 1 or 2.
            bare->Draw(0, nullptr);
            EXPECT_EQ(Int("replaceColorEnabled"), 0);
            bare->Draw(0, green);
            EXPECT_EQ(Int("replaceColorEnabled"), behaviour);
        }

        bare->m_DefaultSpecularStrength = 0.25f;
        bare->m_DefaultReflectiveStrength = 0.75f;
        own->m_DefaultSpecularStrength = 0.3f;
        struct Case {
            const char* name;
            Model* model;
            GLuint specular;
            float wantSpecular;    // -1: not sent
            float wantReflective;  // -1: not sent
        };
        // A default strength is sent only where no texture supplies the value. With a specular
        // texture, bare sends 0.75 for reflection and no specular strength; own has a reflective
        // image, so it sends 0.3 for specular and no reflective strength.
        const Case cases[] = {
            {"neither texture", bare.get(), 0u, 0.25f, 0.75f},
            {"a specular texture", bare.get(), specular, -1.0f, 0.75f},
            {"own reflective texture", own.get(), 0u, 0.3f, -1.0f},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Uniforms keep their value from one draw to the next. Resetting both to -1 makes a
            // value that was not sent stand out from one left by the previous case.
            SetFloat("defaultSpecularStrength", -1.0f);
            SetFloat("defaultReflectiveStrength", -1.0f);
            c.model->Draw(0, nullptr, static_cast<int>(c.specular));
            EXPECT_FLOAT_EQ(Float("defaultSpecularStrength"), c.wantSpecular);
            EXPECT_FLOAT_EQ(Float("defaultReflectiveStrength"), c.wantReflective);
            EXPECT_EQ(Bound(GL_TEXTURE1), c.specular);
            EXPECT_EQ(Int("haveSpecularTexture"), c.specular != 0 ? 1 : 0);
            // An expected -1 doubles as the sign that the model has a reflective texture.
            EXPECT_EQ(Int("haveReflectiveTexture"), c.wantReflective < 0 ? 1 : 0);
        }
    });
    // The draw itself shows the replace colour over the whole view.
    gl().Clear();
    gl().Run([&] {
        const float blue[4] = {0, 0, 1, 1};
        // bare still has behaviour 2 from the last round of the loop above.
        bare->Draw(0, blue);
    });
    testsupport::Rgba p = gl().Pixel(0, 160, 100);
    EXPECT_EQ(p.b, 255);
    EXPECT_EQ(p.r, 0);
}

TEST_F(ModelDrawGlTest, ReleasedBuffersComeBackFromTheCurrentVertices) {
    auto model = Square(false);
    gl().Run([&] { model->Draw(); });
    const int firstVao = model->m_VAO;
    EXPECT_NE(firstVao, -1);
    gl().Run([&] { model->ReleaseGpu(); });
    // Both must be back at -1, so that the later check on m_VAO proves the second draw made it
    // anew.
    EXPECT_EQ(model->m_VAO, -1);
    EXPECT_EQ(model->m_VBO, -1);
    // Shrink the square to its left half before the next draw.
    for (Model::Data& v : model->m_Data) v.position.x = std::min(v.position.x, 0.0f);
    gl().Clear();
    gl().Run([&] { model->Draw(); });
    EXPECT_NE(model->m_VAO, -1);
    // Clamping x to 0 moves the right corners to the centre, so columns 0 to kWidth / 2 - 1 are
    // lit. Buffers filled with the old vertices would light the full width.
    Lit lit = LitPixels();
    EXPECT_EQ(lit.left, 0);
    EXPECT_EQ(lit.right, kWidth / 2 - 1);
}

TEST_F(ModelDrawGlTest, BillboardsFaceTheEyeAndLeaveTheirMatrix) {
    auto board = Square(false);
    board->m_Billboard = true;
    auto plain = Square(false);
    ViewTransform& view = game().m_ViewTransform;
    gl().Run([&] {
        const math::Vec3 position(1.0f, 2.0f, 3.0f);
        // The eyes are in front, to the side, oblique, straight above and straight below. In the
        // last two the viewing direction is parallel to the up axis, where a cross product of the
        // two is zero and normalising it would give NaN; hence the isfinite check.
        const math::Vec3 eyes[] = {{1.0f, 2.0f, 13.0f}, {11.0f, 2.0f, 3.0f}, {-4.0f, 7.0f, -2.0f},
                                   {1.0f, 50.0f, 3.0f}, {1.0f, -50.0f, 3.0f}};
        for (const math::Vec3& eye : eyes) {
            // Set again for each eye, since the previous draw left its own matrix behind. The tilt
            // of 0.7 and the scale of 3 are there to be discarded; only the position may survive.
            view.SetModelMatrix(position, math::AxisAngle({1, 0, 0}, 0.7f), math::Vec3(3.0f));
            view.m_EyePosition = eye;
            board->Draw();
            const math::Mat4 m = view.m_ModelMatrix;
            for (int col = 0; col < 4; ++col)
                for (int row = 0; row < 4; ++row) ASSERT_TRUE(std::isfinite(m[col][row]));
            // Local +z towards the eye, unit scale, same place.
            const math::Vec3 forward = math::Vec3(m * math::Vec4(0, 0, 1, 0));
            const math::Vec3 want = glm::normalize(eye - position);
            // For two unit vectors, a dot product of 1 means the same direction.
            EXPECT_NEAR(glm::dot(forward, want), 1.0f, 1e-4f);
            EXPECT_NEAR(glm::length(forward), 1.0f, 1e-4f);
            EXPECT_EQ(math::Vec3(m[3]), position);
            // A plain draw that sets no matrix draws with the billboard's.
            plain->Draw();
            EXPECT_EQ(ModelUniform(), m);
        }
        // Up stays up when the eye is level with the board.
        view.m_EyePosition = math::Vec3(1.0f, 2.0f, 13.0f);
        board->Draw();
        EXPECT_NEAR((view.m_ModelMatrix * math::Vec4(0, 1, 0, 0)).y, 1.0f, 1e-5f);
    });
}

TEST_F(ModelDrawGlTest, CubeMapUnitFollowsTheSecondCubeMapSwitch) {
    auto model = Square(false);
    if (!game().m_WorldEditor) game().m_WorldEditor = std::make_unique<WorldEditor>();
    gl().Run([&] {
        game().m_ScreenStuff.m_CubeMapTextureID[0] = MakeTexture(GL_TEXTURE_CUBE_MAP);
        game().m_ScreenStuff.m_CubeMapTextureID[1] = MakeTexture(GL_TEXTURE_CUBE_MAP);
    });
    struct Case {
        bool flag;
        float threshold;
        float eyeY;
        int map;
    };
    // The second map needs the switch on and an eye strictly below the threshold: at threshold 100
    // an eye at 100 still gets map 0. The last case shows that the rule holds for negative heights
    // too, -6 being below -5.
    const Case cases[] = {{false, 100.0f, 0.0f, 0}, {true, 100.0f, 0.0f, 1}, {true, 100.0f, 100.0f, 0},
                          {true, 100.0f, 150.0f, 0}, {true, -5.0f, -6.0f, 1}};
    for (const Case& c : cases) {
        game().m_WorldEditor->m_UseSecondCubeMap = c.flag;
        game().m_WorldEditor->m_CubeMapThreshold = c.threshold;
        game().m_ViewTransform.m_EyePosition = math::Vec3(0.0f, c.eyeY, 0.0f);
        EXPECT_EQ(game().UseSecondCubeMap(), c.map == 1);
        gl().Run([&] {
            model->Draw();
            EXPECT_EQ(Bound(GL_TEXTURE4, GL_TEXTURE_BINDING_CUBE_MAP), game().m_ScreenStuff.m_CubeMapTextureID[c.map]);
        });
    }
    // Names are deleted inside Run as well, where the GL calls have their context.
    gl().Run([&] { glDeleteTextures(static_cast<GLsizei>(m_Textures.size()), m_Textures.data()); });
}

// A texture that fails to bind on one unit every frame uses up that unit's
// reports only: a fault on another unit is still logged.
TEST_F(ModelDrawGlTest, EachTextureUnitHasItsOwnErrorReports) {
    auto bare = Square(false);
    const int bogus = 0x7FFFFF;  // never a texture name
    testsupport::LogCapture log;
    gl().Run([&] {
        // More draws than the 100 reports allowed below, so unit 0 has used up its share before
        // the specular unit fails.
        for (int i = 0; i < 150; ++i) bare->Draw(bogus);
    });
    const std::string bind = "code: glBindTexture( GL_TEXTURE_2D, name );";
    // Counts the logged text of the failing call. It is the same for both units, so this number is
    // the baseline for the specular draw.
    const int diffuseReports = testsupport::CountOf(log.Text(), bind);
    ASSERT_GT(diffuseReports, 0) << "binding an unknown texture name is no error here";
    EXPECT_LE(diffuseReports, 100);
    // Diffuse is 0 this time, so the specular bind is the only one that can fail, and exactly one
    // report is added.
    gl().Run([&] { bare->Draw(0, nullptr, bogus); });
    EXPECT_EQ(testsupport::CountOf(log.Text(), bind), diffuseReports + 1) << "the specular unit's fault went unheard";
}
