// Worlds chosen at random, reproducibly, from a key over the loaded
// environments and skyboxes, and the built-in front-end environment.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "platform/Random.h"
#include "world/WorldTestSupport.h"

using nlohmann::json;

namespace {

// Registers one bare environment per name under the mutex that guards the set-piece globals. A
// repeated name replaces the earlier environment. The order of `names` has no say in a choice:
// Tundra given before Canyon still leaves Canyon as the first candidate.
void AddEnvironments(const std::vector<std::string>& names) {
    std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
    for (const std::string& name : names) {
        auto environment = std::make_shared<WorldEditor::Environment>();
        environment->Name = name;
        g_Environments[name] = environment;
    }
}

void AddSkyboxes(WorldFixture& world, const std::vector<std::string>& names, bool autogen = true) {
    for (const std::string& name : names) {
        WorldObjectType* type = world.AddType(name, "");
        type->IsSkybox = true;
        type->UseInAutogen = autogen;
    }
}

// The draws that follow seeding with the sum of a key's signed bytes.
std::vector<int> Draws(int32_t seed, int count) {
    // A negative seed wraps modulo 2^32, so -148 becomes 4294967148. Each call reseeds the one
    // shared generator, so whatever state a choice left behind must be read before this is called.
    platform::Srand(static_cast<uint32_t>(seed));
    std::vector<int> draws;
    for (int i = 0; i < count; ++i) draws.push_back(platform::Rand());
    return draws;
}

}  // namespace

TEST(RandomWorld, ChoicesFollowTheSeedAndTheCandidateOrder) {
    // Pins the generator to fixed numbers. The later checks compare against Draws itself and would
    // still agree if the whole sequence changed.
    EXPECT_EQ(Draws(0, 2), (std::vector<int>{38, 7719}));
    struct Case {
        const char* what;
        std::vector<std::string> environments;
        std::vector<std::string> skyboxes;
        std::string key;
        json want;
        int drawsUsed;
    };
    // With three candidates the index is the draw modulo 2: 38 gives 0, the first environment by
    // name, Alps, and 7719 gives 1, S2. A lone environment takes no draw, so the skybox gets the
    // 38 and becomes S1.
    const Case cases[] = {
        {"three and three at seed 0: draws 38 then 7719", {"Canyon", "Alps", "Bay"}, {"S1", "S2", "S3"}, "",
         {{"EnvironmentName", "Alps"}, {"skybox", "S2"}}, 2},
        {"two candidates: always the first by name", {"Tundra", "Canyon"}, {}, "Tindral Run",
         {{"EnvironmentName", "Canyon"}}, 1},
        {"two candidates, another key", {"Tundra", "Canyon"}, {}, "a", {{"EnvironmentName", "Canyon"}}, 1},
        {"one environment draws nothing, three skyboxes one draw", {"Only"}, {"S1", "S2", "S3"}, "",
         {{"EnvironmentName", "Only"}, {"skybox", "S1"}}, 1},
        {"no candidate skybox: no skybox key", {"Only"}, {}, "x", {{"EnvironmentName", "Only"}}, 0},
        {"nothing to choose: null", {}, {}, "x", json(), 0},
    };
    for (const Case& c : cases) {
        WorldFixture world;
        AddEnvironments(c.environments);
        AddSkyboxes(world, c.skyboxes);
        EXPECT_EQ(WorldEditor::RandomWorldJson(c.key), c.want) << c.what;
        // The generator stands right after the draws the choice used.
        int32_t seed = 0;
        // The cast fixes the sign where plain char may be unsigned: byte 0xC3 counts as -61, not
        // 195.
        for (char ch : c.key) seed += static_cast<int8_t>(ch);
        // Taken before Draws runs on the next line, because Draws reseeds the same generator.
        const int next = platform::Rand();
        EXPECT_EQ(next, Draws(seed, c.drawsUsed + 1).back()) << c.what;
        // Draws has left the generator in another state, so an equal result shows that the choice
        // reseeds from its key.
        EXPECT_EQ(WorldEditor::RandomWorldJson(c.key), c.want) << c.what << ": the same again";
    }
}

TEST(RandomWorld, CandidatesSkipTheBuiltInsAndSkyboxesOutOfAutogen) {
    WorldFixture world;
    ASSERT_TRUE(WorldEditor::GetSimdeckEnvironment()) << "the world editor makes it";
    EXPECT_EQ(world.m_Game->m_WorldEditor->m_Environment.load(), WorldEditor::GetSimdeckEnvironment());
    EXPECT_FALSE(WorldEditor::GetSimdeckEnvironment()->m_UseInRandomWorlds);
    AddSkyboxes(world, {"Not in autogen"}, false);
    world.AddType("Not a skybox", "");
    EXPECT_TRUE(WorldEditor::RandomWorldJson("anything").is_null()) << "Simdeck is never a candidate";

    // Three candidates; a UTF-8 e with acute accent (0xC3 0xA9) lowers the seed
    // by 61 and 87, so that key draws as the seed -148 does.
    AddEnvironments({"A", "B", "C"});
    const std::string accented = "\xC3\xA9";
    const auto choice = WorldEditor::ChooseRandomEnvironment(accented);
    const std::vector<int> draws = Draws(-148, 2);
    ASSERT_TRUE(choice.m_Environment);
    EXPECT_EQ(choice.m_Environment->Name, std::string(1, static_cast<char>('A' + draws[0] % 2)));
    EXPECT_FALSE(choice.m_Skybox);
    // Draws moved the generator, so the choice is made once more. With no candidate skybox only
    // the environment used a draw, which leaves the second one next.
    WorldEditor::ChooseRandomEnvironment(accented);
    EXPECT_EQ(platform::Rand(), draws[1]);
}
