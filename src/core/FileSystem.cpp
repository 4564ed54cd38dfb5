/*
 * Finds, reads and writes the game's files, whether they lie on disk or inside a zip archive. A
 * data path is first resolved to a hashed name if such a file exists, then read whole into a
 * buffer, and where needed unscrambled with a key made from the file's name. A path containing
 * ".zip" is split into archive and inner name, and the archive is walked entry by entry. Saving
 * goes through a temporary file that is renamed over the target. The rest works on loaded content:
 * a nesting check before JSON parsing, the hash behind the data names, and the search for the
 * samples of a WAV file.
 */
#include "core/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>
#include <new>

#include <nlohmann/json.hpp>

#include "core/Game.h"
#include "core/Logger.h"
#include "platform/Paths.h"
#include "platform/ZipArchive.h"

// Words are copied to and from the bytes in memory order, so a big-endian machine would unscramble
// and hash the same file to other values.
static_assert(std::endian::native == std::endian::little, "data words are little-endian");

namespace FileSystem {

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCopy(std::string s) {
    for (char& c : s) c = LowerAscii(c);
    return s;
}

bool HasDrivePrefix(const std::string& p) {
    return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

// Only a whole component counts: "a\..\b" gives true, "a..b" gives false. Both separators split,
// since data paths may use either.
bool HasDotDotComponent(const std::string& p) {
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find_first_of("/\\", start);
        if (end == std::string::npos) end = p.size();
        if (end - start == 2 && p.compare(start, 2, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

// Data paths come from data files: they must stay below the folder they name.
bool IsContainedRelativePath(const std::string& p) {
    if (!p.empty() && (p[0] == '\\' || p[0] == '/')) return false;
    return !HasDrivePrefix(p) && !HasDotDotComponent(p);
}

std::string AssetFolder() {
    Game* game = Game::Get();
    return game ? game->m_AssetFolder : std::string(".\\");
}

void LogZipTrouble(const std::string& archive, platform::ZipReader& reader) {
    for (const auto& name : reader.RefusedNames())
        Logger::Get() << "zip entry refused, its name leaves the archive: " << name << " in " << archive << "\n";
    if (reader.OpenResult() == platform::ZipOpenResult::Broken || reader.Broken())
        Logger::Get() << "zip archive could not be read: " << archive << " (" << reader.ErrorText() << ")\n";
}

// The copy through memcpy allows any alignment of p; a cast to a uint64_t pointer would not.
uint64_t LoadWord(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

void StoreWord(uint8_t* p, uint64_t w) { std::memcpy(p, &w, 8); }

}  // namespace

bool FileExists(const std::string& path) {
    if (IsZipPath(path)) return ZipEntryExists(path);
    return platform::FileExistsOnDisk(path);
}

// Both names are normalized before the comparison, so case and slash direction don't matter. The
// walk stops at the first match, and trouble with the archive is logged only when nothing was
// found. An exception counts as not found.
bool ZipEntryExists(const std::string& zipPath) {
    try {
        std::string archive = ZipArchivePath(zipPath);
        std::string inner = ZipInnerPath(zipPath);
        platform::ZipReader reader(archive);
        platform::ZipEntry entry;
        bool found = false;
        while (!found && reader.Next(entry)) {
            NormalizeZipPath(entry.name);
            found = entry.name == inner;
        }
        if (!found) LogZipTrouble(archive, reader);
        return found;
    } catch (...) {
        return false;
    }
}

// The ending may stand anywhere in the path, because the name of an entry follows it, as in
// "A.ZIP\maps\x".
bool IsZipPath(const std::string& path) { return LowerCopy(path).find(".zip") != std::string::npos; }

// For "Mods\A.zip/Maps\B" the ending is found at 6, so the first 10 characters are kept and become
// "mods\a.zip". Without an ending the whole path is returned, normalized.
std::string ZipArchivePath(const std::string& path) {
    size_t at = LowerCopy(path).find(".zip");
    std::string part = at == std::string::npos ? path : path.substr(0, at + 4);
    NormalizeZipPath(part);
    return part;
}

// Skips the four characters of the ending and the separator behind it: "Mods\A.zip/Maps\B" gives
// "maps\b". A path that stops at ".zip" has no character at that position and gives an empty name,
// where substr could throw.
std::string ZipInnerPath(const std::string& path) {
    size_t at = LowerCopy(path).find(".zip");
    std::string part;
    if (at != std::string::npos && at + 5 <= path.size()) part = path.substr(at + 5);
    NormalizeZipPath(part);
    return part;
}

void NormalizeZipPath(std::string& path) {
    for (char& c : path) {
        c = LowerAscii(c);
        if (c == '/') c = '\\';
    }
    ReplaceAll(path, "\\\\", "\\");
}

// Case, slash direction and the part from the last dot on are removed before hashing, so
// "Maps/A.png" and "maps\a.wav" share one data name. The same steps must have been used to name
// the files, or they are not found.
std::string HashedDataPath(const std::string& relativePath) {
    std::string form = relativePath;
    for (char& c : form) {
        c = LowerAscii(c);
        if (c == '/') c = '\\';
    }
    size_t dot = form.rfind('.');
    if (dot != std::string::npos) form.resize(dot);
    uint64_t hash = MurmurHash64A(form.data(), static_cast<int32_t>(form.size()), kDataNameSeed);
    // A 64-bit value has at most 16 hex digits. to_chars writes neither leading zeros nor a
    // terminator, so the end comes from result.ptr.
    char hex[17];
    auto result = std::to_chars(hex, hex + sizeof hex, hash, 16);
    return "Data\\" + std::string(hex, result.ptr);
}

namespace {
// 0 = no failure planned; else the byte count after which the write fails, plus 1.
std::atomic<size_t> g_FailAtomicWriteAfter{0};
}  // namespace

void FailNextAtomicWriteAfterBytes(size_t bytes) { g_FailAtomicWriteAfter = bytes + 1; }

// The text is chosen by the first word of the step names that WriteFileAtomically passes to its
// fail helpers; rewording a step there changes the message here. Creating the temporary file and
// setting its permissions fall through to the last text.
const char* SaveFailureText(const std::string& failedStep) {
    if (failedStep.starts_with("write") || failedStep.starts_with("sync")) return "NOT SAVED FAILED TO WRITE";
    if (failedStep.starts_with("close") || failedStep.starts_with("rename")) return "NOT SAVED FAILED TO CLOSE";
    return "NOT SAVED FAILED TO OPEN";
}

// The old target stays untouched until the rename, which replaces it in one step. The temporary
// file gets its name from the target and so lies in the same folder, as rename can't cross file
// systems. Each failure after its creation removes it again.
bool WriteFileAtomically(const std::string& nativeTarget, const std::string& text, std::string* failedStep) {
    // Taking the planned failure resets it, so it applies to one call only, even if that call
    // fails earlier for another reason.
    const size_t failAfter = g_FailAtomicWriteAfter.exchange(0);
    auto fail = [&](const char* step, int err) {
        if (failedStep) *failedStep = std::string(step) + " (" + std::strerror(err) + ")";
        return false;
    };
    std::string temp = nativeTarget + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return fail("create temporary file", errno);
    // The error number arrives as an argument, read before close and unlink can overwrite errno.
    auto abandon = [&](const char* step, int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(step, err);
    };
    // mkstemp creates the file readable and writable by its owner only; without this the saved
    // file would keep those permissions.
    if (::fchmod(fd, 0644) != 0) return abandon("set permissions", errno);
    size_t written = 0;
    while (written < text.size()) {
        size_t chunk = text.size() - written;
        if (failAfter) {
            if (written >= failAfter - 1) return abandon("write", ENOSPC);
            // With a failure planned after 10 bytes, failAfter is 11: a text of 25 bytes is first
            // cut to a chunk of 10, and once those are written the next round reports ENOSPC. A
            // text of 10 bytes or fewer is still saved.
            chunk = std::min(chunk, failAfter - 1 - written);
        }
        ssize_t n = ::write(fd, text.data() + written, chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return abandon("write", errno);
        if (n == 0) return abandon("write", EIO);
        written += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename; otherwise a power loss could leave the new
    // name on an incomplete file.
    if (::fsync(fd) != 0) return abandon("sync", errno);
    // After a failed close the descriptor must not be closed again, so this path and the next
    // remove the file themselves instead of calling abandon.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return fail("close", err);
    }
    if (::rename(temp.c_str(), nativeTarget.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return fail("rename", err);
    }
    return true;
}

// Tests the permission bits, not the caller's rights: true only for a regular file with no write
// bit for owner, group or others. A missing file gives false.
bool ReadOnlyOnDisk(const std::string& nativePath) {
    struct stat st;
    return ::stat(nativePath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

bool IsSafePackName(const std::string& packName) {
    if (packName.empty() || packName == "." || packName == "..") return false;
    return packName.find_first_of("/\\:") == std::string::npos;
}

// The file is looked for below the asset folder, but the returned path leaves that folder out. For
// pack "X" and "Maps\a.png" the result is "DLC\X\Data\" plus the hash if that file exists, else
// "DLC\X\Maps\a.png" with `found` false. A refused path or pack name gives an empty string, which
// callers must tell apart from a path.
std::string ResolvePath(const std::string& relativePath, bool* found, const std::string& packName) {
    if (found) *found = false;
    if (!IsContainedRelativePath(relativePath)) {
        Logger::Get() << "FileSystem::ResolvePath() refused a path outside the game folder: " << relativePath
                      << "\n";
        return std::string();
    }
    if (!packName.empty() && !IsSafePackName(packName)) {
        Logger::Get() << "FileSystem::ResolvePath() refused the pack name: " << packName << "\n";
        return std::string();
    }
    std::string hashed = HashedDataPath(relativePath);
    std::string prefix = packName.empty() ? std::string() : "DLC\\" + packName + "\\";
    if (FileExists(AssetFolder() + prefix + hashed)) {
        if (found) *found = true;
        return prefix + hashed;
    }
    return prefix + relativePath;
}

std::vector<std::string> ListDirectory(const std::string& folderPath, std::error_code* error) {
    std::vector<std::string> result;
    if (error) error->clear();
    if (IsZipPath(folderPath)) {
        try {
            std::string archive = ZipArchivePath(folderPath);
            std::string prefix = ZipInnerPath(folderPath) + "\\";
            platform::ZipReader reader(archive);
            platform::ZipEntry entry;
            while (reader.Next(entry)) {
                if (!entry.isFolder) continue;
                NormalizeZipPath(entry.name);
                // Two backslashes mean a folder one level below a top folder: "maps\one\" is kept,
                // "maps\" and "maps\one\sub\" are not. The prefix test then keeps those of the
                // folder asked for.
                if (std::count(entry.name.begin(), entry.name.end(), '\\') != 2) continue;
                if (entry.name.compare(0, prefix.size(), prefix) != 0) continue;
                result.push_back(archive + "\\" + entry.name);
            }
            LogZipTrouble(archive, reader);
        } catch (const std::exception&) {
            // An exception in mid-walk drops the names gathered so far, so a partial list is not
            // returned.
            result.clear();
        }
        return result;
    }
    bool needsSeparator = !folderPath.empty() && folderPath.back() != '\\' && folderPath.back() != '/';
    for (auto& name : platform::ListDirectory(folderPath, error))
        result.push_back(folderPath + (needsSeparator ? "\\" : "") + name);
    return result;
}

namespace {

// Reads in one go into either buffer type. The size from fstat fixes how many bytes are expected,
// and it is checked against the limit before any memory is reserved. Folders are refused, and
// fewer bytes than expected count as a failure.
template <typename Buffer>
bool ReadFileInto(const std::string& path, Buffer& out) {
    if (IsZipPath(path)) return ReadZipEntry(path, out);
    out.clear();
    std::string native = platform::NativePath(path);
    if (native.empty()) return false;
    int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size > kMaxReadBytes) {
        ::close(fd);
        Logger::Get() << "file too large to read: " << path << " (" << static_cast<unsigned long long>(size)
                      << " bytes)\n";
        return false;
    }
    try {
        out.resize(size);
        platform::PreferLargePages(out.data(), out.size());
    } catch (const std::bad_alloc&) {
        ::close(fd);
        Logger::Get() << "out of memory reading " << path << "\n";
        return false;
    }
    uint64_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, out.data() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        // A 0 here means the file ended earlier than fstat said; the comparison after the loop
        // reports it.
        if (n <= 0) break;
        got += static_cast<uint64_t>(n);
    }
    ::close(fd);
    if (got != size) {
        Logger::Get() << "short read of " << path << ": " << static_cast<unsigned long long>(got) << " of "
                      << static_cast<unsigned long long>(size) << " bytes\n";
        out.clear();
        return false;
    }
    return true;
}

// Walks the archive from its start for each call, comparing normalized names, until an entry with
// the wanted name reads well. On every failure `out` ends up empty, so a partly read entry does
// not reach the caller.
template <typename Buffer>
bool ReadZipEntryInto(const std::string& zipPath, Buffer& out) {
    out.clear();
    try {
        std::string archive = ZipArchivePath(zipPath);
        std::string inner = ZipInnerPath(zipPath);
        platform::ZipReader reader(archive);
        platform::ZipEntry entry;
        while (reader.Next(entry)) {
            NormalizeZipPath(entry.name);
            if (entry.name != inner) continue;
            switch (reader.ReadCurrent(out, kMaxReadBytes)) {
                case platform::ZipReadResult::Ok: return true;
                case platform::ZipReadResult::TooLarge:
                    Logger::Get() << "zip entry too large to read: " << zipPath << "\n";
                    break;
                case platform::ZipReadResult::NoMemory:
                    Logger::Get() << "out of memory reading " << zipPath << "\n";
                    break;
                default:
                    Logger::Get() << "zip entry could not be read: " << zipPath << " (" << reader.ErrorText()
                                  << ")\n";
                    break;
            }
            // A failed entry of the same name may be followed by a good one.
        }
        LogZipTrouble(archive, reader);
    } catch (const std::exception&) {
    }
    out.clear();
    return false;
}

}  // namespace

bool ReadFile(const std::string& path, FileBytes& out) { return ReadFileInto(path, out); }
bool ReadFile(const std::string& path, std::vector<uint8_t>& out) { return ReadFileInto(path, out); }

bool ReadFileBytes(const std::string& path, FileBytes& out) { return ReadFile(path, out); }
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out) { return ReadFile(path, out); }

bool ReadZipEntry(const std::string& zipPath, FileBytes& out) { return ReadZipEntryInto(zipPath, out); }
bool ReadZipEntry(const std::string& zipPath, std::vector<uint8_t>& out) { return ReadZipEntryInto(zipPath, out); }

// The hash covers the bytes exactly as read, the same ones that go into the stream.
bool ReadFileToStream(std::stringstream& stream, const std::string& path, uint64_t* contentHash) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes)) return false;
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (contentHash)
        *contentHash = MurmurHash64A(bytes.data(), static_cast<int32_t>(bytes.size()), kContentHashSeed);
    return true;
}

bool CopyFileToStream(std::stringstream& stream, const std::string& path, const std::string& keyName,
                      bool scrambled) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes)) return false;
    if (scrambled) UnscrambleWords(bytes, ScrambleKeyFromName(keyName));
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return true;
}

bool ReadScrambledFile(const std::string& path, const std::string& keyName, std::vector<uint8_t>& out) {
    if (!ReadFile(path, out)) return false;
    UnscrambleWords(out, ScrambleKeyFromName(keyName));
    return true;
}

bool ReadScrambledFile(const std::string& path, const std::string& keyName, FileBytes& out) {
    if (!ReadFile(path, out)) return false;
    UnscrambleWords(out.data(), out.size(), ScrambleKeyFromName(keyName));
    return true;
}

// The key is the length of the bare file name plus the sum of its lower-case characters:
// "Maps\AB.x" becomes "ab.x", which gives 4 + 97 + 98 + 46 + 120 = 365. The folder has no
// influence, but renaming the file changes the key.
uint64_t ScrambleKeyFromName(const std::string& keyName) {
    std::string name = keyName;
    for (char& c : name) {
        c = LowerAscii(c);
        if (c == '\\') c = '/';
    }
    size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    int64_t key = static_cast<int64_t>(name.size());
    // Characters count as signed bytes on every platform, so a byte of 0xE9 adds -23, not 233.
    for (char c : name) key += static_cast<int8_t>(c);
    return static_cast<uint64_t>(key);
}

void UnscrambleWords(std::vector<uint8_t>& bytes, uint64_t key) { UnscrambleWords(bytes.data(), bytes.size(), key); }

// Works in place on whole 8-byte words; of 20 bytes the first 16 are changed and the last 4 stay
// as they are. Below 8 bytes nothing happens, which also keeps the division by `words` from
// meeting zero. The arithmetic wraps at 64 bits on purpose of the unsigned types.
void UnscrambleWords(uint8_t* bytes, size_t size, uint64_t key) {
    int32_t n = static_cast<int32_t>(size);
    if (n < 8) return;
    uint64_t words = static_cast<uint64_t>(n / 8);
    uint64_t s = key * kScrambleMultiplier + kScrambleAddend;
    uint8_t* b = bytes;
    // The order from last to first matters, since a later step may move a word that an earlier one
    // has already placed.
    for (uint64_t i = words; i-- > 0;) {
        uint64_t t = s * i + kScrambleAddend;
        // With 3 words, i = 2 and t = 7, j is 1: the two words change places and each loses 7.
        // With t = 8, j is 2 as well, and the word loses 16, both subtractions falling on it.
        uint64_t j = t % words;
        uint64_t wi = LoadWord(b + 8 * i), wj = LoadWord(b + 8 * j);
        if (j == i) {
            StoreWord(b + 8 * i, wi - 2 * t);
        } else {
            StoreWord(b + 8 * i, wj - t);
            StoreWord(b + 8 * j, wi - t);
        }
    }
}

// Counts open brackets without parsing. Those inside strings are skipped, and a backslash hides
// the next character, so an escaped quote does not end the string: {"a]":[ reaches depth 2.
// Whether brackets match is left to the parser.
bool JsonNestingTooDeep(const std::string& text) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

bool LoadJsonFile(std::istream& stream, nlohmann::json& out) {
    if (stream.fail() || stream.bad()) return false;
    // The whole text is needed twice, once for the depth check and once for parsing, so it is
    // taken out of the stream first.
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (JsonNestingTooDeep(text)) {
        Logger::Get() << "ERROR loading json file: nested deeper than " << kMaxJsonDepth << " levels\n";
        return false;
    }
    std::istringstream in(text);
    try {
        in >> out;
        return true;
    } catch (const nlohmann::json::exception&) {
        Logger::Get() << "ERROR loading json file\n";
        return false;
    }
}

}  // namespace FileSystem

uint64_t MurmurHash64A(const void* key, int32_t length, uint32_t seed) {
    const uint64_t m = 0xc6a4a7935bd1e995ull;
    const int r = 47;
    uint64_t h = static_cast<uint64_t>(seed) ^ (static_cast<uint64_t>(static_cast<int64_t>(length)) * m);
    const uint8_t* data = static_cast<const uint8_t*>(key);
    const uint8_t* end = data + (length / 8) * 8;
    for (; data != end; data += 8) {
        uint64_t k;
        std::memcpy(&k, data, 8);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    // The 1 to 7 bytes behind the last full block enter by falling through the cases: a length of
    // 11 leaves 3, so bytes 2, 1 and 0 are mixed in, followed by one multiplication. A multiple of
    // 8 skips all of this.
    switch (length & 7) {
        case 7: h ^= static_cast<uint64_t>(data[6]) << 48; [[fallthrough]];
        case 6: h ^= static_cast<uint64_t>(data[5]) << 40; [[fallthrough]];
        case 5: h ^= static_cast<uint64_t>(data[4]) << 32; [[fallthrough]];
        case 4: h ^= static_cast<uint64_t>(data[3]) << 24; [[fallthrough]];
        case 3: h ^= static_cast<uint64_t>(data[2]) << 16; [[fallthrough]];
        case 2: h ^= static_cast<uint64_t>(data[1]) << 8; [[fallthrough]];
        case 1:
            h ^= static_cast<uint64_t>(data[0]);
            h *= m;
    }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

namespace {
uint32_t Read32(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}
}  // namespace

namespace {
enum class WavScan { Found, NotWav, NoDataChunk, PastEnd, HeadTooShort };

// The chunk walk of a WAV file of n bytes whose first `available` are at hand.
WavScan ScanWavChunks(const uint8_t* bytes, size_t available, uint64_t n, size_t& start, uint32_t& dataBytes) {
    start = 0;
    dataBytes = 0;
    if (!bytes || n < 4 || available < 4 || std::memcmp(bytes, "RIFF", 4) != 0) return WavScan::NotWav;
    // The first chunk follows the 12 bytes of the RIFF header. In a plain file the format chunk
    // takes 24 more, which puts "data" at 36 and the samples at 44.
    uint64_t pos = 12;
    for (;;) {
        if (pos > n || n - pos < 8) return WavScan::NoDataChunk;
        // From here on the 8 bytes of chunk name and size may be read. This result can only occur
        // when the head is shorter than the file.
        if (pos + 8 > available) return WavScan::HeadTooShort;
        if (std::memcmp(bytes + pos, "fmt ", 4) == 0) {
            // The 8 bytes of name and size plus a body of 18 make 26; any other size is taken as
            // the 16-byte body, making 24.
            pos += Read32(bytes + pos + 4) == 18 ? 26 : 24;
        } else if (std::memcmp(bytes + pos, "data", 4) == 0) {
            break;
        } else {
            // Other chunks are not skipped by their stated size but searched in steps of 4 bytes
            // until a known name turns up.
            pos += 4;
        }
    }
    const uint32_t size = Read32(bytes + pos + 4);
    // pos + 8 is at most n by the check in the loop, so the subtraction can't wrap. With n = 100
    // and pos = 36, up to 56 bytes of data are accepted.
    if (size > n - (pos + 8)) return WavScan::PastEnd;
    start = static_cast<size_t>(pos + 8);
    dataBytes = size;
    return WavScan::Found;
}
}  // namespace

WavData FindWavData(const uint8_t* bytes, size_t n, const std::string& path, size_t& start, uint32_t& dataBytes) {
    // Not a WAV (an Ogg file under a hashed name, say): the caller tries another reader.
    switch (ScanWavChunks(bytes, n, n, start, dataBytes)) {
        case WavScan::Found:
            return WavData::Found;
        case WavScan::NotWav:
            return WavData::NotWav;
        case WavScan::PastEnd:
            Logger::Get() << "WAV data chunk runs past the end of the file: " << path << "\n";
            return WavData::Broken;
        default:
            Logger::Get() << "WAV file has no complete data chunk: " << path << "\n";
            return WavData::Broken;
    }
}

// Only the chunk headers up to "data" must lie in the head; the samples may reach beyond it, and
// `start` counts from the beginning of the file. Nothing is logged on failure.
bool FindWavDataInHead(const uint8_t* head, size_t available, uint64_t fileSize, size_t& start, uint32_t& dataBytes) {
    if (ScanWavChunks(head, std::min<uint64_t>(available, fileSize), fileSize, start, dataBytes) == WavScan::Found)
        return true;
    start = 0;
    dataBytes = 0;
    return false;
}

// A null result has two meanings: with `frameCount` set to 0 the file could not be read or used,
// with `frameCount` unchanged it is not a WAV.
std::unique_ptr<uint8_t[]> LoadWavSamples(const std::string& path, uint32_t& frameCount) {
    FileSystem::FileBytes bytes;
    if (!FileSystem::ReadFile(path, bytes)) {
        frameCount = 0;
        return nullptr;
    }
    size_t start = 0;
    uint32_t size = 0;
    const WavData found = FindWavData(bytes.data(), bytes.size(), path, start, size);
    // Not a WAV: the frame count is left alone for the caller's other reader.
    if (found == WavData::NotWav) return nullptr;
    frameCount = 0;
    if (found != WavData::Found) return nullptr;
    // At least one byte is reserved, so an empty data chunk gives a valid pointer with 0 frames
    // instead of looking like a failure.
    std::unique_ptr<uint8_t[]> samples(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
    if (!samples) {
        Logger::Get() << "out of memory reading " << path << "\n";
        return nullptr;
    }
    if (size > 0) std::memcpy(samples.get(), bytes.data() + start, size);
    // A frame is 4 bytes; 10 bytes of data are all copied but count as 2 frames.
    frameCount = size / 4;
    return samples;
}

// The search goes on behind the inserted text, so a `to` that contains `from` can't loop for ever.
// It is a single pass: replacing "aa" by "a" in "aaa" leaves "aa".
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

// Takes apart the prefix that ResolvePath puts on: "DLC\X\Maps\a" gives pack "X" and path
// "Maps\a". With nothing behind the pack, as in "DLC\X", the path stays whole. The match is
// case-sensitive and needs the backslash.
DlcPathParts SplitDlcPath(const std::string& path) {
    DlcPathParts parts;
    if (path.compare(0, 4, "DLC\\") != 0) return parts;
    size_t slash = path.find('\\', 4);
    std::string pack = slash == std::string::npos ? path.substr(4) : path.substr(4, slash - 4);
    // A pack name steering outside DLC\ is no expansion path at all.
    if (!FileSystem::IsSafePackName(pack)) return parts;
    parts.pack = pack;
    parts.path = slash == std::string::npos ? path : path.substr(slash + 1);
    parts.isDlc = true;
    return parts;
}

// A relative folder, so paths built on it follow the working directory of the process.
std::string GameFolderPath() { return "."; }
