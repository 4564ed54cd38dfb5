#include "core/FileSystem.h"

#include "platform/Paths.h"

namespace FileSystem {

bool FileExists(const std::string& path) { return platform::FileExistsOnDisk(path); }

}  // namespace FileSystem
