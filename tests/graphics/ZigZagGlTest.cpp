/*
 * Draws ribbons with ZigZagModel through the game's own shader and reads back pixels, buffer names
 * and uniforms. The fixture makes one world unit one pixel, so a vertex's x can be compared
 * directly with a lit column. Strip changes the vertices in m_Data alone; they reach the GPU with
 * the first Draw, which creates the buffers, and after that through UpdateBuffer. A release drops
 * the buffers but keeps the vertices, so the next Draw builds them again.
 */
#include <glm/gtc/matrix_transform.hpp>

#include "GraphicsGlFixture.h"
#include "graphics/ZigZagModel.h"

namespace {

class ZigZagGlTest : public GraphicsGlTest {
protected:
    void SetUp() override {
        GraphicsGlTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // lines below would run on a fixture that was not set up.
        if (IsSkipped()) return;
        // Window pixels, y up, for the ribbon's world.
        ViewTransform& view = game().m_ViewTransform;
        view.m_ProjectionMatrix = glm::orthoRH_NO(0.0f, float(kWidth), 0.0f, float(kHeight), -1.0f, 1.0f);
        view.m_ViewMatrix = math::Mat4(1.0f);
        view.ResetModelMatrix();
        m_Model.m_Shader = game().m_ZigZagShader.get();
    }

    // A strip across the target from x0 to x1, frames growing linearly from f0 to f1.
    void Strip(float x0, float x1, float f0, float f1, int steps = 40) {
        m_Model.m_DrawType = GL_TRIANGLE_STRIP;
        m_Model.m_Data.clear();
        // Each step adds a bottom and a top vertex, the order a triangle strip needs; 40 steps
        // give 82 vertices. The step count has to be above 0 because t divides by it.
        for (int i = 0; i <= steps; ++i) {
            float t = static_cast<float>(i) / steps;
            float x = x0 + (x1 - x0) * t;
            float f = f0 + (f1 - f0) * t;
            m_Model.m_Data.push_back({x, 0.0f, 0.0f, t, 0.0f, f, 1.0f});
            m_Model.m_Data.push_back({x, float(kHeight), 0.0f, t, 1.0f, f, 1.0f});
        }
    }

    GLint UniformInt(const char* name) {
        // glGetUniformiv leaves the value alone when the name has no location, so -7 then shows up
        // as a mismatch.
        GLint value = -7;
        glGetUniformiv(Program(), glGetUniformLocation(Program(), name), &value);
        return value;
    }
    glm::vec4 UniformVec4(const char* name) {
        glm::vec4 value(-7.0f);
        glGetUniformfv(Program(), glGetUniformLocation(Program(), name), &value.x);
        return value;
    }
    GLuint Program() { return game().m_ZigZagShader->m_ShaderProgram; }

    ZigZagModel m_Model;
};

const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace

TEST_F(ZigZagGlTest, OnlyTheVisibleWindowOfSongTimeShows) {
    // Frames 0 .. 441000 across 320 px; song time 220500 with 44100 ahead shows
    // frames 176400 .. 264600, x 128 .. 192.
    Strip(0.0f, float(kWidth), 0.0f, 441000.0f);
    gl().Clear();
    gl().Run([&] { m_Model.Draw(-1, 0.0f, 220500.0f, 1.0f, kWhite, 44100.0f, nullptr); });
    Lit lit = LitPixels();
    EXPECT_NEAR(lit.left, 128, 1);
    EXPECT_NEAR(lit.right, 191, 1);
    EXPECT_EQ(lit.Height(), kHeight);
    // Ribbons never bloom.
    EXPECT_EQ(gl().Pixel(1, 160, 100).r, 0);

    // hyperEndFrame hides what lies before it.
    gl().Clear();
    gl().Run([&] { m_Model.Draw(-1, 220500.0f, 220500.0f, 1.0f, kWhite, 44100.0f, nullptr); });
    // Frame 220500 of 441000 is half of 320 px, so the left edge moves from 128 to 160.
    EXPECT_NEAR(LitPixels().left, 160, 1);
}

TEST_F(ZigZagGlTest, NoVerticesNoCallsAndBuffersComeBackAfterARelease) {
    gl().Run([&] {
        // The bound program is a marker: an empty draw has to return before it changes the current
        // program.
        glUseProgram(Program());
        m_Model.Draw(0, 0, 0, 1, nullptr, 0, nullptr);
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(static_cast<GLuint>(current), Program()) << "a draw without vertices touched GL";
        glUseProgram(0);
        m_Model.UpdateBuffer();
    });
    EXPECT_EQ(m_Model.m_VAO, -1);
    EXPECT_EQ(m_Model.m_VBO, -1);

    // An upload before the first draw does nothing; the draw takes the current vertices.
    Strip(0.0f, 40.0f, 0.0f, 1.0f);
    gl().Run([&] { m_Model.UpdateBuffer(); });
    EXPECT_EQ(m_Model.m_VBO, -1);
    Strip(200.0f, 240.0f, 0.0f, 1.0f);
    gl().Clear();
    // Frames 0 to 1 lie within 100 of song time 0, so the whole strip shows and its left edge
    // tells which vertices were uploaded: 200, not the earlier 0.
    gl().Run([&] { m_Model.Draw(-1, 0, 0, 1, kWhite, 100, nullptr); });
    EXPECT_NE(m_Model.m_VAO, -1);
    EXPECT_EQ(LitPixels().left, 200);

    // A refill shows after UpdateBuffer.
    Strip(100.0f, 140.0f, 0.0f, 1.0f);
    gl().Clear();
    gl().Run([&] {
        m_Model.UpdateBuffer();
        m_Model.Draw(-1, 0, 0, 1, kWhite, 100, nullptr);
    });
    EXPECT_EQ(LitPixels().left, 100);

    gl().Run([&] { m_Model.ReleaseGpu(); });
    EXPECT_EQ(m_Model.m_VAO, -1);
    gl().Clear();
    gl().Run([&] { m_Model.Draw(-1, 0, 0, 1, kWhite, 100, nullptr); });
    EXPECT_NE(m_Model.m_VAO, -1);
    EXPECT_EQ(LitPixels().left, 100);
}

TEST_F(ZigZagGlTest, TextureUnitAndColourUniforms) {
    Strip(0.0f, 10.0f, 0.0f, 1.0f);
    gl().Run([&] {
        GLuint textures[2];
        glGenTextures(2, textures);
        for (GLuint t : textures) {
            glBindTexture(GL_TEXTURE_2D, t);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, kWhite);
        }
        struct Case {
            int handle;
            GLuint bound;
        };
        const Case cases[] = {{-1, textures[0]}, {0, 0u}, {static_cast<int>(textures[1]), textures[1]}};
        for (const Case& c : cases) {
            glActiveTexture(GL_TEXTURE0);
            // Every case starts with textures[0] on unit 0, so -1 must leave it there, 0 must
            // unbind it and a real name must replace it.
            glBindTexture(GL_TEXTURE_2D, textures[0]);
            glActiveTexture(GL_TEXTURE3);  // the draw picks unit 0 itself
            m_Model.Draw(c.handle, 0, 0, 1, nullptr, 0, nullptr);
            glActiveTexture(GL_TEXTURE0);
            GLint bound = -1;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            EXPECT_EQ(static_cast<GLuint>(bound), c.bound) << c.handle;
        }
        GLint wrap = 0;
        glBindTexture(GL_TEXTURE_2D, textures[1]);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        EXPECT_EQ(wrap, GL_REPEAT);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(2, textures);

        // Null colours clear the switches and leave the colours as they were.
        glUseProgram(Program());
        glUniform4f(glGetUniformLocation(Program(), "color"), 0.25f, 0.25f, 0.25f, 0.25f);
        glUniform4f(glGetUniformLocation(Program(), "replaceColor"), 0.5f, 0.5f, 0.5f, 0.5f);
        // Uniform values stay with the program, so they survive unbinding, and the draw has to
        // bind the program itself.
        glUseProgram(0);
        m_Model.Draw(-1, 0, 0, 1, nullptr, 0, nullptr);
        EXPECT_EQ(UniformInt("useColor"), 0);
        EXPECT_EQ(UniformInt("useReplaceColor"), 0);
        EXPECT_EQ(UniformVec4("color"), glm::vec4(0.25f));
        EXPECT_EQ(UniformVec4("replaceColor"), glm::vec4(0.5f));
        const float red[4] = {1, 0, 0, 1};
        const float blue[4] = {0, 0, 1, 1};
        // Two different colours show that the fifth argument feeds color and the last one
        // replaceColor.
        m_Model.Draw(-1, 0, 0, 1, red, 0, blue);
        EXPECT_EQ(UniformInt("useColor"), 1);
        EXPECT_EQ(UniformInt("useReplaceColor"), 1);
        EXPECT_EQ(UniformVec4("color"), glm::vec4(1, 0, 0, 1));
        EXPECT_EQ(UniformVec4("replaceColor"), glm::vec4(0, 0, 1, 1));
    });
}
