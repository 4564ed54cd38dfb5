#include "library/LibraryStartup.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "library/CatalogueJson.h"
#include "library/ProductManager.h"
#include "platform/Paths.h"

using nlohmann::json;

namespace {

// Parses an expansion file; text that is not JSON (or nests too deep) is
// logged with the file's path and gives nothing.
bool ParseExpansionFile(const std::string& path, const std::string& text, json& out) {
    if (FileSystem::JsonNestingTooDeep(text)) {
        Logger::Get() << "invalid JSON in " << path << ": nested deeper than " << FileSystem::kMaxJsonDepth
                      << " levels\n";
        return false;
    }
    out = json::parse(text, nullptr, false);
    if (out.is_discarded()) {
        Logger::Get() << "invalid JSON in " << path << "\n";
        return false;
    }
    return true;
}

bool HasZipExtension(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() <= 4) return false;
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension == ".zip";
}

// One pass over the expansion folder: every entry `take` accepts is loaded.
// A folder that cannot be listed ends the pass with one line; one expansion
// that fails is logged and the pass goes on.
template <typename Take>
void ExpansionPass(const std::string& dlcsFolder, const char* what, Take take) {
    if (!platform::DirectoryExistsOnDisk(dlcsFolder)) {
        Logger::Get() << "\tno dlc " << what << ": cannot list " << dlcsFolder << "\n";
        return;
    }
    // A folder that is there but cannot be read (permissions, a vanished
    // mount) ends the pass too, naming why: a partial listing is not used.
    std::error_code error;
    const std::vector<std::string> entries = FileSystem::ListDirectory(dlcsFolder, &error);
    if (error) {
        Logger::Get() << "\tno dlc " << what << ": cannot list " << dlcsFolder << ": " << error.message() << "\n";
        return;
    }
    for (const std::string& entry : entries) {
        if (!take(entry)) continue;
        try {
            LoadExpansionFolder(entry);
        } catch (const std::exception& e) {
            Logger::Get() << "\tfailed to load dlc " << entry << ": " << e.what() << "\n";
        }
    }
}

}  // namespace

// Each line goes to the log as one text: the start-up threads log side by side,
// and a line streamed in parts can have another thread's text inside it.
void DigUpDlcFolders() {
    Game* game = Game::Get();
    if (!game) return;
    // One registration per run; a second scan starts from the base content again.
    game->m_ContentRoots = {""};
    game->m_DlcFolderByName.clear();
    ProductManager::Get().m_InstalledProducts = {""};

    Logger& log = Logger::Get();
    const std::string dlcsFolder = game->m_AssetFolder + "DLC\\";
    log << "digging up dlc folders\n";
    log << "\tassetfolder " + game->m_AssetFolder + "\n";
    log << "\tdlcsFolder " + dlcsFolder + "\n";

    // Folders first, so a folder wins over an archive of the same product.
    ExpansionPass(dlcsFolder, "folders", [](const std::string& entry) {
        return platform::DirectoryExistsOnDisk(entry);
    });
    // Regular files only: a folder named like an archive cannot be read as one.
    ExpansionPass(dlcsFolder, "archives", [](const std::string& entry) {
        return HasZipExtension(entry) && platform::FileExistsOnDisk(entry);
    });
}

void LoadExpansionFolder(std::string path) {
    Game* game = Game::Get();
    if (!game) return;
    Logger& log = Logger::Get();
    const std::string infoPath = path + "\\dlcinfo";
    log << "\tfound folder " + path + "\n";
    log << "\tdlcinfo file: " + infoPath + "\n";

    bool current = false;
    std::string title = path;
    std::vector<uint8_t> bytes;
    if (FileSystem::ReadScrambledFile(infoPath, "dlcinfo", bytes)) {
        log << "\tdlcinfo file loaded.  " + std::to_string(bytes.size()) + "\n";
        json info;
        if (ParseExpansionFile(infoPath, std::string(bytes.begin(), bytes.end()), info)) {
            int version = 0;
            if (const json* member = CatalogueMember(info, "dlcVersion"))
                version = CatalogueNumberToInt32(*member).value_or(0);
            if (const json* member = CatalogueMember(info, "DLCTitle"); member && member->is_string())
                title = member->get<std::string>();
            log << "\tdlc version " + std::to_string(version) + "\n";
            current = version == 1;
        }
    }
    if (!current) {
        GetNarratedChannel() << "Out-of-date DLC found.  Please update: " << title << "\n";
        log << "Out-of-date DLC found: " + title + "\n";
    }

    const size_t slash = path.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? path : path.substr(slash + 1);

    std::string productName;
    const std::string resolved = FileSystem::ResolvePath("Songs\\tracknames.json", nullptr, folder);
    if (resolved.empty()) {
        log << "\tno song names for dlc folder " + folder + ": not a plain folder name\n";
    } else {
        const std::string songNames = game->m_AssetFolder + resolved;
        log << "\tsongNamesFilename " + songNames + "\n";
        std::stringstream stream;
        if (FileSystem::ReadFileToStream(stream, songNames)) {
            log << "\tloaded\n";
            json names;
            if (ParseExpansionFile(songNames, stream.str(), names))
                if (const json* member = CatalogueMember(names, "DLCName"); member && member->is_string())
                    productName = member->get<std::string>();
        }
    }

    if (!productName.empty()) {
        std::vector<std::string>& installed = ProductManager::Get().m_InstalledProducts;
        if (std::find(installed.begin(), installed.end(), productName) != installed.end()) {
            log << "\tignoring duplicate dlc: " + productName + " in " + folder + "\n";
            GetNarratedChannel() << "ignoring duplicate dlc: " << productName << " in " << folder << "\n";
            return;
        }
        log << "\tadding owneddlc " + productName + "\n";
        installed.push_back(productName);
        game->m_DlcFolderByName[productName] = folder;
    }
    log << "\tadding installed dlc folder " + folder + "\n";
    game->m_ContentRoots.push_back(folder);
}
