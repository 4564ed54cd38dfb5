#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A file on disk opened once and read in pieces at given offsets, so that
// several threads can each read their own piece of one large file at once.
// Archive entries are not served: they come whole through FileSystem::ReadFile.
class FilePieces {
public:
    FilePieces() = default;
    ~FilePieces();
    FilePieces(const FilePieces&) = delete;
    FilePieces& operator=(const FilePieces&) = delete;

    // False, and nothing open, for an archive path, a missing file, a folder or
    // a file over FileSystem::kMaxReadBytes (FileSystem::ReadFile says why).
    bool Open(const std::string& path);
    uint64_t Size() const { return m_Size; }
    // Reads exactly `count` bytes at `offset`; false on an error or a short read.
    // Different pieces may be read from different threads at once.
    bool ReadAt(uint64_t offset, void* out, size_t count) const;
    void Close();

private:
    int m_Fd = -1;
    uint64_t m_Size = 0;
};
