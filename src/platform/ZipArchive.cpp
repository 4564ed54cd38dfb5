#include "platform/ZipArchive.h"

#include <algorithm>

#include <archive.h>
#include <archive_entry.h>
#include <lzma.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/Paths.h"

namespace platform {

namespace {

std::string ArchiveError(struct archive* a, const char* fallback) {
    const char* text = a ? archive_error_string(a) : nullptr;
    return text ? std::string(text) : std::string(fallback);
}

bool EndsInSeparator(const std::string& name) {
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

// libarchive turns every entry's DOS time into a time_t with mktime, and while TZ
// is unset glibc stats and re-reads /etc/localtime on each such call: walking a
// 1000-entry pack cost 6 ms instead of 1. Naming the same zone in TZ lets glibc
// load it once. Done before main, while no other thread can read the environment.
struct PinLocalTimeZone {
    PinLocalTimeZone() {
        if (!std::getenv("TZ")) ::setenv("TZ", ":/etc/localtime", 0);
    }
};
const PinLocalTimeZone g_PinLocalTimeZone;

// liblzma allocates the dictionary an LZMA entry asks for, and libarchive sets
// no limit: 767 bytes asked for 2 GB. xz's and 7-Zip's largest presets use 64 MB.
constexpr uint32_t kMaxLzmaDictionaryBytes = 256u << 20;

// libarchive gives liblzma no memory limit for xz entries either, and an xz
// stream names a dictionary in each of its blocks: they are decoded here under
// the same limit, plus room for the decoder's own state.
constexpr uint64_t kMaxXzMemoryBytes = uint64_t{kMaxLzmaDictionaryBytes} + (1u << 20);

// An LZMA entry's stored bytes start with the encoder version (2 bytes), the size
// of the properties (2 bytes, 5) and the properties: one byte, then the
// dictionary size (little-endian). False when those bytes cannot be read.
bool ReadLzmaDictionarySize(const std::string& nativePath, int64_t offset, uint32_t& dictionary) {
    if (offset < 0) return false;
    std::FILE* file = std::fopen(nativePath.c_str(), "rb");
    if (!file) return false;
    uint8_t head[9];
    const bool read = ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
                      std::fread(head, 1, sizeof head, file) == sizeof head;
    std::fclose(file);
    if (!read || head[2] != 5 || head[3] != 0) return false;
    dictionary = static_cast<uint32_t>(head[5]) | static_cast<uint32_t>(head[6]) << 8 |
                 static_cast<uint32_t>(head[7]) << 16 | static_cast<uint32_t>(head[8]) << 24;
    return true;
}

}  // namespace

bool IsEscapingEntryName(const std::string& name) {
    if (name.empty()) return false;
    if (name[0] == '/' || name[0] == '\\') return true;
    if (name.size() >= 2 && name[1] == ':') return true;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (end - start == 2 && name.compare(start, 2, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

ZipReader::ZipReader(const std::string& gamePath) {
    auto native = NativePathChecked(gamePath);
    struct stat st;
    if (!native || native->empty() || ::stat(native->c_str(), &st) != 0) {
        m_OpenResult = ZipOpenResult::Missing;
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        m_OpenResult = ZipOpenResult::Broken;
        m_ErrorText = "is a folder";
        return;
    }
    m_NativePath = *native;
    m_Archive = archive_read_new();
    if (!m_Archive) {
        m_OpenResult = ZipOpenResult::Broken;
        m_ErrorText = "out of memory";
        return;
    }
    archive_read_support_format_zip_seekable(m_Archive);
    if (archive_read_open_filename(m_Archive, native->c_str(), 64 * 1024) != ARCHIVE_OK) {
        m_ErrorText = ArchiveError(m_Archive, "cannot open");
        archive_read_free(m_Archive);
        m_Archive = nullptr;
        m_OpenResult = ZipOpenResult::Broken;
        return;
    }
    m_OpenResult = ZipOpenResult::Opened;
}

ZipReader::~ZipReader() {
    if (m_Archive) archive_read_free(m_Archive);
}

bool ZipReader::Next(ZipEntry& entry) {
    m_HasCurrent = false;
    if (!m_Archive || m_Broken) return false;
    for (;;) {
        struct archive_entry* e = nullptr;
        int r = archive_read_next_header(m_Archive, &e);
        if (r == ARCHIVE_EOF) return false;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            m_ErrorText = ArchiveError(m_Archive, "broken archive");
            m_Broken = true;
            return false;
        }
        const char* name = archive_entry_pathname(e);
        if (!name) name = archive_entry_pathname_utf8(e);
        if (!name) continue;
        std::string text(name);
        if (IsEscapingEntryName(text)) {
            m_RefusedNames.push_back(text);
            continue;
        }
        entry.name = std::move(text);
        entry.isFolder = archive_entry_filetype(e) == AE_IFDIR || EndsInSeparator(entry.name);
        entry.size = archive_entry_size_is_set(e) ? static_cast<int64_t>(archive_entry_size(e)) : -1;
        m_CurrentSize = entry.size;
        // libarchive names the entry's method in the format name ("ZIP 6.3 (lzma)")
        // and has just read its local header, so the stored bytes start here.
        const char* format = archive_format_name(m_Archive);
        m_CurrentIsLzma = format && std::strstr(format, "(lzma)");
        m_CurrentIsXz = format && std::strstr(format, "(xz)") && !archive_entry_is_encrypted(e);
        m_CurrentDataOffset = archive_filter_bytes(m_Archive, 0);
        m_HasCurrent = true;
        return true;
    }
}

ZipReadResult ZipReader::ReadCurrent(std::vector<uint8_t>& out, uint64_t maxBytes) {
    return ReadCurrentInto(out, maxBytes);
}

ZipReadResult ZipReader::ReadCurrent(Bytes& out, uint64_t maxBytes) { return ReadCurrentInto(out, maxBytes); }

bool ZipReader::LzmaDictionaryAllowed() {
    uint32_t dictionary = 0;
    if (!m_CurrentIsLzma || !ReadLzmaDictionarySize(m_NativePath, m_CurrentDataOffset, dictionary)) return true;
    if (dictionary <= kMaxLzmaDictionaryBytes) return true;
    m_ErrorText = "LZMA entry asks for a dictionary of " + std::to_string(dictionary) + " bytes, more than " +
                  std::to_string(kMaxLzmaDictionaryBytes);
    return false;
}

template <typename Buffer>
ZipReadResult ZipReader::ReadXzInto(Buffer& out, uint64_t maxBytes) {
    const bool sized = m_CurrentSize >= 0;
    const uint64_t limit = sized ? static_cast<uint64_t>(m_CurrentSize) : maxBytes;
    if (limit > maxBytes) return ZipReadResult::TooLarge;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(m_NativePath.c_str(), "rb"), &std::fclose);
    if (!file || m_CurrentDataOffset < 0 ||
        ::fseeko(file.get(), static_cast<off_t>(m_CurrentDataOffset), SEEK_SET) != 0) {
        m_ErrorText = "cannot read the xz entry's bytes";
        return ZipReadResult::DecodeError;
    }
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_stream_decoder(&stream, kMaxXzMemoryBytes, 0) != LZMA_OK) {
        m_ErrorText = "xz decoder did not start";
        return ZipReadResult::NoMemory;
    }
    const std::unique_ptr<lzma_stream, void (*)(lzma_stream*)> ender(&stream, &lzma_end);
    // The stream ends itself; what follows it in the file is the next entry.
    uint8_t in[64 * 1024];
    uint8_t chunk[64 * 1024];
    lzma_action action = LZMA_RUN;
    for (;;) {
        if (stream.avail_in == 0 && action == LZMA_RUN) {
            stream.next_in = in;
            stream.avail_in = std::fread(in, 1, sizeof in, file.get());
            if (stream.avail_in == 0) action = LZMA_FINISH;
        }
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        const lzma_ret result = lzma_code(&stream, action);
        const size_t n = sizeof chunk - stream.avail_out;
        if (out.size() + n > limit) {
            m_ErrorText = "entry holds " + std::to_string(limit) + "+ bytes, its header says " + std::to_string(limit);
            out.clear();
            return sized ? ZipReadResult::SizeMismatch : ZipReadResult::TooLarge;
        }
        try {
            out.insert(out.end(), chunk, chunk + n);
        } catch (const std::bad_alloc&) {
            out.clear();
            return ZipReadResult::NoMemory;
        }
        if (result == LZMA_STREAM_END) break;
        if (result == LZMA_OK) continue;
        out.clear();
        if (result == LZMA_MEM_ERROR) return ZipReadResult::NoMemory;
        m_ErrorText = result == LZMA_MEMLIMIT_ERROR
                          ? "xz entry needs " + std::to_string(lzma_memusage(&stream)) + " bytes of memory, more than " +
                                std::to_string(kMaxXzMemoryBytes)
                          : "xz decode error " + std::to_string(static_cast<int>(result));
        return ZipReadResult::DecodeError;
    }
    if (sized && out.size() != limit) {
        m_ErrorText = "entry holds " + std::to_string(out.size()) + " bytes, its header says " + std::to_string(limit);
        out.clear();
        return ZipReadResult::SizeMismatch;
    }
    return ZipReadResult::Ok;
}

template <typename Buffer>
ZipReadResult ZipReader::ReadCurrentInto(Buffer& out, uint64_t maxBytes) {
    out.clear();
    if (!m_HasCurrent || !m_Archive) return ZipReadResult::DecodeError;
    m_HasCurrent = false;
    if (!LzmaDictionaryAllowed()) return ZipReadResult::DecodeError;
    if (m_CurrentIsXz) return ReadXzInto(out, maxBytes);
    if (m_CurrentSize < 0) {
        // No stored size: grow up to the limit.
        uint8_t chunk[64 * 1024];
        for (;;) {
            la_ssize_t n = archive_read_data(m_Archive, chunk, sizeof chunk);
            if (n < 0) {
                m_ErrorText = ArchiveError(m_Archive, "decode error");
                return ZipReadResult::DecodeError;
            }
            if (n == 0) return ZipReadResult::Ok;
            if (out.size() + static_cast<uint64_t>(n) > maxBytes) return ZipReadResult::TooLarge;
            try {
                out.insert(out.end(), chunk, chunk + n);
            } catch (const std::bad_alloc&) {
                out.clear();
                return ZipReadResult::NoMemory;
            }
        }
    }
    uint64_t size = static_cast<uint64_t>(m_CurrentSize);
    if (size > maxBytes) return ZipReadResult::TooLarge;
    // The stored size is only the archive's word: a few hundred bytes may claim a
    // gigabyte. Up to kUpFrontBytes is taken at once, the rest as the bytes come.
    constexpr uint64_t kUpFrontBytes = 1u << 20;
    try {
        out.resize(std::min(size, kUpFrontBytes));
    } catch (const std::bad_alloc&) {
        out.clear();
        out.shrink_to_fit();
        return ZipReadResult::NoMemory;
    }
    uint64_t got = 0;
    while (got < size) {
        if (got == out.size()) {
            try {
                out.resize(std::min(size, out.size() * 2));
            } catch (const std::bad_alloc&) {
                out.clear();
                out.shrink_to_fit();
                return ZipReadResult::NoMemory;
            }
        }
        la_ssize_t n = archive_read_data(m_Archive, out.data() + got, out.size() - got);
        if (n < 0) {
            m_ErrorText = ArchiveError(m_Archive, "decode error");
            out.clear();
            return ZipReadResult::DecodeError;
        }
        if (n == 0) break;
        got += static_cast<uint64_t>(n);
    }
    if (got == size) {
        // The stream must end here too.
        uint8_t extra;
        la_ssize_t n = archive_read_data(m_Archive, &extra, 1);
        if (n < 0) {
            m_ErrorText = ArchiveError(m_Archive, "decode error");
            out.clear();
            return ZipReadResult::DecodeError;
        }
        if (n == 0) return ZipReadResult::Ok;
    }
    m_ErrorText = "entry holds " + std::to_string(got) + (got == size ? "+" : "") + " bytes, its header says " +
                  std::to_string(size);
    out.clear();
    return ZipReadResult::SizeMismatch;
}

}  // namespace platform
