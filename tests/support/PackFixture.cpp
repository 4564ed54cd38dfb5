/*
 * Lays a test's content pack on disk, as loose files or as one zip archive, going by the ending of
 * the pack's name.
 */
#include "support/PackFixture.h"

#include <set>

#include "content/ZipWriter.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace testsupport {

bool WritePack(const fs::path& dlcFolder, const std::string& folder, const PackFiles& files) {
    // The name must be longer than the ending itself, so "a.zip" makes an archive and a bare
    // ".zip" a folder.
    const bool archive = folder.size() > 4 && folder.compare(folder.size() - 4, 4, ".zip") == 0;
    if (!archive) {
        for (const auto& [path, text] : files) WriteFile(dlcFolder / folder / path, text);
        return true;
    }
    // Listing inside an archive sees only folders that have their own entries.
    ZipWriter zip;
    std::set<std::string> folders;
    // "Songs/a/b.json" adds "Songs/" and then "Songs/a/": parents come first, and the set keeps a
    // shared folder to one entry.
    for (const auto& [path, text] : files)
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            if (folders.insert(path.substr(0, slash + 1)).second) zip.AddFolder(path.substr(0, slash + 1));
    for (const auto& [path, text] : files) zip.AddFile(path, text);
    std::error_code ec;
    fs::create_directories(dlcFolder, ec);
    return zip.WriteTo((dlcFolder / folder).string());
}

}  // namespace testsupport
