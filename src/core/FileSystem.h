#pragma once
#include <string>

// Every loader finds and reads its files through these stateless functions.
namespace FileSystem {

// A file (not a folder) exists at the game path.
bool FileExists(const std::string& path);

}  // namespace FileSystem
