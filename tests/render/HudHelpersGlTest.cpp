// The HUD helpers by read-back: meter rows and prompt pictures.
#include <gtest/gtest.h>

#include "../graphics/GraphicsGlFixture.h"
#include "campaign/RequirementMeter.h"
#include "core/Game.h"

namespace {

// Rows of the scene with a red pixel in column x.
std::vector<int> RedRows(testsupport::GlHarness& gl, int x) {
    std::vector<int> rows;
    const std::vector<testsupport::Rgba> pixels = gl.ReadAll(0);
    for (int y = 0; y < gl.Height(); ++y) {
        const testsupport::Rgba& p = pixels[static_cast<size_t>(y) * gl.Width() + x];
        if (p.r > 200 && p.g < 50 && p.b < 50) rows.push_back(y);
    }
    return rows;
}

}  // namespace

// Each meter drawn in one pass stands 0.08 window heights above the last; the
// fill follows the value clamped to 0..1.
TEST_F(GraphicsGlTest, MetersStackOnRowsAndFillTheirValue) {
    RequirementMeter meter;
    meter.m_Color = sf::Color(255, 0, 0, 255);
    meter.m_Value = 2.0f;
    const float H = static_cast<float>(kHeight);
    const float U = static_cast<float>(game().m_LayoutWidth.load());
    const int left = static_cast<int>(kWidth / 2.0f - U / 2.0f);
    const int x = left + static_cast<int>(H * (meter.m_X + 0.5f * meter.m_Width));
    gl().Clear();
    gl().Run([&] {
        game().m_MeterRow = 0;
        meter.Draw(game(), 1.0f);
        meter.Draw(game(), 1.0f);
    });
    EXPECT_EQ(game().m_MeterRow, -2);
    const std::vector<int> rows = RedRows(gl(), x);
    ASSERT_FALSE(rows.empty());
    // Two bands: the first row's top at (y + 0.019) H, the second 0.08 H above.
    const int first = static_cast<int>((meter.m_Y + 0.019f) * H);
    const int second = static_cast<int>((meter.m_Y + 0.019f - 0.08f) * H);
    EXPECT_NEAR(rows.front(), second, 1);
    EXPECT_NEAR(rows.back(), first + static_cast<int>((meter.m_Height - 0.019f) * H) - 1, 1);
    bool gap = false;
    for (size_t i = 1; i < rows.size(); ++i) gap = gap || rows[i] != rows[i - 1] + 1;
    EXPECT_TRUE(gap) << "the two meters overlap";

    // A value of 0 fills nothing (the grey background stays).
    meter.m_Value = -1.0f;
    gl().Clear();
    gl().Run([&] {
        game().m_MeterRow = 0;
        meter.Draw(game(), 1.0f);
    });
    EXPECT_TRUE(RedRows(gl(), x).empty());
}

// A gamepad prompt whose binding is outside 0..21, or an unbound key, draws no
// picture or text (the frame picture is not loaded here).
TEST_F(GraphicsGlTest, PromptsWithoutABindingDrawNothing) {
    game().m_LastInputDevice = 1;
    for (int& binding : game().m_ControllerBindings) binding = 40;
    gl().Clear();
    gl().Run([&] { game().DrawInputPrompt(0, {10, 10, 40, 40}, 1.0f, 1.0f, true); });
    EXPECT_EQ(LitPixels().count, 0);
    game().m_LastInputDevice = 0;
    for (KeyBinding& key : game().m_KeyBindings) key = KeyBinding{};
    gl().Clear();
    gl().Run([&] { game().DrawInputPrompt(0, {10, 10, 40, 40}, 1.0f); });
    EXPECT_EQ(LitPixels().count, 0);
}
