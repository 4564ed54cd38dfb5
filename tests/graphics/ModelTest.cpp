/*
 * Checks the corner order that AddTriangle stores and the sphere computed from it.
 */
#include <gtest/gtest.h>

#include "graphics/Model.h"

TEST(Model, TrianglesAndBoundingSphere) {
    Model model(4);
    EXPECT_EQ(model.m_DrawType, 4);
    Model::Sphere empty = model.GetBoundingSphere();
    EXPECT_EQ(empty.radius, 0.0f);

    Model::Data a, b, c;
    a.position = math::Vec3(0.0f, 0.0f, 0.0f);
    b.position = math::Vec3(4.0f, 0.0f, 0.0f);
    c.position = math::Vec3(2.0f, 6.0f, 0.0f);
    model.AddTriangle(a, b, c);
    ASSERT_EQ(model.m_Data.size(), 3u);
    // Stored in reverse, c, b, a, which flips the winding.
    EXPECT_EQ(model.m_Data[0].position, c.position);
    EXPECT_EQ(model.m_Data[1].position, b.position);
    EXPECT_EQ(model.m_Data[2].position, a.position);

    Model::Sphere sphere = model.GetBoundingSphere();
    // The average corner, (4 + 2) / 3 and 6 / 3; c lies farthest away, at 4.
    EXPECT_EQ(sphere.centre, math::Vec3(2.0f, 2.0f, 0.0f));
    EXPECT_FLOAT_EQ(sphere.radius, 4.0f);
}
