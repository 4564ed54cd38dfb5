#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bytes.h"

struct archive;

namespace platform {

// One entry of a zip archive as its central directory describes it.
struct ZipEntry {
    std::string name;      // as stored, separators untouched
    bool isFolder = false;  // a directory entry, or a name ending in a separator
    int64_t size = -1;      // uncompressed size; -1 when the archive does not say
};

enum class ZipOpenResult { Opened, Missing, Broken };
enum class ZipReadResult { Ok, DecodeError, TooLarge, NoMemory, SizeMismatch };

// Reads one zip archive from the start, entry by entry (stored, deflate, bzip2,
// LZMA and xz; an LZMA entry asking for a dictionary over 256 MB is refused
// unread, an xz entry needing more memory than that fails as it asks).
// Each reader opens the archive afresh; readers on different threads share
// nothing. Entries whose names could escape the archive's folder (absolute, with a
// drive prefix, or with a ".." component) are never handed out.
class ZipReader {
public:
    // gamePath is a game path (backslashes allowed, case looked up on disk).
    explicit ZipReader(const std::string& gamePath);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    ZipOpenResult OpenResult() const { return m_OpenResult; }

    // The next usable entry in archive order. False at the end, or when the archive
    // turns out broken (Broken() tells which).
    bool Next(ZipEntry& entry);
    bool Broken() const { return m_Broken; }

    // The bytes of the entry Next gave last. The buffer grows to the stored size
    // (the first megabyte at once) as the bytes arrive; anything but exactly that
    // many bytes is a failure.
    ZipReadResult ReadCurrent(std::vector<uint8_t>& out, uint64_t maxBytes);
    ZipReadResult ReadCurrent(Bytes& out, uint64_t maxBytes);

    // What went wrong last (libarchive's text), for log lines.
    const std::string& ErrorText() const { return m_ErrorText; }
    // Names skipped because they could escape the archive's folder.
    const std::vector<std::string>& RefusedNames() const { return m_RefusedNames; }

private:
    template <typename Buffer>
    ZipReadResult ReadCurrentInto(Buffer& out, uint64_t maxBytes);

    // False when the current entry is LZMA with a dictionary too large to allow.
    bool LzmaDictionaryAllowed();
    // The current xz entry decoded here, under a memory limit.
    template <typename Buffer>
    ZipReadResult ReadXzInto(Buffer& out, uint64_t maxBytes);

    struct archive* m_Archive = nullptr;
    std::string m_NativePath;
    ZipOpenResult m_OpenResult = ZipOpenResult::Missing;
    bool m_Broken = false;
    bool m_HasCurrent = false;
    int64_t m_CurrentSize = -1;
    bool m_CurrentIsLzma = false;
    bool m_CurrentIsXz = false;  // and not encrypted: libarchive refuses those itself
    int64_t m_CurrentDataOffset = -1;  // where the entry's stored bytes start in the file
    std::string m_ErrorText;
    std::vector<std::string> m_RefusedNames;
};

// An entry name that is absolute, carries a drive prefix or has a ".." component.
bool IsEscapingEntryName(const std::string& name);

}  // namespace platform
