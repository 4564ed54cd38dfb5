// The set-piece file: its keys, model paths and sharing, materials,
// environments, and what a track's file may not do.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/CoreTestSupport.h"
#include "support/TestSupport.h"
#include "world/WorldObjectMaterial.h"
#include "world/WorldTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Serves both as the track's source id and as its folder in the game's backslash spelling. It must
// name the same folder as Tracks/Mod under m_Folder, where the fixture writes the files.
const char* const kTrack = ".\\Tracks\\Mod";

// One triangle, z from zLow to zHigh, x spread by `width`.
std::string Triangle(float width, float zLow, float zHigh) {
    // Width must be positive, as the first vertex gets its minus sign as text. Triangle(1, 0, 4)
    // gives the corners (-1, 0, 0), (1, 0, 0) and (0, 1, 4), so the lowest z is 0 and the highest
    // 4.
    const std::string w = std::to_string(width);
    return "v -" + w + " 0 " + std::to_string(zLow) + "\nv " + w + " 0 " + std::to_string(zLow) + "\nv 0 1 " +
           std::to_string(zHigh) + "\nf 1 2 3\n";
}

// Gives each test a fresh world on top of a temporary working folder with a few small models. The
// folder is declared before the world, so it exists first, and TearDown drops the world while the
// folder is still there.
class SetPieceFile : public ::testing::Test {
protected:
    void SetUp() override {
        m_World = std::make_unique<WorldFixture>();
        // Asset paths now resolve against the temporary working folder, so the loader finds the
        // models written below.
        g_Game->m_AssetFolder = ".\\";
        testsupport::WriteFile(m_Folder.Path() / "Objects" / "SetPieces" / "Tower.obj", Triangle(1, 0, 4));
        testsupport::WriteFile(m_Folder.Path() / "Objects" / "SetPieces" / "Buildings" / "Tower_2.obj",
                               Triangle(2, 1, 3));
        testsupport::WriteFile(m_Folder.Path() / "Objects" / "Materials" / "Brick.obj", Triangle(1, 0, 1));
        testsupport::WriteFile(m_Folder.Path() / "Tracks" / "Mod" / "Arch.obj", Triangle(3, 0, 2));
        // This model lies outside both the game's object folders and the track's folder. From
        // Tracks/Mod the name ../../Secret.obj would reach it, so an empty model in the path test
        // means the name was refused and not that the file was absent.
        testsupport::WriteFile(m_Folder.Path() / "Secret.obj", Triangle(5, 0, 5));
    }
    void TearDown() override { m_World.reset(); }

    // Reads a file of the game's own (source id "") or of the track.
    void Load(const std::string& text, const std::string& source = "") {
        // The file is written through its real path but loaded through the game's spelling of it.
        // Both have to point to the same place, or the loader would see no file.
        const fs::path file = source.empty() ? m_Folder.Path() / "Objects" / "SetPieces.json"
                                             : m_Folder.Path() / "Tracks" / "Mod" / "SetPieces.json";
        testsupport::WriteFile(file, text);
        LoadSetPiecesJson(source.empty() ? ".\\Objects\\SetPieces.json" : source + "\\SetPieces.json", source);
    }
    static WorldObjectType* Type(const std::string& name, const std::string& source = "") {
        return FindWorldObjectType(name, source);
    }
    std::vector<std::string> Messages() { return TakeScreenMessages(*g_Game); }

    testsupport::ScopedWorkingFolder m_Folder;
    std::unique_ptr<WorldFixture> m_World;
};

}  // namespace

TEST_F(SetPieceFile, KeysAndEdgeCases) {
    Load(R"({"SetPieces": [
        {"Name": "Named", "Models": [{"Filename": "Buildings/Tower_2.obj"}, {"Filename": "Tower"}]},
        {"Name": "A", "Models": [{"Filename": "Buildings/Tower_2.obj", "DefaultReflectiveStrength": 0.1}]},
        {"Name": "B", "Models": [{"Filename": "Buildings/Tower_2.obj", "DefaultReflectiveStrength": 0.9}]},
        {"Name": "Blocker", "IsSkybox": false, "IsSkyboxWaterBlockerBottom": true, "WaterTopFadeColor": "FF8000"},
        {"Name": "Road", "Text": "Deck", "StretchOverTrack": true, "minZ": -5, "Models": [{"Filename": "Tower.obj"}]},
        {"Name": "Brick", "IsMaterial": true, "Models": [{"Filename": "Brick.obj"}]},
        {"Name": "Bricks", "IsMaterial": true, "Models": [{"Filename": "Brick.obj"}, {"Filename": "Brick.obj"}]},
        {"Name": "Clad", "Models": [{"Filename": "Tower.obj", "Material": {"Material": "Brick", "BeatFlash": true}},
                                    {"Filename": "Tower.obj", "Material": {"Material": "Bricks"}}]},
        {"Name": "Big", "Scale": 2, "Gamma": "wrong type", "Models": [{"Filename": "Tower.obj"}]}],
      "Environments": [{"Name": "Red", "LightColor": [1, 0, 0], "FogColors": [[1, 1, 1], [1, 1, 1], [1, 1, 1]]}]})");
    EXPECT_TRUE(Messages().empty());

    const WorldObjectType* named = Type("Named");
    ASSERT_TRUE(named);
    // A model that cannot be loaded still takes its slot, so m_SetPieceModels and m_Models stay
    // parallel. The name drops folder and extension: Buildings/Tower_2.obj becomes Tower_2.
    // "Tower" has no extension and matches no file.
    ASSERT_EQ(named->m_SetPieceModels.size(), 2u);
    EXPECT_EQ(named->m_SetPieceModels[0].name, "Tower_2");
    EXPECT_EQ(named->m_SetPieceModels[1].name, "Tower");
    EXPECT_TRUE(named->m_Models[1]->IsEmpty()) << "a missing file gives an empty model";

    ASSERT_TRUE(Type("A") && Type("B"));
    // The reflective strength lives on the shared model and not on the set piece, so the entry
    // read last decides for both: B's 0.9 replaces A's 0.1.
    EXPECT_EQ(Type("A")->m_Models[0], Type("B")->m_Models[0]) << "one model for one file";
    EXPECT_FLOAT_EQ(Type("A")->m_Models[0]->m_DefaultReflectiveStrength, 0.9f);

    const WorldObjectType* blocker = Type("Blocker");
    // The blocker flag outweighs the explicit "IsSkybox": false in the same entry.
    EXPECT_TRUE(blocker->IsSkybox);
    // Fade colours are brightened by 1.24: FF gives 1.24 and 80 gives 128 / 255 * 1.24, about
    // 0.622, which the wider tolerance on green allows for. Alpha ends at 1 and is not brightened.
    EXPECT_NEAR(blocker->WaterTopFadeColor.r, 1.24f, 1e-5f);
    EXPECT_NEAR(blocker->WaterTopFadeColor.g, 0.62f, 0.005f);
    EXPECT_FLOAT_EQ(blocker->WaterTopFadeColor.b, 0.0f);
    EXPECT_FLOAT_EQ(blocker->WaterTopFadeColor.a, 1.0f);
    EXPECT_EQ(blocker->WaterBottomFadeColor, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f)) << "no text: black";

    const WorldObjectType* road = Type("Road");
    EXPECT_EQ(road->m_LabelText, "Deck [track]");
    ASSERT_EQ(road->m_ModelHeights.size(), 1u);
    // minZ takes the place of the lowest vertex, which is 0 in Tower.obj, while the highest still
    // comes from the mesh.
    EXPECT_FLOAT_EQ(road->m_ModelHeights[0].lowest, -5.0f) << "even above every vertex";
    EXPECT_FLOAT_EQ(road->m_ModelHeights[0].highest, 4.0f);

    const WorldObjectType* clad = Type("Clad");
    // A material is looked up by set-piece name and is used only if that piece has exactly one
    // model. Brick has one; Bricks has two and gives null. Both still count as material types.
    EXPECT_EQ(clad->m_SetPieceModels[0].material.m_MaterialModel, Type("Brick")->m_Models[0]);
    EXPECT_TRUE(clad->m_SetPieceModels[0].material.BeatFlash);
    EXPECT_EQ(clad->m_SetPieceModels[1].material.m_MaterialModel, nullptr) << "two models: no material";
    EXPECT_EQ(g_MaterialSetPieceTypes.size(), 2u);

    // Road and Big use the same Tower.obj, so Road serves as the unscaled measure. Its minZ
    // changes the model heights but not the bounds compared here.
    const WorldObjectType* big = Type("Big");
    const WorldObjectType* plain = Type("Road");
    EXPECT_FLOAT_EQ(big->m_BoundingSphere.radius, 2.0f * plain->m_BoundingSphere.radius);
    EXPECT_FLOAT_EQ(big->m_Bounds.maximum.z, 2.0f * plain->m_Bounds.maximum.z);
    EXPECT_FLOAT_EQ(big->Gamma, 1.0f) << "a wrong type keeps the default";

    const auto red = g_Environments.at("Red");
    // A light channel of 1 gives 0.75 in the base fog and one of 0 gives 0.25. The list of fog
    // colours needs four entries to count, so with three each slot holds the base fog.
    EXPECT_EQ(red->m_BaseFogColor, glm::vec3(0.75f, 0.25f, 0.25f));
    for (const glm::vec3& fog : red->FogColors) EXPECT_EQ(fog, red->m_BaseFogColor) << "three fog colours are ignored";
}

TEST_F(SetPieceFile, SizeFactorFollowsTheScaledRadius) {
    // The factor is the scaled radius over 100, held between 1 and 2: 50 would give 0.5 and is
    // raised to 1, 150 gives 1.5, and 400 is cut to 2.
    const std::vector<std::pair<float, float>> cases = {{50, 1.0f}, {100, 1.0f}, {150, 1.5f}, {200, 2.0f}, {400, 2.0f}};
    for (auto [radius, factor] : cases) {
        // Tower.obj's sphere has some radius r: a scale of radius / r makes it `radius`.
        WorldFixture::Clear();
        Load(R"({"SetPieces": [{"Name": "Probe", "Models": [{"Filename": "Tower.obj"}]}]})");
        // Measured from an unscaled load, so the test need not know how the sphere is computed.
        // The second Clear removes this Probe, leaving only the scaled one to be found.
        const float r = Type("Probe")->m_BoundingSphere.radius;
        WorldFixture::Clear();
        Load(R"({"SetPieces": [{"Name": "Probe", "Scale": )" + std::to_string(radius / r) +
             R"(, "Models": [{"Filename": "Tower.obj"}]}]})");
        EXPECT_NEAR(Type("Probe")->m_SizeFactor, factor, 1e-4f) << radius;
    }
}

TEST_F(SetPieceFile, PathsOfTheGameAndOfATrack) {
    Load(R"({"SetPieces": [{"Name": "Game", "Models": [{"Filename": "Tower.obj"}]},
                           {"Name": "Brick", "IsMaterial": true, "Models": [{"Filename": "Brick.obj"}]}]})");
    Load(R"({"SetPieces": [{"Name": "Arch", "Models": [
                {"Filename": "Arch.obj", "UseTextures": "Later.obj"},
                {"Filename": "Later.obj", "UseTextures": "Arch.obj"},
                {"Filename": "../../Secret.obj"}, {"Filename": "Arch.obj", "UseTextures": "/etc/passwd"},
                {"Filename": "C:\\Secret.obj"}]}],
            "Environments": [{"Name": "Own Sky", "Skybox": "Arch"}]})",
         kTrack);
    // Tower and Brick come first, then the track's Arch, Later and two refused names. The second
    // Arch.obj adds no entry because it shares the first one's model, so seven Filename entries
    // make six models.
    ASSERT_EQ(g_SetPieceModels.size(), 6u);
    EXPECT_EQ(g_SetPieceModels[0].path, "Objects\\SetPieces\\Tower.obj");
    EXPECT_FALSE(g_SetPieceModels[0].model->IsEmpty());
    EXPECT_EQ(g_SetPieceModels[1].path, "Objects\\Materials\\Brick.obj");
    EXPECT_FALSE(g_SetPieceModels[1].model->IsEmpty());
    const WorldObjectType* arch = Type("Arch", kTrack);
    ASSERT_TRUE(arch);
    ASSERT_EQ(arch->m_Models.size(), 5u) << "refused names keep the list in step";
    EXPECT_EQ(g_SetPieceModels[2].path, std::string(kTrack) + "\\Arch.obj");
    EXPECT_FALSE(arch->m_Models[0]->IsEmpty());
    // Arch names Later before Later has been read and gets no parent. Later names Arch, which is
    // already there, and gets it, although Later.obj itself does not exist on disk.
    EXPECT_EQ(arch->m_Models[0]->m_TextureParent, nullptr) << "UseTextures finds only a file loaded before";
    EXPECT_EQ(arch->m_Models[1]->m_TextureParent, arch->m_Models[0]);
    for (size_t i : {2u, 4u}) EXPECT_TRUE(arch->m_Models[i]->IsEmpty()) << "refused Filename " << i;
    // Refused names are never joined to the folder, so never opened nor shared.
    for (size_t i : {4u, 5u}) EXPECT_EQ(g_SetPieceModels[i].path, "") << i;
    EXPECT_EQ(arch->m_Models[3], arch->m_Models[0]) << "the same file, shared";
    EXPECT_EQ(arch->m_Models[0]->m_TextureParent, nullptr) << "a refused UseTextures gives no parent";
    // Arch exists, but under the track's source id, so the lookup for the environment's skybox
    // does not find it.
    EXPECT_EQ(g_Environments.at("Own Sky")->Skybox, nullptr) << "a track's environment sees only the game's pieces";
}

TEST_F(SetPieceFile, ATrackReadAgainKeepsOneCopy) {
    const std::string file = R"({"SetPieces": [{"Name": "Arch", "Models": [{"Filename": "Arch.obj"}]}]})";
    for (int i = 0; i < 3; ++i) Load(file, kTrack);
    size_t arches = 0;
    // Counted over the whole list, since a lookup by name would return one type even if the list
    // held three.
    for (const auto& type : g_SetPieceTypes) arches += type->Name == "Arch" ? 1 : 0;
    EXPECT_EQ(arches, 1u);
    EXPECT_EQ(g_SetPieceModels.size(), 1u);
}

TEST_F(SetPieceFile, BadFiles) {
    struct Case {
        const char* what;
        std::string text;
        bool throws;
        std::vector<std::string> messages;
        size_t types;
        bool environment;
    };
    // An entry is added only once it has been read completely, so a throw keeps the pieces before
    // it: Kept stays, Bad does not. An array of the right length holding a non-number throws,
    // while one of the wrong length, such as LightColor [1, 1], leaves the default. An entry that
    // is not an object, the 7, still yields a type, hence two.
    const std::vector<Case> cases = {
        {"SetPieces not an array", R"({"SetPieces": {}, "Environments": [{"Name": "E"}]})", false,
         {"problem setpieces.json\n"}, 0, false},
        {"parse error", R"({"SetPieces": [)", true, {}, 0, false},
        {"a non-number in LightColor", R"({"SetPieces": [{"Name": "Kept"}], "Environments": [{"Name": "E",
            "LightColor": [1, "x", 0]}]})", true, {}, 1, false},
        {"a non-number in a fog colour", R"({"SetPieces": [], "Environments": [{"Name": "E",
            "FogColors": [[0, 0, 0], [0, 0, 0], [0, null, 0], [0, 0, 0]]}]})", true, {}, 0, false},
        {"a non-number in AlignToWorldOffset", R"({"SetPieces": [{"Name": "Kept"}, {"Name": "Bad", "Models":
            [{"Filename": "Tower.obj", "AlignToWorldOffset": [0, 0, "z"]}]}]})", true, {}, 1, false},
        {"a fade colour that is not hex", R"({"SetPieces": [{"Name": "F", "WaterTopFadeColor": "zz0000"}]})",
         true, {}, 0, false},
        {"wrong types keep defaults", R"({"SetPieces": [{"Name": 5, "Models": {}, "Large": 1}, 7],
            "Environments": [{"Name": "E", "LightColor": [1, 1], "Autopopulation": [{"SetPiece": 3}]}]})", false,
         {}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorldFixture::Clear();
        // Empties the message list, so that only messages from this case's load are compared
        // below.
        Messages();
        if (c.throws)
            EXPECT_ANY_THROW(Load(c.text));
        else
            EXPECT_NO_THROW(Load(c.text));
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(g_SetPieceTypes.size(), c.types);
        EXPECT_EQ(g_Environments.count("E"), c.environment ? 1u : 0u);
    }
}

TEST_F(SetPieceFile, ATrackWithoutTheFileAddsNothingAndSaysNothing) {
    // Calls the loader directly, because the fixture's Load would first write the file whose
    // absence is tested.
    LoadSetPiecesJson(std::string(kTrack) + "\\SetPieces.json", kTrack);
    EXPECT_TRUE(g_SetPieceTypes.empty());
    EXPECT_TRUE(Messages().empty());
}
