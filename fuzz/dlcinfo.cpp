// An expansion's "dlcinfo" and "Songs\tracknames.json", read by the expansion
// scan from a folder or an archive. The first byte picks the file the rest
// stands for (bit 0: the song names, else the info text, which is scrambled
// here as shipped files are) and where the expansion sits (bit 1: an archive).
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "content/DataScramble.h"
#include "content/ZipWriter.h"
#include "core/FileSystem.h"
#include "library/LibraryStartup.h"
#include "library/ProductManager.h"

namespace {

std::vector<uint8_t> TextBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    std::vector<uint8_t> input(data + 1, data + size);

    std::vector<uint8_t> info = TextBytes(R"({"dlcVersion": 1, "DLCTitle": "Fuzz"})");
    std::vector<uint8_t> names = TextBytes(R"({"DLCName": "Fuzz", "SongNames": []})");
    if (mode & 1)
        names = input;
    else
        info = input;
    ScrambleWords(info, FileSystem::ScrambleKeyFromName("dlcinfo"));

    fuzz::Remove("DLC");
    if (mode & 2) {
        ZipWriter zip;
        zip.AddFile("dlcinfo", info);
        zip.AddFile("Songs/tracknames.json", names);
        const std::vector<uint8_t> archive = zip.Finish();
        if (!fuzz::Write("DLC/Fuzz.zip", archive.data(), archive.size())) return 0;
    } else {
        if (!fuzz::Write("DLC/Fuzz/dlcinfo", info.data(), info.size())) return 0;
        if (!fuzz::Write("DLC/Fuzz/Songs/tracknames.json", names.data(), names.size())) return 0;
    }
    // A second copy of the product: the duplicate path too.
    const std::string second = R"({"DLCName": "Fuzz"})";
    if (!fuzz::Write("DLC/Fuzz2/Songs/tracknames.json", reinterpret_cast<const uint8_t*>(second.data()),
                     second.size()))
        return 0;
    DigUpDlcFolders();
    return 0;
}
