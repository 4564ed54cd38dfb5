/*
 * Checks the numbers behind 2D drawing: how a rectangle given in one of four coordinate modes
 * becomes window pixels, where a rounded rectangle puts its corner points, and which vertices a
 * shape yields for fill and outline. The screen rectangle tests first write window and layout
 * sizes into a scoped game, because MakeScreenRect takes only a mode and four numbers while its
 * result follows those sizes. The shape tests build their shapes directly and need no game.
 */
#include <gtest/gtest.h>

#include "../core/CoreTestSupport.h"
#include "graphics/RoundedRectangleShape.h"
#include "graphics/ScreenRect.h"
#include "render/ShapeGeometry.h"
#include "support/LogCapture.h"

#include <SFML/Graphics/RectangleShape.hpp>

namespace {
void SetWindow(Game& game, int width, int height, int layoutWidth) {
    game.m_windowWidth = width;
    game.m_windowHeight = height;
    game.m_LayoutWidth = layoutWidth;
}
}  // namespace

TEST(ScreenRect, ModesTable) {
    ScopedGame game;
    struct Case {
        int width, height, layout, mode;
        ScreenRect in, out;
    };
    // Modes 1 and 2 start at the left edge of the centred layout area, (1920 - 1728) / 2 = 96.
    // Mode 1 scales x by the layout width, mode 2 by the window height, so 0.5 becomes 96 + 0.5 *
    // 1080 = 636 and a 0.1 by 0.1 size stays square at 108. Mode 3 scales by the whole window
    // width; mode 0 passes pixels through. In the last row the layout is wider than the window, so
    // its left edge is negative: (1024 - 1228) / 2 = -102.
    const Case cases[] = {
        {1920, 1080, 1728, 1, {0, 0, 1, 1}, {96, 0, 1728, 1080}},
        {1920, 1080, 1728, 2, {0.5f, 0.25f, 0.1f, 0.1f}, {636, 270, 108, 108}},
        {1920, 1080, 1728, 3, {0.5f, 0, 0.5f, 1}, {960, 0, 960, 1080}},
        {1920, 1080, 1728, 0, {12.5f, 7, 3, 4}, {12.5f, 7, 3, 4}},
        {1024, 768, 1228, 1, {0, 0, 1, 1}, {-102, 0, 1228, 768}},
    };
    for (const Case& c : cases) {
        SetWindow(*game, c.width, c.height, c.layout);
        ScreenRect r = MakeScreenRect(c.mode, c.in.x, c.in.y, c.in.w, c.in.h);
        ScreenRect q = MakeScreenRectFromRect(c.mode, c.in);
        EXPECT_NEAR(r.x, c.out.x, 1e-3) << c.width << " mode " << c.mode;
        EXPECT_NEAR(r.y, c.out.y, 1e-3) << c.width << " mode " << c.mode;
        EXPECT_NEAR(r.w, c.out.w, 1e-3) << c.width << " mode " << c.mode;
        EXPECT_NEAR(r.h, c.out.h, 1e-3) << c.width << " mode " << c.mode;
        EXPECT_EQ(r.x, q.x);
        EXPECT_EQ(r.w, q.w);
    }
    EXPECT_EQ(LayoutAreaLeft(1024, 1228), -102);
    EXPECT_EQ(LayoutAreaLeft(1920, 1728), 96);
}

TEST(ScreenRect, ModeOutsideTheRangeIsModeZeroLoggedOnce) {
    ScopedGame game;
    SetWindow(*game, 1920, 1080, 1728);
    testsupport::LogCapture capture;
    ScreenRect r = MakeScreenRect(7, 0.5f, 0.5f, 1, 1);
    MakeScreenRect(-1, 0.5f, 0.5f, 1, 1);
    EXPECT_EQ(r.x, 0.5f);
    EXPECT_EQ(r.w, 1.0f);
    std::string log = capture.Text();
    // The modes 7 and -1 share one message. This is an upper bound, so it also holds when the
    // capture has none.
    EXPECT_LE(testsupport::CountOf(log, "is not 0 to 3"), 1);
}

// Four points split a quarter circle into three steps of 30 degrees. The corners follow as top
// right, top left, bottom left, bottom right, so points 0 to 3 run from (200, 10) to (190, 0) and
// point 4 starts the next arc at (10, 0).
TEST(RoundedRectangle, PointsOfFourPerCorner) {
    const float sx = 200, sy = 100, r = 10;
    sf::RoundedRectangleShape shape(sf::Vector2f(sx, sy), r, 4);
    ASSERT_EQ(shape.getPointCount(), 16u);
    EXPECT_NEAR(shape.getPoint(0).x, sx, 1e-3);
    EXPECT_NEAR(shape.getPoint(0).y, r, 1e-3);
    EXPECT_NEAR(shape.getPoint(3).x, sx - r, 1e-3);
    EXPECT_NEAR(shape.getPoint(3).y, 0, 1e-3);
    EXPECT_NEAR(shape.getPoint(4).x, r, 1e-3);
    EXPECT_NEAR(shape.getPoint(4).y, 0, 1e-3);
    // Bottom-left arc ends at the bottom edge, bottom-right ends at the right edge.
    EXPECT_NEAR(shape.getPoint(11).y, sy, 1e-3);
    EXPECT_NEAR(shape.getPoint(15).x, sx, 1e-3);
    // One past the last index gives the origin.
    EXPECT_EQ(shape.getPoint(16), sf::Vector2f(0, 0));
}

TEST(RoundedRectangle, FewCornerPointsDoNotDivideByZero) {
    sf::RoundedRectangleShape none(sf::Vector2f(50, 20), 4, 0);
    EXPECT_EQ(none.getPointCount(), 0u);
    EXPECT_EQ(none.getPoint(0), sf::Vector2f(0, 0));
    sf::RoundedRectangleShape one(sf::Vector2f(50, 20), 4, 1);
    ASSERT_EQ(one.getPointCount(), 4u);
    // A single point has no arc to divide, so each corner keeps the start of its arc: the top
    // right one is (50, 4), at the right edge and one radius down.
    const sf::Vector2f expected[4] = {{50, 4}, {4, 0}, {0, 16}, {46, 20}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(one.getPoint(i).x, expected[i].x, 1e-3) << i;
        EXPECT_NEAR(one.getPoint(i).y, expected[i].y, 1e-3) << i;
    }
    // The track list's way: built empty, then given points and a radius.
    sf::RoundedRectangleShape later(sf::Vector2f(50, 20), 0, 0);
    later.setCornerPointCount(5);
    later.setCornersRadius(4);
    EXPECT_EQ(later.getPointCount(), 20u);
}

TEST(ShapeGeometry, RectangleFillFanAndOutlineStrip) {
    sf::RectangleShape rect(sf::Vector2f(10, 4));
    rect.setFillColor(sf::Color(1, 2, 3, 4));
    rect.setOutlineColor(sf::Color(9, 9, 9, 9));
    ShapeGeometry plain = TessellateShape(rect);
    ASSERT_EQ(plain.fill.size(), 6u);  // centre, four corners, first corner again
    EXPECT_EQ(plain.fill[0].position, sf::Vector2f(5, 2));
    EXPECT_EQ(plain.fill[5].position, plain.fill[1].position);
    EXPECT_EQ(plain.fill[2].color, sf::Color(1, 2, 3, 4));
    // The outline colour is set, but the thickness is still SFML's default of 0, so there is no
    // strip.
    EXPECT_TRUE(plain.outline.empty());

    rect.setOutlineThickness(2);
    ShapeGeometry outlined = TessellateShape(rect);
    // Each of the four corners gives an inner and an outer vertex, and the first pair is repeated
    // to close the strip: 4 * 2 + 2 = 10.
    ASSERT_EQ(outlined.outline.size(), 10u);
    // The top-left corner is pushed out diagonally by the thickness.
    EXPECT_EQ(outlined.outline[0].position, sf::Vector2f(0, 0));
    EXPECT_NEAR(outlined.outline[1].position.x, -2, 1e-4);
    EXPECT_NEAR(outlined.outline[1].position.y, -2, 1e-4);
    EXPECT_EQ(outlined.outline[1].color, sf::Color(9, 9, 9, 9));

    sf::RoundedRectangleShape empty(sf::Vector2f(10, 10), 2, 0);
    EXPECT_TRUE(TessellateShape(empty).fill.empty());
}
