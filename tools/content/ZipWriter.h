#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes zip archives with stored, deflate, bzip2, LZMA and xz entries, so packs and
// test archives can use every method the game reads (libarchive writes only the
// first two). Names are written exactly as given.
class ZipWriter {
public:
    enum class Method : uint16_t { Stored = 0, Deflate = 8, Bzip2 = 12, Lzma = 14, Xz = 95 };

    void AddFile(const std::string& name, const std::string& bytes, Method method = Method::Deflate);
    void AddFile(const std::string& name, const std::vector<uint8_t>& bytes, Method method = Method::Deflate);
    // A folder entry: the name should end in "/"; it also gets the MS-DOS folder bit.
    void AddFolder(const std::string& name);

    // The whole archive.
    std::vector<uint8_t> Finish() const;
    // Writes Finish() to a disk file; false when that fails.
    bool WriteTo(const std::string& diskPath) const;

private:
    struct Entry {
        std::string name;
        Method method = Method::Stored;
        bool folder = false;
        uint16_t flags = 0;
        uint32_t crc = 0;
        uint32_t size = 0;
        std::vector<uint8_t> data;  // compressed
    };
    std::vector<Entry> m_Entries;
};
