#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "../core/CoreTestSupport.h"
#include "GraphicsFixtures.h"
#include "graphics/Bitmap.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

bool IsPending(const Bitmap* bitmap) {
    std::lock_guard<std::mutex> lock(g_BitmapMutex);
    return std::find(g_PendingTextureBitmaps.begin(), g_PendingTextureBitmaps.end(), bitmap) !=
           g_PendingTextureBitmaps.end();
}

size_t QueuedTextures() {
    std::lock_guard<std::mutex> lock(g_BitmapMutex);
    return g_TexturesToDelete.size();
}

}  // namespace

TEST(Bitmap, ConstructionTagsAndSources) {
    ScopedGame game;
    game->m_AssetFolder = ".\\";
    Bitmap plain;
    EXPECT_TRUE(plain.Tags().count("bitmap"));
    EXPECT_TRUE(plain.m_Path.empty());
    EXPECT_TRUE(IsPending(&plain));
    // Its quad comes with its first draw, on the render thread.
    EXPECT_EQ(plain.m_Quad, nullptr);

    Bitmap fromPath("Images\\vignette.png");
    EXPECT_TRUE(fromPath.Tags().empty());
    EXPECT_EQ(fromPath.m_Path, ".\\Images\\vignette.png");
    EXPECT_TRUE(fromPath.m_QuadDirty);

    fromPath.SetSource("", false);
    EXPECT_EQ(fromPath.m_Path, ".\\Images\\vignette.png");
    fromPath.SetSourceString("/elsewhere/picture.png", true);
    EXPECT_EQ(fromPath.m_Path, "/elsewhere/picture.png");
    // A name that would leave the content folders resolves to nothing to read.
    fromPath.SetSource("..\\..\\etc\\passwd", false);
    EXPECT_EQ(fromPath.m_Path, ".\\");
}

TEST(Bitmap, DestroyedBitmapsLeaveThePendingListAndQueueTheirTexture) {
    ScopedGame game;
    Bitmap::DeleteQueuedTextures();
    auto early = std::make_unique<Bitmap>();
    Bitmap* address = early.get();
    Bitmap kept;
    early.reset();
    EXPECT_FALSE(IsPending(address));
    EXPECT_TRUE(IsPending(&kept));
    // No texture: an empty entry, which the next pass skips.
    ASSERT_EQ(QueuedTextures(), 1u);
    {
        std::lock_guard<std::mutex> lock(g_BitmapMutex);
        EXPECT_EQ(g_TexturesToDelete[0], nullptr);
    }
    Bitmap::DeleteQueuedTextures();
    EXPECT_EQ(QueuedTextures(), 0u);

    // A bitmap without a source gets no texture but leaves the list.
    Bitmap::CreatePendingTextures();
    EXPECT_FALSE(IsPending(&kept));
    EXPECT_EQ(kept.m_Texture, nullptr);
}

TEST(Bitmap, PreloadReadsTheSizeAndReportsUnreadableImages) {
    ScopedGame game;
    game->m_AssetFolder = ".\\";
    graphicsfixtures::WriteImage("Images/wide.png", 200, 100, sf::Color::White);
    testsupport::WriteFile("Images/broken.png", "not a picture");
    testsupport::WriteFile("Images/empty.png", "");

    Bitmap good("Images\\wide.png");
    const int before = g_TotalImageSize.load();
    good.Preload();
    EXPECT_EQ(good.m_Width, 200);
    EXPECT_EQ(good.m_Height, 100);
    EXPECT_EQ(g_TotalImageSize.load(), before + 200 * 100 * 4);
    good.FreeCpuCopy();
    EXPECT_EQ(good.m_Image, nullptr);
    EXPECT_EQ(good.m_Width, 200);

    for (const char* name : {"Images\\broken.png", "Images\\empty.png", "Images\\missing.png"}) {
        SCOPED_TRACE(name);
        testsupport::LogCapture log;
        Bitmap bad(name);
        bad.Preload();
        EXPECT_EQ(bad.m_Width, 0);
        EXPECT_EQ(bad.m_Height, 0);
        EXPECT_NE(log.Text().find("Bitmap::Preload() could not read"), std::string::npos);
    }

    Bitmap none;
    none.Preload();
    EXPECT_EQ(none.m_Image, nullptr);
}

// The registry is walked by the render thread's passes while other threads build
// bitmaps: a bitmap joins it (and the pending list) only once its path and tags
// are set.
TEST(Bitmap, JoinsTheRegistryOnlyWhenWhole) {
    ScopedGame game;
    game->m_AssetFolder = ".\\";
    std::atomic<bool> done{false};
    std::atomic<int> halfBuilt{0};
    std::thread watcher([&] {
        while (!done.load()) {
            std::lock_guard<std::mutex> lock(g_GraphicsMutex);
            for (GraphicsBase* object : GraphicsBase::LiveObjects()) {
                auto* bitmap = dynamic_cast<Bitmap*>(object);
                if (bitmap && bitmap->m_Path.empty() && bitmap->Tags().empty())
                    ++halfBuilt;
            }
        }
    });
    for (int i = 0; i < 3000; ++i) {
        Bitmap named("Images\\vignette.png");
        Bitmap tagged;
    }
    done = true;
    watcher.join();
    EXPECT_EQ(halfBuilt.load(), 0);
}

TEST(Bitmap, AHeaderClaimingGigabytesOfPixelsIsRefusedUndecoded) {
    // Found by the fuzzer: 17 bytes of run-length TGA that claim 7710 x 65480
    // pixels; decoding them took seconds and two gigabytes. The second: 10 648
    // bytes of run-length TGA that claim 3855 x 3855, within the bound that
    // suits PNG but far past the 128 pixels in two bytes a TGA packet can hold.
    for (const char* name : {"tga-claims-gigabytes.tga", "rle-tga-claims-far-more-than-its-bytes-hold.tga"}) {
        SCOPED_TRACE(name);
        Bitmap bomb;
        bomb.SetSource((std::string(KORVANE_SOURCE_DIR) + "/fuzz/regressions/bitmap/" + name).c_str(), true);
        testsupport::LogCapture log;
        bomb.Preload();
        EXPECT_EQ(bomb.m_Width, 0);
        EXPECT_EQ(bomb.m_Height, 0);
        EXPECT_NE(log.Text().find("Bitmap::Preload() refused an image of "), std::string::npos);
        EXPECT_NE(log.Text().find("Bitmap::Preload() could not read"), std::string::npos);
    }
}

TEST(Bitmap, APngChunkClaimingMoreThanTheFileHoldsIsRefusedUnread) {
    // Found by the fuzzer: 287 bytes of PNG whose image-data chunk claims a
    // gigabyte; the decoder reserved it before finding the bytes missing.
    {
        Bitmap bomb;
        bomb.SetSource(
            (std::string(KORVANE_SOURCE_DIR) + "/fuzz/regressions/bitmap/png-chunk-claims-a-gigabyte.png").c_str(), true);
        testsupport::LogCapture log;
        bomb.Preload();
        EXPECT_EQ(bomb.m_Width, 0);
        EXPECT_EQ(bomb.m_Height, 0);
        EXPECT_NE(log.Text().find("Bitmap::Preload() refused a PNG whose IDAT chunk claims 1073742043 bytes"),
                  std::string::npos);
        EXPECT_NE(log.Text().find("Bitmap::Preload() could not read"), std::string::npos);
    }

    // A whole PNG still loads, even with bytes after its end chunk.
    ScopedGame game;
    game->m_AssetFolder = ".\\";
    graphicsfixtures::WriteImage("Images/whole.png", 64, 32, sf::Color::Blue);
    {
        std::ofstream tail("Images/whole.png", std::ios::binary | std::ios::app);
        tail << "trailing bytes";
    }
    testsupport::LogCapture log;
    Bitmap whole("Images\\whole.png");
    whole.Preload();
    EXPECT_EQ(whole.m_Width, 64);
    EXPECT_EQ(whole.m_Height, 32);
    EXPECT_EQ(log.Text().find("refused"), std::string::npos);
}

TEST(Bitmap, AWellPackedTgaStillLoads) {
    // One colour over 1024 x 1024: run-length packets of 128 pixels in five
    // bytes, about 26 pixels a byte, well inside what a TGA may claim.
    ScopedGame game;
    game->m_AssetFolder = ".\\";
    graphicsfixtures::WriteImage("Images/solid.tga", 1024, 1024, sf::Color::Red);
    testsupport::LogCapture log;
    Bitmap solid("Images\\solid.tga");
    solid.Preload();
    EXPECT_EQ(solid.m_Width, 1024);
    EXPECT_EQ(solid.m_Height, 1024);
    EXPECT_EQ(log.Text().find("refused"), std::string::npos);
}
