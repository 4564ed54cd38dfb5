#include "audio/VorbisHeaders.h"

#include <cstring>
#include <vector>

namespace {

constexpr size_t kPageHeaderBytes = 27;

uint32_t ReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The second packet of the stream (the comment header), put together from its
// pages the way the decoder reads them: page after page, whatever the serial
// number. False when the bytes end first or a page is not an Ogg page.
bool SecondPacket(const uint8_t* bytes, size_t size, std::vector<uint8_t>& packet) {
    int packetIndex = 0;
    size_t pos = 0;
    while (pos + kPageHeaderBytes <= size) {
        if (std::memcmp(bytes + pos, "OggS", 4) != 0) return false;
        const size_t segments = bytes[pos + 26];
        const uint8_t* lacing = bytes + pos + kPageHeaderBytes;
        size_t body = pos + kPageHeaderBytes + segments;
        if (body > size) return false;
        for (size_t s = 0; s < segments; ++s) {
            const size_t length = lacing[s];
            if (body + length > size) return false;
            if (packetIndex == 1) packet.insert(packet.end(), bytes + body, bytes + body + length);
            body += length;
            // A lacing value under 255 ends the packet.
            if (length < 255 && ++packetIndex == 2) return true;
        }
        pos = body;
    }
    return false;
}

}  // namespace

bool VorbisCommentHeaderFits(const uint8_t* bytes, size_t size) {
    if (!bytes) return false;
    std::vector<uint8_t> packet;
    if (!SecondPacket(bytes, size, packet)) return false;
    // Type byte and "vorbis"; the decoder checks what they say.
    size_t pos = 7;
    // Takes a 32-bit length and that many bytes after it.
    const auto lengthAndBytes = [&packet, &pos]() {
        if (packet.size() - pos < 4) return false;
        const uint32_t length = ReadLe32(packet.data() + pos);
        pos += 4;
        if (packet.size() - pos < length) return false;
        pos += length;
        return true;
    };
    if (packet.size() < pos || !lengthAndBytes()) return false;  // the vendor string
    if (packet.size() - pos < 4) return false;
    const uint32_t comments = ReadLe32(packet.data() + pos);
    pos += 4;
    // Each comment takes four bytes at least, so the count is bounded by the packet.
    for (uint32_t i = 0; i < comments; ++i)
        if (!lengthAndBytes()) return false;
    return packet.size() - pos >= 1;  // the framing byte
}
