/*
 * Holds one descriptor and the size taken at opening; opening drops any earlier file first, and
 * pieces are then read by absolute offset until the file is closed.
 */
#include "core/FilePieces.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/FileSystem.h"
#include "platform/Paths.h"

FilePieces::~FilePieces() { Close(); }

bool FilePieces::Open(const std::string& path) {
    Close();
    if (FileSystem::IsZipPath(path)) return false;
    const std::string native = platform::NativePath(path);
    if (native.empty()) return false;
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > FileSystem::kMaxReadBytes) {
        ::close(fd);
        return false;
    }
    m_Fd = fd;
    m_Size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool FilePieces::ReadAt(uint64_t offset, void* out, size_t count) const {
    if (m_Fd < 0) return false;
    auto* to = static_cast<uint8_t*>(out);
    size_t got = 0;
    while (got < count) {
        // pread takes its own offset and leaves the descriptor's position alone, so threads can
        // share it. A partial read continues at offset + got; a return of 0 means the file ended
        // before `count` bytes, which fails.
        const ssize_t n = ::pread(m_Fd, to + got, count - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

void FilePieces::Close() {
    if (m_Fd >= 0) ::close(m_Fd);
    m_Fd = -1;
    m_Size = 0;
}
