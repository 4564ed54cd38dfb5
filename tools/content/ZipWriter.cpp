/*
 * Builds a zip archive in memory and can save it to disk. Adding a file compresses it at once and
 * queues the result with the CRC and size of the original bytes, so errors in compression surface
 * there and not at the end. Finish then lays the queue out in order: a local header, name and data
 * per entry, the central directory that points back to those headers, and the end record. It
 * leaves the queue unchanged, so more entries can be added and the archive built again.
 */
#include "content/ZipWriter.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>

#include <fstream>
#include <stdexcept>

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Low half first, as zip is little-endian: 0x04034b50 comes out as 50 4B 03 04, the "PK"
// signature.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& in) {
    z_stream z{};
    // Negative window bits give a raw deflate stream with no zlib header or checksum, which is
    // what a zip entry holds; its CRC lives in the zip headers.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound is the worst-case size, so one deflate call with Z_FINISH can complete the
    // stream.
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(in.size())));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int r = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // Checked after deflateEnd, so a failed run still releases the encoder's state before the
    // throw.
    if (r != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

std::vector<uint8_t> Bzip2(const std::vector<uint8_t>& in) {
    // bzip2's documented worst case is 1% growth plus 600 bytes: 1000 bytes get room for 1610. The
    // variable goes in as the capacity and comes back as the compressed length.
    unsigned int size = static_cast<unsigned int>(in.size() + in.size() / 100 + 600);
    std::vector<uint8_t> out(size);
    int r = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                                     const_cast<char*>(reinterpret_cast<const char*>(in.data())),
                                     static_cast<unsigned int>(in.size()), 9, 0, 0);
    if (r != BZ_OK) throw std::runtime_error("bzip2 compression failed");
    out.resize(size);
    return out;
}

// Zip's LZMA method: a 4-byte header (encoder version, property size), the five
// LZMA1 property bytes, then the raw stream with its end marker (flag bit 1).
std::vector<uint8_t> Lzma(const std::vector<uint8_t>& in) {
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, 6)) throw std::runtime_error("lzma preset failed");
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    uint8_t props[5];
    if (lzma_properties_encode(filters, props) != LZMA_OK) throw std::runtime_error("lzma properties failed");
    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&strm, filters) != LZMA_OK) throw std::runtime_error("lzma encoder failed");
    // Version bytes 9 and 4, then the property size 5 as a little-endian 16-bit value.
    std::vector<uint8_t> out = {9, 4, 5, 0};
    out.insert(out.end(), props, props + 5);
    size_t headerSize = out.size();
    // The encoder is called once and must finish within this room, half as much again as the input
    // plus 1024 bytes. If it ran out, the result would not be LZMA_STREAM_END and the function
    // would throw.
    out.resize(headerSize + in.size() + in.size() / 2 + 1024);
    strm.next_in = in.data();
    strm.avail_in = in.size();
    strm.next_out = out.data() + headerSize;
    strm.avail_out = out.size() - headerSize;
    lzma_ret r = lzma_code(&strm, LZMA_FINISH);
    size_t written = out.size() - headerSize - strm.avail_out;
    lzma_end(&strm);
    if (r != LZMA_STREAM_END) throw std::runtime_error("lzma compression failed");
    out.resize(headerSize + written);
    return out;
}

// Zip's xz method: a whole .xz stream (a 1 MB dictionary keeps the encoder small).
std::vector<uint8_t> Xz(const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out(lzma_stream_buffer_bound(in.size()));
    size_t written = 0;
    if (lzma_easy_buffer_encode(1, LZMA_CHECK_CRC64, nullptr, in.data(), in.size(), out.data(), &written,
                                out.size()) != LZMA_OK)
        throw std::runtime_error("xz compression failed");
    out.resize(written);
    return out;
}

// The zip version a reader needs, times ten: 20 means 2.0 and 63 means 6.3. Both headers of an
// entry carry it, so a new method needs a case here as well as in AddFile.
uint16_t VersionNeeded(ZipWriter::Method method) {
    switch (method) {
        case ZipWriter::Method::Deflate: return 20;
        case ZipWriter::Method::Bzip2: return 46;
        case ZipWriter::Method::Lzma:
        case ZipWriter::Method::Xz: return 63;
        default: return 10;
    }
}

}  // namespace

void ZipWriter::AddFile(const std::string& name, const std::string& bytes, Method method) {
    AddFile(name, std::vector<uint8_t>(bytes.begin(), bytes.end()), method);
}

void ZipWriter::AddFile(const std::string& name, const std::vector<uint8_t>& bytes, Method method) {
    Entry e;
    e.name = name;
    e.method = method;
    e.size = static_cast<uint32_t>(bytes.size());
    // The CRC covers the uncompressed bytes, since a reader checks it after unpacking. An empty
    // file gives 0, even if data() is null.
    e.crc = static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    switch (method) {
        case Method::Stored: e.data = bytes; break;
        case Method::Deflate: e.data = Deflate(bytes); break;
        case Method::Bzip2: e.data = Bzip2(bytes); break;
        case Method::Lzma:
            e.data = Lzma(bytes);
            // Bit 1 tells the reader that the LZMA data ends with a marker; Finish copies the
            // flags into both headers.
            e.flags = 0x0002;
            break;
        case Method::Xz: e.data = Xz(bytes); break;
    }
    m_Entries.push_back(std::move(e));
}

// A folder keeps the defaults of Entry: stored, no data, size and CRC 0. The name is not altered,
// so the caller supplies the trailing slash.
void ZipWriter::AddFolder(const std::string& name) {
    Entry e;
    e.name = name;
    e.folder = true;
    m_Entries.push_back(std::move(e));
}

std::vector<uint8_t> ZipWriter::Finish() const {
    std::vector<uint8_t> out;
    // Runs parallel to m_Entries: offsets[i] is where the local header of entry i starts, needed
    // later by the directory.
    std::vector<uint32_t> offsets;
    const uint16_t dosTime = 0, dosDate = (1 << 5) | 1;  // 1980-01-01, so archives are reproducible
    for (const Entry& e : m_Entries) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        // The local header. CRC and sizes are known by now, so they go in directly and no data
        // descriptor has to follow the data.
        Put32(out, 0x04034b50);
        Put16(out, VersionNeeded(e.method));
        Put16(out, e.flags);
        Put16(out, static_cast<uint16_t>(e.method));
        Put16(out, dosTime);
        Put16(out, dosDate);
        Put32(out, e.crc);
        Put32(out, static_cast<uint32_t>(e.data.size()));
        Put32(out, e.size);
        Put16(out, static_cast<uint32_t>(e.name.size()));
        Put16(out, 0);
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), e.data.begin(), e.data.end());
    }
    uint32_t directoryStart = static_cast<uint32_t>(out.size());
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        const Entry& e = m_Entries[i];
        // The directory record repeats the local header's values, and the two must agree, so a
        // change to one loop usually needs the same change in the other.
        Put32(out, 0x02014b50);
        Put16(out, 63);  // made by: MS-DOS attributes, spec version 6.3
        Put16(out, VersionNeeded(e.method));
        Put16(out, e.flags);
        Put16(out, static_cast<uint16_t>(e.method));
        Put16(out, dosTime);
        Put16(out, dosDate);
        Put32(out, e.crc);
        Put32(out, static_cast<uint32_t>(e.data.size()));
        Put32(out, e.size);
        Put16(out, static_cast<uint32_t>(e.name.size()));
        // Four empty fields: extra length, comment length, disk number and internal attributes.
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        // MS-DOS attributes: 0x10 marks a folder, 0x20 an ordinary file (the archive bit).
        Put32(out, e.folder ? 0x10 : 0x20);
        Put32(out, offsets[i]);
        out.insert(out.end(), e.name.begin(), e.name.end());
    }
    uint32_t directorySize = static_cast<uint32_t>(out.size()) - directoryStart;
    // The end record, by which readers find the directory. The two zeros are disk numbers, and the
    // entry count appears twice, for this disk and for the whole archive.
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(m_Entries.size()));
    Put16(out, static_cast<uint32_t>(m_Entries.size()));
    Put32(out, directorySize);
    Put32(out, directoryStart);
    Put16(out, 0);
    return out;
}

bool ZipWriter::WriteTo(const std::string& diskPath) const {
    std::vector<uint8_t> bytes = Finish();
    std::ofstream file(diskPath, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a write error that shows up that late still turns the
    // result false.
    file.close();
    return static_cast<bool>(file);
}
