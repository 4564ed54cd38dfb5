// The laid-out run folder holds what the game cannot start without, and the
// game's set-piece file defines every set piece the built-in environments name.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/TestSupport.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The run folder is a sibling of the game binary, so its place follows from the binary's path and
// not from the working folder of the test.
fs::path LaidOutRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

}  // namespace

TEST(RequiredContentFiles, EveryListedFileIsLaidOut) {
    std::ifstream list(fs::path(KORVANE_SOURCE_DIR) / "content" / "required-files.txt");
    ASSERT_TRUE(list) << "content/required-files.txt";
    std::string line;
    int count = 0;
    while (std::getline(list, line)) {
        // Blank lines and lines starting with '#' are not entries and do not count towards the
        // total checked below.
        if (line.empty() || line[0] == '#') continue;
        ++count;
        EXPECT_TRUE(fs::is_regular_file(LaidOutRunFolder() / line)) << line;
    }
    // An empty list, or one of comments only, would otherwise pass without checking a single file.
    EXPECT_GT(count, 0);
}

TEST(RequiredContentFiles, TheSetPieceFileDefinesEveryBuiltInName) {
    // The last argument turns parse exceptions off: malformed text yields a discarded value, which
    // is no object, so the assertion below reports it.
    const json file = json::parse(testsupport::ReadFile(LaidOutRunFolder() / "Objects" / "SetPieces.json"), nullptr, false);
    ASSERT_TRUE(file.is_object() && file["SetPieces"].is_array());
    std::set<std::string> names;
    for (const json& piece : file["SetPieces"]) {
        names.insert(piece.value("Name", ""));
        const fs::path folder = LaidOutRunFolder() / "Objects" / (piece.value("IsMaterial", false) ? "Materials" : "SetPieces");
        // A model without a Filename also fails: joining an empty name to the folder gives the
        // folder itself, which is not a regular file.
        for (const json& model : piece.value("Models", json::array()))
            EXPECT_TRUE(fs::is_regular_file(folder / model.value("Filename", ""))) << model.dump();
        if (piece["Name"] == "Modular Track Combo 1 (testing)") EXPECT_GE(piece["Models"].size(), 4u);
    }
    std::vector<std::string> required = {"Velmora Skybox",       "Zuzeredorir Skybox",  "Zuduze Skybox",
                                         "KOLU Skybox",          "Simdeck Skybox",      "SkyboxWaterBlockerTop",
                                         "SkyboxWaterBlockerBottom", "Velmora Skyscraper 2", "KOLU Building 1",
                                         "Modular Track Combo 1 (testing)"};
    // The numbered names run from 1, as in "Velmora Cloud 1" to "Velmora Cloud 3". With the ten
    // above, the loops bring the list to 28.
    for (int i = 1; i <= 3; ++i) {
        required.push_back("Velmora Cloud " + std::to_string(i));
        required.push_back("Velmora Building " + std::to_string(i));
        required.push_back("Zuduze Low Poly " + std::to_string(i));
    }
    for (int i = 1; i <= 4; ++i) required.push_back("Velmora Distant Building " + std::to_string(i));
    for (int i = 1; i <= 5; ++i) required.push_back("Zuzeredorir Low Poly " + std::to_string(i));
    // `names` is a set, so a count of 1 means defined at least once; a second definition of a name
    // does not show here.
    for (const std::string& name : required) EXPECT_EQ(names.count(name), 1u) << name;
    EXPECT_GE(file["Environments"].size(), 2u);
}
