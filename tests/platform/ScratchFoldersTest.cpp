// Benchmarks, tests and fuzz targets write their scratch files below the
// system's temporary folder. Two runs at once (two checkouts, a benchmark beside
// the test suite) must not share a folder: each name carries the process id or
// comes from mkdtemp.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadSource(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// The fixed scratch folders of one source text: a folder built below the
// temporary folder without a per-run part, or a literal "/tmp/" path.
std::vector<std::string> FixedScratchFolders(const std::string& text) {
    std::vector<std::string> found;
    const std::string call = "temp_directory_path()";
    for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
        const size_t end = text.find(';', at);
        const std::string statement = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const bool buildsAPath = statement.find('/', call.size()) != std::string::npos;
        const bool perRun = statement.find("getpid") != std::string::npos || statement.find("XXXXXX") != std::string::npos;
        if (buildsAPath && !perRun) found.push_back(statement);
    }
    const std::string literal = "\"/tmp/";
    for (size_t at = text.find(literal); at != std::string::npos; at = text.find(literal, at + 1))
        found.push_back(text.substr(at, text.find('\n', at) - at));
    return found;
}

}  // namespace

TEST(ScratchFolders, TheCheckFindsAFixedFolder) {
    EXPECT_EQ(FixedScratchFolders("const fs::path f = fs::temp_directory_path() / \"korvane_bench\";").size(), 1u);
    EXPECT_EQ(FixedScratchFolders("std::ofstream out(\"/tmp/korvane.json\");").size(), 1u);
    EXPECT_TRUE(FixedScratchFolders("auto f = fs::temp_directory_path() / (\"k_\" + std::to_string(::getpid()));").empty());
    EXPECT_TRUE(FixedScratchFolders("auto p = (fs::temp_directory_path() / \"k-XXXXXX\").string();").empty());
    EXPECT_TRUE(FixedScratchFolders("fs::current_path(fs::temp_directory_path(), ec);").empty());
}

TEST(ScratchFolders, EveryBenchmarkTestAndFuzzTargetHasAFolderOfItsOwn) {
    std::vector<std::string> offenders;
    for (const char* folder : {"bench", "tests", "fuzz"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(KORVANE_SOURCE_DIR) / folder)) {
            if (!entry.is_regular_file()) continue;
            const auto ext = entry.path().extension();
            if (ext != ".cpp" && ext != ".h") continue;
            if (entry.path().filename() == "ScratchFoldersTest.cpp") continue;
            for (const std::string& statement : FixedScratchFolders(ReadSource(entry.path())))
                offenders.push_back(entry.path().string() + ": " + statement);
        }
    }
    std::string list;
    for (const std::string& o : offenders) list += "\n  " + o;
    EXPECT_TRUE(offenders.empty()) << "a fixed scratch folder collides between runs:" << list;
}
