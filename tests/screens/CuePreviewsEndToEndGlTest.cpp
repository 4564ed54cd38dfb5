// The audible cues options heard on the null device of the real game: a player
// reaches AUDIO CUES... by keys, and what the previews play is read from the
// device's own output (korvane_smoke KORVANE_SMOKE_RACE=tap logs each sound it
// plays with its left and right energy). A second run hears the title music on
// the title, the arcade list and the list again after the accessibility options.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "support/XOnlooker.h"

namespace fs = std::filesystem;
using testsupport::WaitForLog;

namespace {

fs::path CueRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

// One logged sound of the tap.
struct TapSound {
    std::string screen;
    int ms = 0;
    double left = 0.0;
    double right = 0.0;
    int peak = 0;
};

std::vector<TapSound> TapSounds(const std::string& log, const std::string& kind) {
    std::vector<TapSound> sounds;
    static const std::regex line(R"(smoke tap: (\w+) on (\w[\w ]*) ms (\d+) left ([-0-9.e+]+) right ([-0-9.e+]+) peak (\d+))");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (m[1] != kind) continue;
        sounds.push_back({m[2], std::stoi(m[3]), std::stod(m[4]), std::stod(m[5]), std::stoi(m[6])});
    }
    return sounds;
}

size_t CueCount(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class CuePreviewsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
        ASSERT_TRUE(fs::is_directory(CueRunFolder() / "Sounds")) << "the run folder is not laid out";
    }
    // The run folder's content seen through links, with its own log and
    // settings. The songs keep no preview (the arcade list would play it over
    // everything), nor the zipped pack; without `music` the title track goes too,
    // so the menus' own sounds and the cue previews are all the device plays.
    void LayOut(bool music) {
        const auto kept = [music](const fs::path& file) {
            const std::string name = file.filename().string();
            return name != "preview.wav" && file.extension() != ".zip" && (music || name != "TitleTrack.wav");
        };
        for (const fs::directory_entry& entry : fs::directory_iterator(CueRunFolder())) {
            const std::string name = entry.path().filename().string();
            if (name == "logs" || name == "saves" || name == "settings.json") continue;
            if (name != "Sounds" && name != "Songs" && name != "DLC") {
                fs::create_symlink(entry.path(), m_Dir.Path() / name);
                continue;
            }
            fs::create_directories(m_Dir.Path() / name);
            for (const fs::directory_entry& file : fs::recursive_directory_iterator(entry.path())) {
                const fs::path to = m_Dir.Path() / name / fs::relative(file.path(), entry.path());
                if (file.is_directory()) fs::create_directories(to);
                else if (kept(file.path())) fs::create_symlink(file.path(), to);
            }
        }
        // Speech would reach the same device.
        std::ofstream(m_Dir.Path() / "settings.json") << "{\"narration\": false}";
    }
    // The game with the tap's log, until the options screen comes (SIGTERM then).
    std::thread Run(const std::string& display, int giveUpMs, testsupport::RunResult& result) {
        return std::thread([this, display, giveUpMs, &result] {
            result = testsupport::RunProgramUntil({testsupport::SmokeBinary()}, m_Dir.Str(), "logs/log.txt",
                                                  "SetCurrentScreen: SettingsScreen", SIGTERM, giveUpMs,
                                                  {"DISPLAY=" + display, "KORVANE_AUDIO=null", "KORVANE_SMOKE_RACE=tap"});
        });
    }
    std::string Log() const { return testsupport::ReadFile(m_Dir.Path() / "logs" / "log.txt"); }
    bool WaitForNth(const std::string& part, size_t n, int ms) {
        return testsupport::WaitForNthInLog(m_Dir.Path(), part, n, ms);
    }
    // Waits until the device has played 400 ms of silence since the log's last
    // sound line, or since `from` in the log (the later of the two); where in
    // the log that quiet line stands, or npos.
    size_t QuietAfterLastSound(size_t from, int ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            const std::string log = Log();
            const size_t sound = log.rfind("smoke tap: sound on ");
            const size_t since = sound == std::string::npos ? from : std::max(from, sound);
            if (const size_t quiet = log.find("smoke tap: quiet on ", since); quiet != std::string::npos) return quiet;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < deadline);
        return std::string::npos;
    }
    // Taps one key and waits until the device has played what it started and
    // has gone quiet; the energies of everything it played since the key.
    bool Hear(const std::string& display, const std::string& key, TapSound& heard) {
        const size_t before = TapSounds(Log(), "sound").size();
        if (!testsupport::XdoTap(display, key)) return false;
        if (!WaitForNth("smoke tap: sound on ", before + 1, 8000)) return false;
        // A second sound of the key (started late) would come before the quiet.
        if (QuietAfterLastSound(0, 8000) == std::string::npos) return false;
        const std::vector<TapSound> sounds = TapSounds(Log(), "sound");
        heard = TapSound{};
        for (size_t i = before; i < sounds.size(); ++i) {
            heard.screen = sounds[i].screen;
            heard.ms += sounds[i].ms;
            heard.left += sounds[i].left;
            heard.right += sounds[i].right;
            heard.peak = std::max(heard.peak, sounds[i].peak);
        }
        return true;
    }
    // Start-up, title, ARCADE MODE, the pop-up's ACCESSIBILITY... and its
    // AUDIO CUES....
    bool ReachAudioCues(const std::string& display) {
        auto keys = [&](const std::string& k) { return testsupport::XdoTap(display, k); };
        // Keys for the pop-up wait until it is open, which its sound says.
        TapSound opened;
        return WaitForLog(m_Dir.Path(), "loading thread done", 40000) &&
               WaitForLog(m_Dir.Path(), "GAINED FOCUS", 20000) && keys("space") &&
               WaitForLog(m_Dir.Path(), "SetCurrentScreen: TitleScreen", 15000) && keys("Down Return") &&
               WaitForLog(m_Dir.Path(), "SetCurrentScreen: SongSelectionScreen", 15000) &&
               Hear(display, "1", opened) && keys("Down Down Down Down Down Down Return") &&
               WaitForLog(m_Dir.Path(), "SetCurrentScreen: AccessibilityScreen", 10000) &&
               keys("Down Down Down Down Return") &&
               WaitForLog(m_Dir.Path(), "SetCurrentScreen: AudioCuesScreen", 10000);
    }

    testsupport::TempDir m_Dir;
};

double RightShare(const TapSound& sound, const TapSound& blip) {
    const double left = std::max(0.0, sound.left - blip.left), right = std::max(0.0, sound.right - blip.right);
    return left + right > 0.0 ? right / (left + right) : -1.0;
}

}  // namespace

TEST_F(CuePreviewsEndToEnd, MovingOntoACueAndItsPanningPlaysItFromLeftToRight) {
    LayOut(false);
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    const std::string display = server.Display();
    testsupport::RunResult result;
    std::thread runner = Run(display, 240000, result);
    bool steps = ReachAudioCues(display);
    // Let the sounds of the keys that opened the screen end: silence played
    // after the screen came, twice, since the first may cover samples mixed
    // before the last key's sound reached the device.
    if (steps) {
        const size_t first = QuietAfterLastSound(Log().find("SetCurrentScreen: AudioCuesScreen"), 8000);
        steps = first != std::string::npos && QuietAfterLastSound(first + 1, 8000) != std::string::npos;
    }
    // The first five rows are no cue: a move plays the cursor sound alone.
    TapSound move, sound, panning;
    for (int row = 1; steps && row <= 5; ++row) steps = Hear(display, "Down", move);
    // COLUMN 0 SOUND, then its PANNING: the kick at the far left, both times.
    steps = steps && Hear(display, "Down", sound) && Hear(display, "Down", panning);
    // Ten steps right on the panning, to the far right.
    std::vector<TapSound> pans;
    for (int step = 0; steps && step < 10; ++step) {
        TapSound heard;
        steps = Hear(display, "Right", heard);
        pans.push_back(heard);
    }
    // Back up to AUDIO CUES VOLUME; Right wraps 100 to 1 and previews nothing.
    TapSound volumeAdjust, quietSound;
    for (int row = 6; steps && row >= 0; --row) steps = Hear(display, "Up", move);
    steps = steps && Hear(display, "Right", volumeAdjust);
    // Down to COLUMN 0 SOUND again: the kick at 1% is below the cursor sound.
    for (int row = 1; steps && row <= 6; ++row) steps = Hear(display, "Down", quietSound);
    // The volume back to 100 (wrapping), then COLUMN 0 SOUND's next sound at the right.
    TapSound soundAgain, changedSound;
    for (int row = 5; steps && row >= 0; --row) steps = Hear(display, "Up", move);
    steps = steps && Hear(display, "Left", volumeAdjust);
    for (int row = 1; steps && row <= 5; ++row) steps = Hear(display, "Down", move);
    steps = steps && Hear(display, "Down", soundAgain) && Hear(display, "Right", changedSound);
    steps = steps && testsupport::XdoTap(display, "Escape") &&
            WaitForNth("SetCurrentScreen: AccessibilityScreen", 2, 10000) && testsupport::XdoTap(display, "Escape");
    runner.join();
    const std::string log = Log();
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    ASSERT_TRUE(steps) << log;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // Nothing of the title music: only the menus and the previews.
    EXPECT_NE(log.find("the title music could not be loaded"), std::string::npos) << log;
    for (const TapSound& heard : TapSounds(log, "sounding")) EXPECT_NE(heard.screen, "AudioCuesScreen") << log;

    for (const TapSound* heard : {&move, &sound, &panning, &volumeAdjust, &quietSound, &soundAgain, &changedSound})
        EXPECT_EQ(heard->screen, "AudioCuesScreen");
    // The cursor sound is centred; with the kick it is more than twice as
    // loud, and all the kick is on the left.
    ASSERT_GT(move.left, 0.0);
    EXPECT_NEAR(move.right / move.left, 1.0, 0.05) << move.left << " " << move.right;
    EXPECT_GT(sound.left + sound.right, 2.0 * (move.left + move.right)) << sound.left << " " << move.left;
    EXPECT_LT(RightShare(sound, move), 0.02) << sound.left << " " << sound.right;
    EXPECT_LT(RightShare(panning, move), 0.02) << panning.left << " " << panning.right;
    EXPECT_NEAR(panning.left, sound.left, 0.1 * sound.left);
    // Each step right moves the kick to the right: 0.1 of the way each, at
    // the middle half and half, at the end all right. The adjusting sound
    // (heard alone on the volume row) is taken out.
    ASSERT_EQ(pans.size(), 10u);
    double previous = RightShare(panning, move);
    for (size_t step = 0; step < pans.size(); ++step) {
        SCOPED_TRACE(step);
        const double share = RightShare(pans[step], volumeAdjust);
        EXPECT_GT(share, previous) << pans[step].left << " " << pans[step].right;
        previous = share;
    }
    EXPECT_NEAR(RightShare(pans[4], volumeAdjust), 0.5, 0.05);
    EXPECT_GT(RightShare(pans[9], volumeAdjust), 0.98);
    // The volume row previews nothing, and at 1 the kick is gone into the cursor sound.
    EXPECT_LT(volumeAdjust.left + volumeAdjust.right, 0.5 * (sound.left + sound.right));
    EXPECT_NEAR(quietSound.left + quietSound.right, move.left + move.right, 0.1 * (move.left + move.right));
    // Back at 100 the kick is heard again, now all right; COLUMN 0 SOUND's next
    // sound (a quieter one) too.
    EXPECT_NEAR(soundAgain.right, sound.left, 0.1 * sound.left);
    EXPECT_GT(RightShare(soundAgain, move), 0.98) << soundAgain.left << " " << soundAgain.right;
    EXPECT_GT(changedSound.left + changedSound.right, 1.2 * (volumeAdjust.left + volumeAdjust.right));
    EXPECT_GT(RightShare(changedSound, volumeAdjust), 0.98) << changedSound.left << " " << changedSound.right;
}

TEST_F(CuePreviewsEndToEnd, TheTitleMusicPlaysOnTheListAfterTheAccessibilityOptions) {
    LayOut(true);
    testsupport::NestedXServer server(1280, 720);
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    const std::string display = server.Display();
    testsupport::RunResult result;
    std::thread runner = Run(display, 150000, result);
    auto keys = [&](const std::string& k) { return testsupport::XdoTap(display, k); };
    // Music heard on a screen: a second of it logged with the screen current.
    auto music = [&](const std::string& screen, size_t n) {
        return WaitForNth("smoke tap: sounding on " + screen + " ", n, 10000);
    };
    bool steps = WaitForLog(m_Dir.Path(), "loading thread done", 40000) &&
                 WaitForLog(m_Dir.Path(), "GAINED FOCUS", 20000) && keys("space") &&
                 WaitForLog(m_Dir.Path(), "SetCurrentScreen: TitleScreen", 15000) && music("TitleScreen", 2) &&
                 keys("Down Return") && WaitForLog(m_Dir.Path(), "SetCurrentScreen: SongSelectionScreen", 15000) &&
                 music("SongSelectionScreen", 2) && keys("1") && WaitForNth("game settings menu open", 1, 10000) &&
                 keys("Down Down Down Down Down Down Return") &&
                 WaitForLog(m_Dir.Path(), "SetCurrentScreen: AccessibilityScreen", 10000) &&
                 music("AccessibilityScreen", 2);
    // Back on the list: seconds of music logged after the return.
    size_t before = 0;
    if (steps) {
        steps = keys("Escape") && WaitForNth("SetCurrentScreen: SongSelectionScreen", 2, 10000);
        const std::string log = Log();
        before = CueCount(log.substr(0, log.rfind("SetCurrentScreen: SongSelectionScreen")),
                          "smoke tap: sounding on SongSelectionScreen ");
        steps = steps && music("SongSelectionScreen", before + 3);
    }
    steps = steps && keys("1") && WaitForNth("game settings menu open", 2, 10000) &&
            keys("Down Down Down Down Down Down Return") && WaitForNth("SetCurrentScreen: AccessibilityScreen", 2, 10000) && keys("Down Down Down Down Return") &&
            WaitForLog(m_Dir.Path(), "SetCurrentScreen: AudioCuesScreen", 10000) && keys("Escape") &&
            WaitForNth("SetCurrentScreen: AccessibilityScreen", 3, 10000) && keys("Escape");
    runner.join();
    const std::string log = Log();
    if (log.find("ERROR: no OpenGL 3.3 core context") != std::string::npos) GTEST_SKIP() << "no OpenGL 3.3 window";
    EXPECT_TRUE(steps) << log;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // Every second of music after the return to the list is loud, in both channels.
    const std::string after = log.substr(log.rfind("SetCurrentScreen: SongSelectionScreen"));
    int seconds = 0;
    for (const TapSound& heard : TapSounds(after, "sounding")) {
        if (heard.screen != "SongSelectionScreen") continue;
        ++seconds;
        EXPECT_GT(heard.peak, 2000);
        EXPECT_GT(heard.left, 0.0);
        EXPECT_GT(heard.right, 0.0);
    }
    EXPECT_GE(seconds, 3) << after;
}
