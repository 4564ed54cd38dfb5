// The plain (non-libFuzzer) form of a fuzz target: feeds every file named on the
// command line, and every file below each folder named, to the target once. Any
// crash or sanitizer report fails the run. A folder that does not exist fails it
// too, except after --seeds, where it skips the run (the seed corpus is made by
// scripts/test's layout step, and may not be there).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {

constexpr int kSkipped = 77;

bool Replay(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::printf("replaying %s (%zu bytes)\n", file.c_str(), bytes.size());
    std::fflush(stdout);
    // An empty vector's data() may be null; the fuzzer never passes null.
    static const uint8_t kNothing = 0;
    LLVMFuzzerTestOneInput(bytes.empty() ? &kNothing : bytes.data(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool seeds = false;
    size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seeds") == 0) {
            seeds = true;
            continue;
        }
        const fs::path path(argv[i]);
        std::error_code ec;
        if (fs::is_regular_file(path, ec)) {
            if (!Replay(path)) return 1;
            ++replayed;
            continue;
        }
        if (!fs::is_directory(path, ec)) {
            std::fprintf(stderr, "%s: no such file or folder%s\n", argv[i],
                         seeds ? " (run scripts/test to make the seed corpus)" : "");
            return seeds ? kSkipped : 1;
        }
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(path, ec))
            if (entry.is_regular_file()) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            if (!Replay(file)) return 1;
            ++replayed;
        }
    }
    std::printf("%zu inputs replayed without a fault\n", replayed);
    return 0;
}
