/*
 * Turns game paths into disk paths and does the file checks, listings and folder creation built on
 * them. A path goes through SlashPath, then the component checks in NativePathChecked, then
 * ResolveCase, which asks FindInFolder for each component that does not exist as written.
 * FindInFolder keeps folder listings in a cache shared by all threads under a reader-writer lock.
 * A listing is reused while the folder's modification time is unchanged.
 */
#include "platform/Paths.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Changes only A to Z, so the result does not depend on the locale and bytes of UTF-8 names stay
// intact.
std::string ToLowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

struct FolderListing {
    fs::file_time_type mtime;
    std::multimap<std::string, std::string> byLower;  // lower-cased name -> real name
};

std::shared_mutex g_CaseMutex;
std::map<std::string, FolderListing> g_CaseCache;

// Finds `name` in folder `dir` (slash form, "" = working folder) ignoring case.
std::optional<std::string> FindInFolder(const std::string& dir, const std::string& name) {
    fs::path dirPath = dir.empty() ? fs::path(".") : fs::path(dir);
    std::error_code ec;
    // Read before the folder is listed: if a file is added in between, the stored time is already
    // old and the next lookup lists again.
    auto mtime = fs::last_write_time(dirPath, ec);
    if (ec) return std::nullopt;
    std::string lower = ToLowerAscii(name);
    {
        std::shared_lock lock(g_CaseMutex);
        auto it = g_CaseCache.find(dir);
        if (it != g_CaseCache.end() && it->second.mtime == mtime) {
            auto range = it->second.byLower.equal_range(lower);
            // A current listing also answers for names that are not there, without reading the
            // folder.
            if (range.first == range.second) return std::nullopt;
            // An exact match wins; otherwise the first in byte order (multimap keeps
            // insertion order, and we insert sorted).
            for (auto r = range.first; r != range.second; ++r)
                if (r->second == name) return r->second;
            return range.first->second;
        }
    }
    // Built without the lock, so slow disk reads do not hold up other lookups. Two threads may
    // list the same folder; the later store replaces the earlier.
    FolderListing listing;
    listing.mtime = mtime;
    std::vector<std::string> names;
    for (fs::directory_iterator it(dirPath, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    for (auto& n : names) listing.byLower.emplace(ToLowerAscii(n), n);
    std::optional<std::string> found;
    auto range = listing.byLower.equal_range(lower);
    for (auto r = range.first; r != range.second; ++r) {
        // Same choice as in the cached branch: for "a.txt" with "A.TXT" and "A.txt" on disk, the
        // first in byte order, "A.TXT", is taken.
        if (!found) found = r->second;
        if (r->second == name) found = r->second;
    }
    std::unique_lock lock(g_CaseMutex);
    g_CaseCache[dir] = std::move(listing);
    return found;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool PathExists(const std::string& p) {
    struct stat st;
    // lstat does not follow links, so a dangling link counts as existing.
    return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace

std::string SlashPath(const std::string& gamePath) {
    std::string p = gamePath;
    std::replace(p.begin(), p.end(), '\\', '/');
    while (p.size() >= 2 && p[0] == '.' && p[1] == '/') p.erase(0, 2);
    return p;
}

std::optional<std::string> NativePathChecked(const std::string& gamePath) {
    std::string p = SlashPath(gamePath);
    size_t start = 0;
    // The bound includes p.size(), where the component is empty; the final step to size + 1 ends
    // the loop.
    while (start <= p.size()) {
        size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        // Only a whole component is refused: "a/../b" fails, while "a..b" passes.
        if (p.compare(start, end - start, "..") == 0 && end - start == 2) return std::nullopt;
        // A drive prefix ("C:x", "C:\Windows") is refused wherever it stands: a
        // typed name joined below a game folder ("Tracks\" + "C:x") must not
        // name another place on Windows nor a folder no Windows install could have.
        if (end - start >= 2 && p[start + 1] == ':' && IsAsciiLetter(p[start])) return std::nullopt;
        start = end + 1;
    }
    return ResolveCase(p);
}

std::string NativePath(const std::string& gamePath) {
    auto p = NativePathChecked(gamePath);
    return p ? *p : std::string();
}

std::string ResolveCase(const std::string& slashPath) {
    // The usual case costs one lstat and no listing.
    if (slashPath.empty() || PathExists(slashPath)) return slashPath;
    bool absolute = slashPath[0] == '/';
    std::string resolved = absolute ? "/" : "";
    size_t start = absolute ? 1 : 0;
    while (start < slashPath.size()) {
        size_t end = slashPath.find('/', start);
        if (end == std::string::npos) end = slashPath.size();
        std::string component = slashPath.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".") continue;
        // Kept without the trailing slash, as the cache key: "" for the working folder, "/" for
        // the root, otherwise a form like "Songs/Tutorial".
        std::string folder = resolved;
        if (!resolved.empty() && resolved != "/") resolved += '/';
        std::string candidate = resolved + component;
        if (!PathExists(candidate)) {
            auto found = FindInFolder(folder, component);
            // One missing component gives back the whole input, dropping any case corrections made
            // so far.
            if (!found) return slashPath;
            candidate = resolved + *found;
        }
        resolved = candidate;
    }
    return resolved;
}

bool FileExistsOnDisk(const std::string& gamePath) {
    std::string p = NativePath(gamePath);
    if (p.empty()) return false;
    struct stat st;
    // stat follows links, so a link to a file counts and a dangling one does not.
    return ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExistsOnDisk(const std::string& gamePath) {
    std::string p = NativePath(gamePath);
    // An empty result means either an empty game path or a refused one; only the first stands for
    // the working folder.
    if (p.empty()) p = gamePath.empty() ? "." : p;
    if (p.empty()) return false;
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> ListDirectory(const std::string& gamePath, std::error_code* error) {
    std::vector<std::string> names;
    std::error_code ec;
    std::string p = gamePath.empty() ? std::string(".") : NativePath(gamePath);
    if (p.empty()) {
        if (error) *error = std::make_error_code(std::errc::invalid_argument);
        return names;
    }
    // Uses increment(ec) because ++ would throw; an error ends the loop and keeps the names read
    // so far.
    for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    if (error) *error = ec;
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        std::string la = ToLowerAscii(a), lb = ToLowerAscii(b);
        if (la != lb) return la < lb;
        // Breaks ties between names differing only in case: "A.txt" comes before "a.txt".
        return a < b;
    });
    return names;
}

int CreateDirectoryWin(const std::string& gamePath) {
    auto p = NativePathChecked(gamePath);
    if (!p || p->empty()) return 3;
    // Creates one level only; a missing parent gives 3. If "Songs" exists, asking for "songs"
    // resolves to it and gives 183.
    if (::mkdir(p->c_str(), 0755) == 0) return 0;
    switch (errno) {
        case EEXIST: return 183;
        case ENOENT:
        case ENOTDIR: return 3;
        default: return errno;
    }
}

void ClearCaseCache() {
    std::unique_lock lock(g_CaseMutex);
    g_CaseCache.clear();
}

// Splits on both slash kinds, as names arrive unconverted. An empty name passes, and "a/../b" is
// refused although it would end up inside.
bool IsContainedName(const std::string& name) {
    if (name.empty()) return true;
    if (name[0] == '\\' || name[0] == '/') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (end - start == 2 && name.compare(start, 2, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace platform
