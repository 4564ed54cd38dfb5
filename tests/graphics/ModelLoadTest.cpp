/*
 * Writes small OBJ and image files, loads them with Model::Load and checks the resulting fields:
 * vertices, texture paths, frames, animation keys and bounds. The files must exist before Load,
 * which searches the disk by name, so tests that run several cases clear their folder or file
 * first. For an animation, Load fills m_Frames and m_FrameKeys, and SetAnimationTime then blends
 * two frames into m_Data, the vertices that the other methods read. A few tests fill m_Data
 * directly to check geometry without any file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "../core/CoreTestSupport.h"
#include "GraphicsFixtures.h"
#include "core/Transform.h"
#include "graphics/Model.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

using graphicsfixtures::TriangleObj;
using graphicsfixtures::WriteImage;
using testsupport::WriteFile;

namespace {

class ModelLoad : public ::testing::Test {
protected:
    // The expected texture paths below begin with this folder, while m_SourcePath stays as it was
    // given to Load.
    void SetUp() override { game->m_AssetFolder = ".\\"; }
    ScopedGame game;
};

// Pads the number to six digits: frame 7 of "Objects/Anim/anim" is "Objects/Anim/anim_000007.obj".
std::string FrameFile(const std::string& base, int i) {
    char name[32];
    std::snprintf(name, sizeof(name), "_%06d.obj", i);
    return base + name;
}

// Frames 1..count of "Objects/Anim/anim", those in `present` written, frame i
// shifted by i - 1 so the blend shows in the first vertex's x.
void WriteFrames(int count, const std::set<int>& present) {
    // Gaps keep their number: with 3 absent, frame 4 is still shifted by 3.
    for (int i = 1; i <= count; ++i)
        if (present.count(i)) WriteFile(FrameFile("Objects/Anim/anim", i), TriangleObj(static_cast<float>(i - 1)));
}

}  // namespace

TEST_F(ModelLoad, OneMeshWithItsDiffuseTextureAndLoadedVertexFields) {
    WriteFile("Objects/Button/buttontop.obj", TriangleObj());
    WriteImage("Objects/Button/buttontop-diffuse.png", 4, 4, sf::Color::Red);
    Model model(4);
    model.Load("Objects\\Button\\buttontop.obj", 1, nullptr, false);
    ASSERT_EQ(model.m_Data.size(), 3u);
    // A plain file with a count of 1 goes straight into m_Data and is not treated as an animation
    // frame.
    EXPECT_TRUE(model.m_Frames.empty());
    EXPECT_EQ(model.m_SourcePath, "Objects\\Button\\buttontop.obj");
    EXPECT_EQ(model.m_DiffuseBitmap.m_Path, ".\\Objects\\Button\\buttontop-diffuse.png");
    EXPECT_TRUE(model.m_NormalBitmap.m_Path.empty());
    EXPECT_TRUE(model.m_SpecularBitmap.m_Path.empty());
    for (const Model::Data& v : model.m_Data) EXPECT_EQ(v.color, math::Vec4(0.81f, 0.81f, 0.81f, 1.0f));
    EXPECT_EQ(model.m_Data[1].position, math::Vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(model.m_Data[2].uv, math::Vec2(0.0f, 0.75f));  // v flipped
    EXPECT_EQ(model.m_Data[0].normal, math::Vec3(0.0f, 0.0f, 1.0f));
    // A vertex is 12 floats, that is 3 for position, 4 for colour, 3 for normal and 2 for uv, so
    // 48 bytes.
    EXPECT_EQ(model.GetMemoryUsage(), 3u * 48u);
}

TEST_F(ModelLoad, TextureLookupByKind) {
    struct Case {
        const char* name;
        std::vector<std::string> files;  // suffixes written beside "Objects/T/t.obj"
        std::string diffuse, normal, specular, emissive, reflective;
    };
    const std::string base = ".\\Objects\\T\\t";
    // Only the diffuse kind falls back to a jpeg; a kind for which nothing was found keeps an
    // empty path.
    const Case cases[] = {
        {"png wins over jpeg", {"-diffuse.png", "-diffuse.jpg"}, base + "-diffuse.png", "", "", "", ""},
        {"jpeg alone", {"-diffuse.jpg"}, base + "-diffuse.jpg", "", "", "", ""},
        {"no jpeg for the other kinds", {"-normal.jpg", "-specular.jpg", "-emissive.jpg", "-reflective.jpg"}, "", "",
         "", "", ""},
        {"every kind",
         {"-diffuse.png", "-normal.png", "-specular.png", "-emissive.png", "-reflective.png"},
         base + "-diffuse.png", base + "-normal.png", base + "-specular.png", base + "-emissive.png",
         base + "-reflective.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Images left by the previous case would otherwise be found again.
        std::filesystem::remove_all("Objects/T");
        WriteFile("Objects/T/t.obj", TriangleObj());
        for (const std::string& suffix : c.files) WriteImage("Objects/T/t" + suffix, 2, 2, sf::Color::Green);
        Model model(4);
        model.Load("Objects\\T\\t.obj", 1, nullptr, false);
        EXPECT_EQ(model.m_DiffuseBitmap.m_Path, c.diffuse);
        EXPECT_EQ(model.m_NormalBitmap.m_Path, c.normal);
        EXPECT_EQ(model.m_SpecularBitmap.m_Path, c.specular);
        EXPECT_EQ(model.m_EmissiveBitmap.m_Path, c.emissive);
        EXPECT_EQ(model.m_ReflectiveBitmap.m_Path, c.reflective);
    }
}

TEST_F(ModelLoad, FrameCountsZeroAndOne) {
    WriteFile("Objects/Anim/anim_000001.obj", TriangleObj());
    WriteImage("Objects/Anim/anim-diffuse.png", 2, 2, sf::Color::Blue);
    // No plain file: one frame and no keys, so nothing to show.
    Model one(4);
    // The name lacks its extension, so only the numbered file matches. A key joins two frames, so
    // a single frame yields none, and setting a time cannot fill m_Data.
    one.Load("Objects\\Anim\\anim", 1, nullptr, false);
    EXPECT_EQ(one.m_Frames.size(), 1u);
    EXPECT_TRUE(one.m_FrameKeys.empty());
    EXPECT_TRUE(one.IsEmpty());
    one.SetAnimationTime(0.5f, false);
    EXPECT_TRUE(one.IsEmpty());

    // Frame count 0: no geometry, textures still found.
    WriteFile("Objects/Anim/plain.obj", TriangleObj());
    WriteImage("Objects/Anim/plain-diffuse.png", 2, 2, sf::Color::Blue);
    Model none(4);
    none.Load("Objects\\Anim\\plain.obj", 0, nullptr, false);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(none.m_Frames.empty());
    EXPECT_EQ(none.m_DiffuseBitmap.m_Path, ".\\Objects\\Anim\\plain-diffuse.png");
}

TEST_F(ModelLoad, AnimationKeysAcrossMissingFrames) {
    // from and to index m_Frames, not file numbers. The weights say how far the blend has moved
    // towards the to frame at the start and the end of the key.
    struct Key {
        int from, to;
        float start, end;
    };
    struct Case {
        const char* name;
        std::set<int> present;
        size_t frames;
        std::vector<Key> keys;
    };
    // With file 3 missing, files 1, 2 and 4 become frames 0, 1 and 2. The way from file 2 to file
    // 4 still takes two steps of time, so it is split into two keys over the same pair, weights 0
    // to 0.5 and 0.5 to 1.
    const Case cases[] = {
        {"all four", {1, 2, 3, 4}, 4, {{0, 1, 0, 1}, {1, 2, 0, 1}, {2, 3, 0, 1}}},
        {"third missing", {1, 2, 4}, 3, {{0, 1, 0, 1}, {1, 2, 0, 0.5f}, {1, 2, 0.5f, 1}}},
        // A missing first or last file leaves keys naming frames never loaded: dropped.
        {"first missing", {2, 3, 4}, 3, {{0, 1, 0, 1}, {1, 2, 0, 1}}},
        {"last missing", {1, 2, 3}, 3, {{0, 1, 0, 1}, {1, 2, 0, 1}}},
        {"only the middle", {2, 3}, 2, {{0, 1, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all("Objects/Anim");
        WriteFrames(4, c.present);
        Model model(4);
        model.Load("Objects\\Anim\\anim", 4, nullptr, false);
        // Both sizes are asserted, because the loop below indexes the keys by the expected count.
        ASSERT_EQ(model.m_Frames.size(), c.frames);
        ASSERT_EQ(model.m_FrameKeys.size(), c.keys.size());
        for (size_t k = 0; k < c.keys.size(); ++k) {
            EXPECT_EQ(model.m_FrameKeys[k].fromFrame, c.keys[k].from) << k;
            EXPECT_EQ(model.m_FrameKeys[k].toFrame, c.keys[k].to) << k;
            EXPECT_FLOAT_EQ(model.m_FrameKeys[k].startWeight, c.keys[k].start) << k;
            EXPECT_FLOAT_EQ(model.m_FrameKeys[k].endWeight, c.keys[k].end) << k;
        }
        // Every time shows vertices of loaded frames.
        for (float t : {-1.0f, 0.0f, 0.03f, 0.1f, 5.0f}) model.SetAnimationTime(t, false);
        EXPECT_EQ(model.m_Data.size(), 3u);
    }
}

TEST_F(ModelLoad, FramesOfDifferentSizesLeaveNoAnimation) {
    WriteFile(FrameFile("Objects/Anim/anim", 1), TriangleObj());
    WriteFile(FrameFile("Objects/Anim/anim", 2), graphicsfixtures::SquareObj());
    testsupport::LogCapture log;
    Model model(4);
    model.Load("Objects\\Anim\\anim", 2, nullptr, false);
    // Blending pairs vertices by index, which needs equal counts. A mismatch therefore drops the
    // frames as well as the keys, and the model stays empty whatever time is set.
    EXPECT_TRUE(model.m_Frames.empty());
    EXPECT_TRUE(model.m_FrameKeys.empty());
    model.SetAnimationTime(0.01f, false);
    EXPECT_TRUE(model.IsEmpty());
    EXPECT_NE(log.Text().find("animation frames differ in vertex count"), std::string::npos);
}

TEST_F(ModelLoad, AnimationTimeWrapsAndNegativeTimesShowTheLastKey) {
    WriteFrames(4, {1, 2, 3, 4});
    Model model(4);
    model.Load("Objects\\Anim\\anim", 4, nullptr, false);
    ASSERT_EQ(model.m_FrameKeys.size(), 3u);
    // Four frames give three keys of 1/24 second each, so 0.125 seconds in all.
    EXPECT_FLOAT_EQ(model.GetAnimationLength(), 3.0f / 24.0f);
    struct Case {
        float t;
        float x;  // first vertex's x: the frame index blended
    };
    // Time times 24 gives the key and the fraction within it: 1.25 / 24 is key 1 at 0.25, so x
    // goes from 1 towards 2 and reads 1.25. Past the end, the length is taken off first, so length
    // + 2.5 / 24 reads 2.5.
    const Case cases[] = {
        {0.0f, 0.0f},
        {0.5f / 24.0f, 0.5f},
        {1.25f / 24.0f, 1.25f},
        {-0.01f, 2.76f},                  // key 2, a fraction of 1 - 0.24
        {model.GetAnimationLength(), 0.0f},  // wraps to key 0
        {model.GetAnimationLength() + 2.5f / 24.0f, 2.5f},
    };
    for (const Case& c : cases) {
        model.SetAnimationTime(c.t, false);
        ASSERT_EQ(model.m_Data.size(), 3u);
        EXPECT_NEAR(model.m_Data[0].position.x, c.x, 1e-3f) << c.t;
        // This vertex is the same in each frame, so no blend may move it.
        EXPECT_EQ(model.m_Data[1].position, math::Vec3(1.0f, 0.0f, 0.0f));
    }
}

TEST_F(ModelLoad, TextureParentStopsTheOwnLookupAndLendsItsStrengths) {
    WriteFile("Objects/P/p.obj", TriangleObj());
    // This image lies where the child would look for its own, so the empty path checked below
    // shows that the search was not made.
    WriteImage("Objects/P/p-diffuse.png", 2, 2, sf::Color::Blue);
    Model parent(4);
    parent.m_DefaultSpecularStrength = 0.9f;
    parent.m_DefaultReflectiveStrength = 0.7f;
    Model child(4);
    child.Load("Objects\\P\\p.obj", 1, &parent, false);
    EXPECT_EQ(child.m_Data.size(), 3u);
    EXPECT_EQ(child.m_TextureParent, &parent);
    EXPECT_TRUE(child.m_DiffuseBitmap.m_Path.empty());
    // The child's own strengths were left untouched; both values come from the parent.
    EXPECT_FLOAT_EQ(child.GetDefaultSpecularStrength(), 0.9f);
    EXPECT_FLOAT_EQ(child.GetDefaultReflectiveStrength(), 0.7f);
    EXPECT_FLOAT_EQ(parent.GetDefaultSpecularStrength(), 0.9f);

    // Reload clears and loads the same source again, parent kept.
    child.Translate(math::Vec3(1.0f, 0.0f, 0.0f));
    child.Reload();
    // A reload that appended would leave six vertices, and one that kept the moved ones would
    // leave x at 1.
    EXPECT_EQ(child.m_Data.size(), 3u);
    EXPECT_EQ(child.m_Data[0].position, math::Vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(child.m_TextureParent, &parent);
}

TEST_F(ModelLoad, BadFilesAddNothingAndSayWhy) {
    struct Case {
        const char* name;
        const char* text;  // null: no file at all
    };
    // OBJ indices count from 1. With three vertices, 9 and 7 are out of range, and so is normal 4
    // where the file has one. A single bad index discards the whole mesh, not just its face.
    const Case cases[] = {
        {"missing", nullptr},
        {"face beyond the vertices", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n"},
        {"normal beyond the normals", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//4\n"},
        {"quad beyond the vertices", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3 7\n"},
        {"not an obj", "\x01\x02garbage\nf x y z\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("Objects/bad.obj");
        if (c.text) WriteFile("Objects/bad.obj", c.text);
        testsupport::LogCapture log;
        Model model(4);
        model.Load("Objects\\bad.obj", 1, nullptr, false);
        EXPECT_TRUE(model.IsEmpty());
        // An empty model has no points to average, so the sphere must come back as zeros and not
        // as a division by the count.
        Model::Sphere sphere = model.GetBoundingSphere();
        EXPECT_EQ(sphere.radius, 0.0f);
        EXPECT_EQ(sphere.centre, math::Vec3(0.0f));
        EXPECT_NE(log.Text().find("bad.obj"), std::string::npos);
    }
}

TEST_F(ModelLoad, BoundingBoxIgnoresThePoseScale) {
    Model model(4);
    // Without vertices the box collapses to the origin.
    EXPECT_EQ(model.GetBoundingBox(nullptr).maximum, math::Vec3(0.0f));
    Model::Data a, b, c;
    a.position = {1.0f, 0.0f, 0.0f};
    b.position = {0.0f, 2.0f, 0.0f};
    c.position = {0.0f, 0.0f, -3.0f};
    model.AddTriangle(a, b, c);
    Model::Box plain = model.GetBoundingBox(nullptr);
    EXPECT_EQ(plain.minimum, math::Vec3(0.0f, 0.0f, -3.0f));
    EXPECT_EQ(plain.maximum, math::Vec3(1.0f, 2.0f, 0.0f));

    Transform pose;
    pose.position = {10.0f, 0.0f, 0.0f};
    pose.rotation = math::AxisAngle(math::Vec3(0, 0, 1), 1.5707963f);
    Model::Box one = model.GetBoundingBox(&pose);
    pose.scale = math::Vec3(2.0f);
    Model::Box two = model.GetBoundingBox(&pose);
    // Compared exactly: only the scale differs between the two calls, and it must not enter the
    // result.
    EXPECT_EQ(one.minimum, two.minimum);
    EXPECT_EQ(one.maximum, two.maximum);
    // A quarter turn about z takes (0, 2, 0) to (-2, 0, 0).
    EXPECT_NEAR(one.minimum.x, 8.0f, 1e-5f);
    // The same turn takes (1, 0, 0) to (0, 1, 0), which gives the highest y. The lowest x checked
    // above is the pose's 10 less 2, so the rotation comes before the translation.
    EXPECT_NEAR(one.maximum.y, 1.0f, 1e-5f);
}

TEST_F(ModelLoad, FlatNormalsAndCollapsedTextureCoordinates) {
    Model model(4);
    Model::Data a, b, c;
    a.position = {0.0f, 0.0f, 0.0f};
    b.position = {1.0f, 0.0f, 0.0f};
    c.position = {0.0f, 1.0f, 0.0f};
    a.uv = {0.0f, 0.0f};
    b.uv = {0.3f, 0.0f};
    c.uv = {0.0f, 0.6f};
    model.m_Data = {a, b, c};
    Model::Data same = a;
    // Three equal corners have a zero cross product, which cannot be normalised; such a triangle
    // gets the fixed normal (1, 0, 0).
    model.m_Data.insert(model.m_Data.end(), {same, same, same});  // degenerate
    model.RecalculateNormals();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(model.m_Data[i].normal, math::Vec3(0.0f, 0.0f, 1.0f));
    for (int i = 3; i < 6; ++i) EXPECT_EQ(model.m_Data[i].normal, math::Vec3(1.0f, 0.0f, 0.0f));
    // Each triangle's three coordinates become their average: (0 + 0.3 + 0) / 3 = 0.1 and (0 + 0 +
    // 0.6) / 3 = 0.2.
    model.CollapseUVsToPoints();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(model.m_Data[i].uv.x, 0.1f, 1e-6f);
        EXPECT_NEAR(model.m_Data[i].uv.y, 0.2f, 1e-6f);
    }
}

TEST_F(ModelLoad, TagsReachTheTextures) {
    Model model(4);
    model.AddTags({"race"});
    EXPECT_TRUE(model.Tags().count("race"));
    EXPECT_TRUE(model.m_DiffuseBitmap.Tags().count("race"));
    EXPECT_TRUE(model.m_ReflectiveBitmap.Tags().count("race"));
    // Added tags join those a texture already has; "bitmap" was not passed here.
    EXPECT_TRUE(model.m_ReflectiveBitmap.Tags().count("bitmap"));
}
