// Song loading through the real loading thread over the laid-out content: a
// user track's own set pieces come with it and go with the next song, the
// world lets go of them first, and a new user track gets its random world.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "library/SongData.h"
#include "library/SongLibrary.h"
#include "library/UserTracks.h"
#include "render/RenderEvent.h"
#include "song/Song.h"
#include "support/TestSupport.h"
#include "ui/SongLoadingScreen.h"
#include "world/WorldObject.h"
#include "world/WorldTestSupport.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Where the child run of this test binary writes its random world.
constexpr const char* kChildOutput = "KORVANE_WORLD_CHILD_OUTPUT";
const char* const kFixtureKey = ".\\Tracks\\Fixture";

fs::path RunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

class WorldLoadEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(RunFolder() / "Songs" / "Velkaron")) << "the run folder is not laid out";
        WorldFixture::Clear();
        testsupport::LinkRunContent(m_Folder.Path());
        // The test's own set pieces stand in for the game's file.
        const fs::path objects = m_Folder.Path() / "Objects";
        const fs::path shared = fs::read_symlink(objects);
        fs::remove(objects);
        fs::create_directory(objects);
        for (const fs::directory_entry& entry : fs::directory_iterator(shared))
            if (entry.path().filename() != "SetPieces.json")
                fs::create_symlink(entry.path(), objects / entry.path().filename());
        // The tracks folder is this run's own: new tracks are written into it.
        fs::remove(m_Folder.Path() / "Tracks");
        testsupport::WriteFile(m_Folder.Path() / "Tracks" / "Fixture" / "track.json", R"({"name": "Fixture"})");
        testsupport::WriteFile(
            m_Folder.Path() / "Tracks" / "Fixture" / "SetPieces.json",
            R"({"SetPieces": [{"Name": "Arch"}, {"Name": "Fixture Sky", "IsSkybox": true},)"
            R"( {"Name": "Fixture Dusk", "IsSkybox": true}, {"Name": "Fixture Storm", "IsSkybox": true}],)"
            R"( "Environments": [{"Name": "Fixture Dunes"}, {"Name": "Fixture Mesa"}, {"Name": "Fixture Reef"}]})");
        m_Game = std::make_unique<Game>();
        g_Game = m_Game.get();
        m_Game->m_AssetFolder = ".\\";
        m_Game->m_WorldEditor = std::make_unique<WorldEditor>();
        m_SongsBefore = g_SongList.size();
        m_Fixture = LoadUserTrack(kFixtureKey, json::object());
        ASSERT_TRUE(m_Fixture);
        m_Base.m_Key = "Velkaron";
        m_Base.m_Name = "Velkaron";
    }
    void TearDown() override {
        StopRender();
        delete g_SongToDelete;
        g_SongToDelete = nullptr;
        t_CurrentSong = nullptr;
        m_Game.reset();
        g_Game = nullptr;
        while (g_SongList.size() > m_SongsBefore) g_SongList.pop_back();
        WorldFixture::Clear();
    }

    // Runs the song-loading thread for an entry to its end; the song is deleted
    // by the next load, as the game does.
    void Load(SongData* entry) {
        auto screen = std::make_unique<SongLoadingScreen>(entry, nullptr, 0, 0);
        std::thread loading(&SongLoadingScreen::LoadingThread, screen.get());
        loading.join();
        ASSERT_TRUE(screen->IsDoneLoading());
        g_SongToDelete = g_LoadedSong.exchange(nullptr);
        t_CurrentSong = nullptr;
    }

    // Stands in for the render thread: answers its events (applying the
    // environment replaces the skybox object) and draws the objects and the
    // skybox by their types every frame.
    void StartRender() {
        m_Game->m_RendererRunning = true;
        m_Render = std::thread([this] {
            WorldEditor& world = *m_Game->m_WorldEditor;
            while (!m_Stop) {
                RenderEvent event;
                if (m_Game->TakeRendererEvent(event)) {
                    if (event.m_Type == RenderEvent_ApplyEnvironment) world.RefreshSkyboxObject();
                    m_Game->AcknowledgeRendererEvent(event);
                }
                size_t drawn = 0;
                {
                    std::lock_guard<std::recursive_mutex> lock(m_Game->m_WorldObjectsMutex);
                    for (auto* list : {&m_Game->m_WorldObjects, &m_Game->m_AutopopulatedObjects})
                        for (const auto& object : *list) drawn += object->m_Type->Name.size();
                }
                if (world.m_SkyboxObject) drawn += world.m_SkyboxObject->m_Type->Name.size();
                m_Drawn += drawn;
                ++m_Frames;
                std::this_thread::yield();
            }
        });
    }
    void StopRender() {
        if (!m_Render.joinable()) return;
        m_Stop = true;
        m_Render.join();
        m_Game->m_RendererRunning = false;
    }

    static std::vector<std::string> TypeNames() {
        std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
        std::vector<std::string> names;
        for (const auto& type : g_SetPieceTypes) names.push_back(type->Name + "@" + type->m_SourceId);
        return names;
    }

    testsupport::ScopedWorkingFolder m_Folder;
    std::unique_ptr<Game> m_Game;
    SongData* m_Fixture = nullptr;
    SongData m_Base;
    size_t m_SongsBefore = 0;
    std::thread m_Render;
    std::atomic<bool> m_Stop{false};
    std::atomic<size_t> m_Drawn{0};
    std::atomic<int> m_Frames{0};
};

}  // namespace

TEST_F(WorldLoadEndToEnd, ATracksOwnSetPiecesComeWithItAndGoWithTheNextSong) {
    // The game's own, loaded before any track.
    WorldFixture::AddType("Arch", "");
    WorldFixture::AddType("Tower", "");
    Load(m_Fixture);
    WorldObjectType* arch = FindWorldObjectType("Arch", kFixtureKey);
    ASSERT_TRUE(arch) << "found by its name and the track's folder id";
    EXPECT_NE(FindWorldObjectType("Arch", ""), arch) << "the game's own is another type";
    const std::string track = std::string("@") + kFixtureKey;
    EXPECT_EQ(TypeNames(), (std::vector<std::string>{"Arch@", "Tower@", "Arch" + track, "Fixture Sky" + track,
                                                     "Fixture Dusk" + track, "Fixture Storm" + track}));
    // Loading the same track again reads its file anew: one copy of each.
    Load(m_Fixture);
    Load(m_Fixture);
    EXPECT_EQ(TypeNames(), (std::vector<std::string>{"Arch@", "Tower@", "Arch" + track, "Fixture Sky" + track,
                                                     "Fixture Dusk" + track, "Fixture Storm" + track}));
    arch = FindWorldObjectType("Arch", kFixtureKey);
    ASSERT_TRUE(arch);

    // The previous world still stands, with the track's skybox chosen, while
    // the render thread draws and the base song loads.
    WorldEditor& world = *m_Game->m_WorldEditor;
    CreateWorldObject(arch, Transform{}, true);
    world.m_SkyboxType = FindWorldObjectType("Fixture Sky", kFixtureKey);
    world.RefreshSkyboxObject();
    ASSERT_TRUE(world.m_SkyboxObject);
    StartRender();
    ASSERT_TRUE(testsupport::WaitFor([&] { return m_Frames.load() > 3; }));
    Load(&m_Base);
    const int framesAfterLoad = m_Frames.load();
    ASSERT_TRUE(testsupport::WaitFor([&] { return m_Frames.load() > framesAfterLoad + 3; }));
    StopRender();

    EXPECT_FALSE(FindWorldObjectType("Arch", kFixtureKey));
    EXPECT_EQ(TypeNames(), (std::vector<std::string>{"Arch@", "Tower@"})) << "the kept types keep their order";
    EXPECT_EQ(g_Environments.count("Fixture Dunes"), 1u) << "the track's environment stays";
    EXPECT_TRUE(m_Game->m_WorldObjects.empty());
    EXPECT_EQ(world.m_SkyboxType.load(), nullptr);
    EXPECT_FALSE(world.m_SkyboxObject);
}

// The child run of the next test: the same content, then the random world of
// a name written to a file.
TEST_F(WorldLoadEndToEnd, ChildRunWritesTheRandomWorldOfAName) {
    const char* output = std::getenv(kChildOutput);
    if (!output) GTEST_SKIP() << "run by WorldLoadEndToEnd.ANewUserTrackGetsTheRandomWorldOfItsName";
    Load(m_Fixture);
    testsupport::WriteFile(output, WorldEditor::RandomWorldJson("Second Track").dump());
}

TEST_F(WorldLoadEndToEnd, ANewUserTrackGetsTheRandomWorldOfItsName) {
    Load(m_Fixture);
    // The fixture brings three candidate environments and three skyboxes.
    const json expected = WorldEditor::RandomWorldJson("Second Track");
    ASSERT_TRUE(expected.contains("EnvironmentName") && expected.contains("skybox")) << expected.dump();
    ASSERT_TRUE(CreateNewTrack("Second Track"));
    const json written = json::parse(testsupport::ReadFile(m_Folder.Path() / "Tracks" / "Second Track" / "track.json"));
    EXPECT_EQ(written["world"], expected);

    // A second process with the same content chooses the same.
    testsupport::TempDir out;
    const fs::path file = out.Path() / "world.json";
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const auto result = testsupport::RunProgram(
        {self, "--gtest_filter=WorldLoadEndToEnd.ChildRunWritesTheRandomWorldOfAName"}, m_Folder.Path().string(), false,
        {std::string(kChildOutput) + "=" + file.string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(json::parse(testsupport::ReadFile(file)), expected) << result.output;
}
