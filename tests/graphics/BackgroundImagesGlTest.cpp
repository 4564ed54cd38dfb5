// The pictures drawn on the test render thread: a pair whose background did
// not load draws only its preview.
#include <SFML/Graphics/Image.hpp>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "GraphicsGlFixture.h"
#include "graphics/BackgroundImages.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

TEST_F(GraphicsGlTest, BackgroundImagesAPreviewOnlyPairDrawsNoBackground) {
    testsupport::TempDir dir;
    sf::Image image;
    image.create(16, 16, sf::Color(255, 255, 255));
    const std::string preview = (dir.Path() / "preview.png").string();
    ASSERT_TRUE(image.saveToFile(preview));
    testsupport::WriteFile(dir.Path() / "background.png", "not a picture");
    BackgroundImages images;
    std::atomic<int32_t> now{10000};
    images.m_Clock = [&now] { return now.load(); };
    auto done = std::make_shared<std::atomic<bool>>(false);
    images.LoadPair((dir.Path() / "background.png").string(), preview, done);
    ASSERT_TRUE(done->load());
    testsupport::LogCapture log;
    // First frame makes the textures, the next ones draw.
    for (int frame = 0; frame < 3; ++frame) {
        gl().Clear();
        gl().Run([&] {
            images.DrawBackground();
            images.DrawPreview(0.0f, 0.25f, 0.5f, 0.5f);
        });
        now = 10300;  // faded in
    }
    ASSERT_EQ(images.ShownPairs().size(), 1u);
    EXPECT_EQ(images.ShownPairs()[0].background->m_Width, 0);
    const Lit lit = LitPixels();
    // Only the preview panel: a square of half the window height.
    EXPECT_GT(lit.count, 0);
    EXPECT_LE(lit.Height(), kHeight / 2 + 2);
    EXPECT_LE(lit.Width(), kHeight / 2 + 2);
    EXPECT_EQ(log.Text().find("OPENGL ERROR"), std::string::npos);
    gl().Run([&] { images.Shutdown(); });
}
