#pragma once
#include <cstdint>
#include <istream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/Bytes.h"

// Every loader finds and reads its files through these stateless functions. Paths
// are game paths with backslashes; any path containing ".zip" is read from inside
// that archive; a pack's files live below "DLC\\<pack>\\"; shipped data files may
// sit under hashed names in a "Data\\" folder, some with scrambled bytes.
namespace FileSystem {

// Our own constants for hashed names, the optional content hash and scrambling.
// Content made for the game must be made with the same values.
constexpr uint32_t kDataNameSeed = 0x4B6F7276u;
constexpr uint32_t kContentHashSeed = 0x1D3A9E45u;
constexpr uint64_t kScrambleMultiplier = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kScrambleAddend = 0x2545F4914F6CDD1Dull;

// Nothing is read whole beyond this size.
constexpr uint64_t kMaxReadBytes = 1ull << 30;

// A file (not a folder) exists at the path; inside an archive, an entry of that name.
bool FileExists(const std::string& path);
bool ZipEntryExists(const std::string& zipPath);

bool IsZipPath(const std::string& path);
std::string ZipArchivePath(const std::string& path);
std::string ZipInnerPath(const std::string& path);
void NormalizeZipPath(std::string& path);

std::string HashedDataPath(const std::string& relativePath);
// The path to read for a data file of the base content (empty pack) or of a pack.
// A path that is absolute or has a ".." component, or a pack name that is not one
// plain folder name, gives an empty path and not found.
std::string ResolvePath(const std::string& relativePath, bool* found, const std::string& packName);

// Entries of a folder on disk (folder path joined with each name), or the immediate
// sub-folders of a top-level folder inside an archive. `error`, when given, tells
// why a folder on disk could not be listed (cleared when it could).
std::vector<std::string> ListDirectory(const std::string& folderPath, std::error_code* error = nullptr);

// A whole file's bytes; growing it does not clear what the read overwrites.
using FileBytes = platform::Bytes;

bool ReadFile(const std::string& path, FileBytes& out);
bool ReadFile(const std::string& path, std::vector<uint8_t>& out);
bool ReadFileBytes(const std::string& path, FileBytes& out);
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out);
bool ReadZipEntry(const std::string& zipPath, FileBytes& out);
bool ReadZipEntry(const std::string& zipPath, std::vector<uint8_t>& out);
bool ReadFileToStream(std::stringstream& stream, const std::string& path, uint64_t* contentHash = nullptr);
bool CopyFileToStream(std::stringstream& stream, const std::string& path, const std::string& keyName,
                      bool scrambled);
bool ReadScrambledFile(const std::string& path, const std::string& keyName, std::vector<uint8_t>& out);
bool ReadScrambledFile(const std::string& path, const std::string& keyName, FileBytes& out);

uint64_t ScrambleKeyFromName(const std::string& keyName);
void UnscrambleWords(std::vector<uint8_t>& bytes, uint64_t key);
void UnscrambleWords(uint8_t* bytes, size_t size, uint64_t key);

// Parses one JSON value from the stream; false (with a log line for a parse error,
// or for nesting deeper than kMaxJsonDepth).
bool LoadJsonFile(std::istream& stream, nlohmann::json& out);

// Game files nest a few levels; a file nested thousands deep would overflow the
// stack in the JSON library's recursive copy and dump.
constexpr int kMaxJsonDepth = 256;
// Arrays and objects of the text nest deeper than kMaxJsonDepth (strings skipped).
bool JsonNestingTooDeep(const std::string& text);

// Every save goes through here: the text goes to a temporary file beside the
// target (a disk path), is synced, and is renamed over the target, so the target
// is always the old file or the new one. On failure the temporary file is removed
// and failedStep (when given) names the step that failed, with its error.
bool WriteFileAtomically(const std::string& nativeTarget, const std::string& text,
                         std::string* failedStep = nullptr);
// The player-facing text of a failed save, by the step WriteFileAtomically
// named: "NOT SAVED FAILED TO OPEN", "... WRITE" or "... CLOSE".
const char* SaveFailureText(const std::string& failedStep);
// Test seam: the next atomic write stops after this many bytes with a write error,
// as a full disk would.
void FailNextAtomicWriteAfterBytes(size_t bytes);

// A regular file at the disk path whose mode bits allow no one to write it. A
// rename would replace it all the same, so savers ask this first and leave such
// a file as the player made it.
bool ReadOnlyOnDisk(const std::string& nativePath);

// True when the pack name is one plain folder or archive name.
bool IsSafePackName(const std::string& packName);

}  // namespace FileSystem

// The published MurmurHash64A.
uint64_t MurmurHash64A(const void* key, int32_t length, uint32_t seed);

// Interleaved 16-bit stereo sample bytes of a WAV file, or null; frameCount is set
// to the data size / 4 (0 when the file is missing or truncated).
std::unique_ptr<uint8_t[]> LoadWavSamples(const std::string& path, uint32_t& frameCount);

// Where the sample bytes of a WAV file in memory lie. NotWav for bytes that do
// not start with "RIFF" (the caller tries another reader); Broken, with a log
// line naming `path`, for a WAV without a complete data chunk.
enum class WavData { Found, NotWav, Broken };
WavData FindWavData(const uint8_t* bytes, size_t size, const std::string& path, size_t& start, uint32_t& dataBytes);
// The same search over the first `available` bytes of a file of `fileSize` bytes,
// without a log line: true when FindWavData on the whole file would give Found
// with this start and size; false when it would not or the head is too short to tell.
bool FindWavDataInHead(const uint8_t* head, size_t available, uint64_t fileSize, size_t& start, uint32_t& dataBytes);

void ReplaceAll(std::string& text, const std::string& from, const std::string& to);

struct DlcPathParts {
    std::string path;
    std::string pack;
    bool isDlc = false;
};
DlcPathParts SplitDlcPath(const std::string& path);

// Base folder of the user's files ("saves" lies below it).
std::string GameFolderPath();
