// The track list's pictures without a window: when a request is acted on, which
// files are found, the generic pick, the fades, the workers and failures.
#include <gtest/gtest.h>

#include <SFML/Graphics/Image.hpp>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "core/Game.h"
#include "graphics/BackgroundImages.h"
#include "graphics/Bitmap.h"
#include "library/Course.h"
#include "library/SongData.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The smallest GIF: one pixel.
const unsigned char kOnePixelGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,
                                      0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00,
                                      0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02,
                                      0x44, 0x01, 0x00, 0x3b};

// Expected first draw for a seed: one step of a linear congruential generator in wrapping 32-bit
// arithmetic, keeping 15 bits. Seed 0 gives 2531011 >> 16 = 38. The tests take the result modulo
// the file count to predict the generic pick.
int FirstDrawOf(uint32_t seed) { return static_cast<int>(((seed * 214013u + 2531011u) >> 16) & 0x7FFF); }

// Drives BackgroundImages against real files in a temporary folder, with time and threads
// replaced. A request passes through three steps: Request stamps it, Update acts on it once the
// clock has moved far enough, and TakeReadyPairs moves finished pairs into ShownPairs. A test that
// looks at ShownPairs has to call TakeReadyPairs itself, even though the worker has already run.
class BackgroundImagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Game = std::make_unique<Game>();
        g_Game = m_Game.get();
        m_Game->m_AssetFolder = m_Dir.Str() + "/";
        m_Images = std::make_unique<BackgroundImages>();
        // Reads m_Now afresh on each call, so a test moves time just by assigning to it.
        m_Images->m_Clock = [this] { return m_Now; };
        // Workers run inline: the pair is ready when Update returns.
        m_Images->m_StartThread = [](std::function<void()> body) {
            // The std::thread returned below holds no thread and is not joinable, and calling join
            // on it would throw.
            body();
            return std::thread();
        };
    }
    // The images go first, while the game and g_Game are still valid; the global is cleared last
    // so that the next test does not see a dangling pointer.
    void TearDown() override {
        m_Images.reset();
        m_Game.reset();
        g_Game = nullptr;
    }
    // A picture file at a game path (backslashes allowed).
    static void Picture(const std::string& gamePath, unsigned w = 8, unsigned h = 4) {
        const std::string native = platform::NativePath(gamePath);
        fs::create_directories(fs::path(native).parent_path());
        // sf::Image cannot save GIF, so the bytes are written directly; w and h are ignored here.
        // The size check keeps the substr start from wrapping on short paths.
        if (native.size() > 4 && native.substr(native.size() - 4) == ".gif") {
            testsupport::WriteFile(native, std::string(reinterpret_cast<const char*>(kOnePixelGif), sizeof kOnePixelGif));
            return;
        }
        sf::Image image;
        image.create(w, h, sf::Color(200, 100, 50));
        // ASSERT_TRUE needs a function returning void and leaves only this helper; the calling
        // test carries on after a failed save.
        ASSERT_TRUE(image.saveToFile(native)) << native;
    }
    static void Text(const std::string& gamePath, const std::string& text) {
        const std::string native = platform::NativePath(gamePath);
        fs::create_directories(fs::path(native).parent_path());
        testsupport::WriteFile(native, text);
    }
    std::string Asset(const std::string& rest) const { return m_Game->m_AssetFolder + rest; }
    SongData Song(const std::string& key, const std::string& name, const std::string& pack = "") {
        SongData song;
        song.m_Key = key;
        song.m_Name = name;
        song.m_DlcFolder = pack;
        return song;
    }
    // Acts on the pending request: 151 ms after it.
    void Act() {
        // Sets the clock from the request's own stamp instead of adding to m_Now. 151 is the
        // smallest whole number of milliseconds past the 150 ms wait.
        m_Now = m_Images->RequestTimeMs() + 151;
        m_Images->Update();
    }

    // Declared first and so destroyed last: the folder outlives the game and the images that use
    // paths inside it.
    testsupport::TempDir m_Dir;
    std::unique_ptr<Game> m_Game;
    std::unique_ptr<BackgroundImages> m_Images;
    int32_t m_Now = 0;
};

TEST_F(BackgroundImagesTest, OnlyARequestLeftAloneForMoreThan150MsIsActedOn) {
    Picture(Asset("UI_Backgrounds/a.png"));
    SongData first = Song("First", "First");
    SongData second = Song("Second", "Second");
    // The initial pending request (no playable) waits for 150 ms of game clock too.
    m_Now = 150;
    // Exactly 150 ms after time 0 is not yet more than 150, so the request stays pending.
    m_Images->Update();
    EXPECT_TRUE(m_Images->RequestPending());
    m_Now = 0;
    m_Images->Request(&first);
    m_Now = 100;
    // Replaces the first request and restarts the wait from 100.
    m_Images->Request(&second);
    // 200 is past the first request's limit but only 100 ms after the second. 250 is exactly 150
    // ms after it, still too early; 251 is the first time that counts.
    for (int32_t t : {120, 200, 250}) {
        m_Now = t;
        m_Images->Update();
        EXPECT_TRUE(m_Images->RequestPending()) << t;
    }
    m_Now = 251;
    m_Images->Update();
    EXPECT_FALSE(m_Images->RequestPending());
    EXPECT_EQ(m_Images->RequestedPlayable(), &second);
    m_Images->TakeReadyPairs(m_Now);
    EXPECT_EQ(m_Images->ShownPairs().size(), 1u) << "one worker, one pair";
}

// Goes down the search order with one request per step, adding files between requests. Each
// request looks at the disk again, so a file added after the last one is found.
TEST_F(BackgroundImagesTest, FileSearchPrefersJpegThenFallsBackToTheExpansionThenTheGenericFolder) {
    Picture(Asset("UI_Backgrounds/one.png"));
    Picture(Asset("UI_Backgrounds/two.jpg"));
    Text(Asset("UI_Backgrounds/three.txt"), "not a picture");
    fs::create_directories(platform::NativePath(Asset("UI_Backgrounds/folder")));

    SongData both = Song("Both", "Both");
    Picture(both.FilePath("background.png"));
    Picture(both.FilePath("background.jpg"));
    Picture(both.FilePath("preview.png"));
    m_Images->Request(&both);
    Act();
    EXPECT_EQ(m_Images->BackgroundPath(), both.FilePath("background.jpg"));
    EXPECT_EQ(m_Images->PreviewPath(), both.FilePath("preview.png"));

    SongData gif = Song("Gif", "Gif", "PackOne");
    Picture(gif.FilePath("preview.gif"));
    m_Images->Request(&gif);
    Act();
    EXPECT_EQ(m_Images->PreviewPath(), gif.FilePath("preview.gif"));
    // No expansion default yet: a generic picture (regular files only, three).
    const std::string generic = m_Images->BackgroundPath();
    EXPECT_NE(generic.find("UI_Backgrounds"), std::string::npos) << generic;
    // In name order, the order the pick's index refers to. The text file counts because it is a
    // regular file; the subfolder does not.
    const std::string names[3] = {"one.png", "three.txt", "two.jpg"};
    int sum = 0;
    for (char c : std::string("Gif")) sum += static_cast<int8_t>(c);
    // "Gif" sums to 71 + 105 + 102 = 278, whose first draw is 946; 946 % 3 = 1 picks three.txt.
    EXPECT_NE(generic.find(names[FirstDrawOf(static_cast<uint32_t>(sum)) % 3]), std::string::npos) << generic;
    Picture(Asset("DLC/PackOne/background-default.jpg"));
    Picture(Asset("DLC/PackOne/preview-default.jpg"));
    // The same song again: the expansion's default background now replaces the generic picture.
    m_Images->Request(&gif);
    Act();
    EXPECT_EQ(m_Images->BackgroundPath(), Asset("DLC\\PackOne\\background-default.jpg"));
    EXPECT_EQ(m_Images->PreviewPath(), gif.FilePath("preview.gif")) << "the song's own preview wins";

    // A course: no preview, the same generic picture every time.
    Course course;
    course.m_Name = "Grand Tour";
    m_Images->Request(&course);
    Act();
    const std::string courseBackground = m_Images->BackgroundPath();
    EXPECT_TRUE(m_Images->PreviewPath().empty());
    EXPECT_NE(courseBackground.find("UI_Backgrounds"), std::string::npos);
    m_Images->Request(&course);
    Act();
    EXPECT_EQ(m_Images->BackgroundPath(), courseBackground);

    // No playable: seed 0.
    m_Images->Request(nullptr);
    Act();
    // 38 % 3 = 2, so two.jpg.
    EXPECT_NE(m_Images->BackgroundPath().find(names[FirstDrawOf(0) % 3]), std::string::npos);
}

TEST_F(BackgroundImagesTest, TheGenericPickCountsHighBytesNegativeAndLeavesTheMainSequenceAlone) {
    Course course;
    course.m_Name = "\xC3\xA9t\xC3\xA9";  // "été"
    int sum = 0;
    // The cast to int8_t gives the same sum whether plain char is signed or not. Here it is 2 *
    // (-61 - 87) + 116 = -180, which wraps to a large unsigned seed with first draw 32218; of 7
    // files that picks index 4.
    for (char c : course.m_Name) sum += static_cast<int8_t>(c);
    ASSERT_LT(sum, 0);
    for (int count : {1, 3, 7, 40}) {
        EXPECT_EQ(BackgroundImages::GenericIndex(&course, count), FirstDrawOf(static_cast<uint32_t>(sum)) % count);
        EXPECT_EQ(BackgroundImages::GenericIndex(nullptr, count), FirstDrawOf(0) % count);
    }
    // With no files there is nothing to take the modulo by, so the answer is -1.
    EXPECT_EQ(BackgroundImages::GenericIndex(&course, 0), -1);
    platform::Srand(77);
    const int a = platform::Rand();
    platform::Srand(77);
    // Must neither reseed nor draw from the shared generator: the next Rand still has to be the
    // first value after Srand(77).
    BackgroundImages::GenericIndex(&course, 5);
    EXPECT_EQ(platform::Rand(), a);
}

TEST_F(BackgroundImagesTest, TheInitialStatePicksAGenericPictureAtTheFirstUpdateAfter150Ms) {
    Picture(Asset("UI_Backgrounds/a.png"));
    Picture(Asset("UI_Backgrounds/b.png"));
    m_Now = 151;
    m_Images->Update();
    EXPECT_FALSE(m_Images->RequestPending());
    // 38 % 2 = 0, so a.png is expected.
    EXPECT_NE(m_Images->BackgroundPath().find(FirstDrawOf(0) % 2 == 0 ? "a.png" : "b.png"), std::string::npos);
}

TEST_F(BackgroundImagesTest, TheOldPairFadesOutAfterTheNewRequestAndTheNewOneFadesIn) {
    Picture(Asset("UI_Backgrounds/a.png"));
    m_Now = 151;
    m_Images->Update();
    // The time passed here starts the fade-in, which lasts 200 ms: half visible at 1100, full at
    // 1200.
    m_Images->TakeReadyPairs(1000);
    ASSERT_EQ(m_Images->ShownPairs().size(), 1u);
    EXPECT_FLOAT_EQ(BackgroundImages::FadeAlpha(m_Images->ShownPairs()[0], 1100), 0.5f);
    EXPECT_FLOAT_EQ(BackgroundImages::FadeAlpha(m_Images->ShownPairs()[0], 1200), 1.0f);

    m_Now = 2000;
    m_Images->Request(nullptr);
    m_Now = 2151;  // acted on here
    m_Images->Update();
    // A copy, because the list changes below while the alpha checks still need this state.
    const BackgroundImages::LoadedImage old = m_Images->ShownPairs()[0];
    ASSERT_TRUE(old.fadingOut);
    // The fade-out counts from the Update that acted on the request, not from the request at 2000.
    EXPECT_EQ(old.fadeOutStart, 2151);
    const struct {
        int32_t after;
        float alpha;
    } fades[] = {{0, 1.0f}, {200, 1.0f}, {300, 0.5f}, {400, 0.0f}, {500, 0.0f}};
    // Full for the first 200 ms, then down to zero over the next 200: at 300 ms, 1 - 100 / 200 =
    // 0.5.
    for (const auto& f : fades) EXPECT_FLOAT_EQ(BackgroundImages::FadeAlpha(old, 2151 + f.after), f.alpha) << f.after;
    m_Images->TakeReadyPairs(2160);
    ASSERT_EQ(m_Images->ShownPairs().size(), 2u);
    m_Now = 2151 + 400;
    m_Images->Update();
    EXPECT_EQ(m_Images->ShownPairs().size(), 2u) << "still there at 400 ms";
    m_Now = 2151 + 401;
    // A faded pair is dropped only once more than 400 ms have passed, one step after its alpha
    // reaches zero.
    m_Images->Update();
    ASSERT_EQ(m_Images->ShownPairs().size(), 1u);
    EXPECT_FALSE(m_Images->ShownPairs()[0].fadingOut);
    m_Images->Clear();
    EXPECT_TRUE(m_Images->ShownPairs().empty());
}

TEST_F(BackgroundImagesTest, WorkersAreJoinedAtTheFirstUpdateAfterTheirFlag) {
    Picture(Asset("UI_Backgrounds/a.png"));
    std::mutex mutex;
    std::condition_variable wake;
    bool go = false;
    // Holds the loader back until go is set. body is captured by value because the parameter is
    // gone once this lambda returns; the mutex, flag and condition are captured by reference, so
    // the worker has to finish before the test ends.
    m_Images->m_StartThread = [&](std::function<void()> body) {
        return std::thread([&, body] {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [&] { return go; });
            lock.unlock();
            body();
        });
    };
    m_Now = 151;
    m_Images->Update();
    for (int i = 0; i < 3; ++i) {
        m_Images->Update();
        // Update must not wait for an unfinished worker: a blocking join here would hang the test,
        // as go is set only later.
        EXPECT_EQ(m_Images->WorkerCount(), 1u);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        go = true;
    }
    wake.notify_all();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls, since the worker finishes at an unknown moment and it is Update that joins it; the
    // deadline bounds the loop.
    while (m_Images->WorkerCount() != 0 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        m_Images->Update();
    }
    EXPECT_EQ(m_Images->WorkerCount(), 0u);
    m_Images->TakeReadyPairs(m_Now);
    EXPECT_EQ(m_Images->ShownPairs().size(), 1u);
}

TEST_F(BackgroundImagesTest, AWorkerThatCannotStartIsLoggedAndTheOldPairFades) {
    Picture(Asset("UI_Backgrounds/a.png"));
    m_Now = 151;
    m_Images->Update();
    m_Images->TakeReadyPairs(m_Now);
    // Throws what std::thread's constructor throws when the system has no thread to give.
    m_Images->m_StartThread = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    testsupport::LogCapture log;
    m_Images->Request(nullptr);
    Act();
    EXPECT_EQ(testsupport::CountOf(log.Text(), "BackgroundImages: could not start a picture loader"), 1);
    EXPECT_EQ(m_Images->WorkerCount(), 0u);
    // No loader ran, so no new pair arrives, yet the old one is already marked to fade: a failed
    // start does not keep it on screen.
    ASSERT_EQ(m_Images->ShownPairs().size(), 1u);
    EXPECT_TRUE(m_Images->ShownPairs()[0].fadingOut);
}

TEST_F(BackgroundImagesTest, BadPicturesAndAMissingGenericFolder) {
    // No UI_Backgrounds: one line, no generic picture, nothing pushed.
    {
        testsupport::LogCapture log;
        m_Now = 151;
        m_Images->Update();
        EXPECT_TRUE(m_Images->BackgroundPath().empty());
        EXPECT_EQ(testsupport::CountOf(log.Text(), "BackgroundImages: no generic background"), 1);
        m_Images->TakeReadyPairs(m_Now);
        EXPECT_TRUE(m_Images->ShownPairs().empty());
    }
    // An empty one: the same.
    fs::create_directories(platform::NativePath(Asset("UI_Backgrounds")));
    {
        testsupport::LogCapture log;
        m_Images->Request(nullptr);
        Act();
        EXPECT_EQ(testsupport::CountOf(log.Text(), "BackgroundImages: no generic background"), 1);
    }
    // A file that is not a picture is picked like any other and loads nothing.
    Text(Asset("UI_Backgrounds/readme.txt"), "hello");
    m_Images->Request(nullptr);
    Act();
    EXPECT_NE(m_Images->BackgroundPath().find("readme.txt"), std::string::npos);
    m_Images->TakeReadyPairs(m_Now);
    // With neither picture loaded, no pair is pushed at all.
    EXPECT_TRUE(m_Images->ShownPairs().empty());
    // A background that does not decode beside a good preview: the pair comes
    // with its background at size 0.
    SongData song = Song("Broken", "Broken");
    Text(song.FilePath("background.png"), "not a png");
    Picture(song.FilePath("preview.png"));
    m_Images->Request(&song);
    Act();
    m_Images->TakeReadyPairs(m_Now);
    ASSERT_EQ(m_Images->ShownPairs().size(), 1u);
    // The background object exists even when decoding failed, so width 0, not a null pointer,
    // marks it as missing.
    EXPECT_EQ(m_Images->ShownPairs()[0].background->m_Width, 0);
    EXPECT_GT(m_Images->ShownPairs()[0].preview->m_Width, 0);
    EXPECT_EQ(m_Images->ShownPairs()[0].preview->m_DefaultScreenMode, 2);
}

}  // namespace
