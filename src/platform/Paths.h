#pragma once
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

// The game keeps paths as it names them, with backslashes ("Songs\\Tutorial\\song.json").
// These functions map them to the disk: each backslash becomes '/', a leading ".\\"
// is dropped, and a path missing as written is looked up component by component
// without regard to case.

// Maps a game path to a disk path; std::nullopt when the path is refused
// (a ".." component, or a drive prefix at the start or at any component).
// Absolute paths are kept as they are.
std::optional<std::string> NativePathChecked(const std::string& gamePath);

// As NativePathChecked, but a refused path maps to an empty string, which every
// OS call treats as missing.
std::string NativePath(const std::string& gamePath);

// Slash form of a path without any case lookup (for paths the game creates).
std::string SlashPath(const std::string& gamePath);

// Resolves a slash path case-insensitively when it does not exist as written.
// Returns the input unchanged when nothing matches.
std::string ResolveCase(const std::string& slashPath);

// A name that stays below the folder it is joined to: not rooted, no drive, no
// ".." component.
bool IsContainedName(const std::string& name);

// A regular file (not a folder) exists at the game path.
bool FileExistsOnDisk(const std::string& gamePath);
bool DirectoryExistsOnDisk(const std::string& gamePath);

// Names in a folder, sorted case-insensitively then by bytes so every listing
// (and everything built from one) comes out in the same order on every machine.
// When `error` is given it tells why the folder could not be listed (or was
// listed only in part); it is cleared when all went well.
std::vector<std::string> ListDirectory(const std::string& gamePath, std::error_code* error = nullptr);

// mkdir with the Windows error codes callers test: 0 created, 183 exists,
// 3 path not found or refused, anything else errno.
int CreateDirectoryWin(const std::string& gamePath);

// Forgets the cached folder listings (tests that rename folders).
void ClearCaseCache();

}  // namespace platform
