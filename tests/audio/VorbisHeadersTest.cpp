// The comment header check that runs before stb_vorbis sees a stream.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "audio/Sample.h"
#include "audio/VorbisHeaders.h"
#include "contentgen/AudioWriters.h"
#include "support/LogCapture.h"

namespace {

// A file that cannot be opened gives an empty vector, because a failed stream's iterator already
// equals the end iterator. Callers assert that the bytes are not empty, so a missing regression
// file cannot pass as a refused stream.
std::vector<uint8_t> Regression(const char* name) {
    std::ifstream in(std::string(KORVANE_SOURCE_DIR) + "/fuzz/regressions/ogg/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Two samples per frame. The values are a fixed pattern between -1000 and 999, so each run encodes
// the same input: sample 55 is 2035 % 2000 - 1000 = -965.
contentgen::Pcm Tone(size_t frames) {
    contentgen::Pcm pcm(frames * 2);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(static_cast<int>((i * 37) % 2000) - 1000);
    return pcm;
}

// Where the comment packet starts: the first page holds the 30-byte
// identification packet alone, the second page's body starts with the comments.
size_t CommentPacketStart(const std::vector<uint8_t>& ogg) {
    // An Ogg page header is 27 bytes plus one length byte per segment, and byte 26 holds the
    // segment count. With one segment the second page starts at 27 + 1 + 30 = 58.
    const size_t second = 27 + ogg[26] + 30;
    return second + 27 + ogg[second + 26];
}

// Low byte first: 1000000 (0xF4240) becomes 40 42 0F 00. The vector never grows here, so all four
// bytes from the offset must already exist.
void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The top byte is widened to unsigned before the shift, since 0x80 or more shifted by 24 does not
// fit a signed int.
uint32_t Le32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

}  // namespace

TEST(VorbisHeaders, TheCommentHeaderMustHoldWhatItClaims) {
    const std::vector<uint8_t> good = contentgen::MakeOgg(Tone(4410), 2, 44100, 5);
    const size_t comments = CommentPacketStart(good);
    // Proves the computed offset before the patches below rely on it; the packet's type byte comes
    // first, hence the + 1.
    ASSERT_EQ(std::string(good.begin() + comments + 1, good.begin() + comments + 7), "vorbis");
    const uint32_t vendorLength = Le32(good, comments + 7);
    // 11 is the type byte, the six letters and the four-byte vendor length. The comment count
    // follows the vendor string.
    const size_t countAt = comments + 11 + vendorLength;

    std::vector<uint8_t> vendorTooLong = good;
    PutLe32(vendorTooLong, comments + 7, 0xFFFFFFFFu);
    std::vector<uint8_t> millionComments = good;
    PutLe32(millionComments, countAt, 1000000);
    std::vector<uint8_t> commentTooLong = good;
    PutLe32(commentTooLong, countAt, Le32(good, countAt) + 1);  // one more than there are
    // Ends just before the count field, so the vendor string is whole but the count is gone.
    const std::vector<uint8_t> cutInComments(good.begin(), good.begin() + countAt);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool fits;
    };
    const Case cases[] = {
        {"a stream of ours", good, true},
        {"vendor string longer than the packet", vendorTooLong, false},
        {"a million comments in a small packet", millionComments, false},
        {"a comment past the packet's end", commentTooLong, false},
        {"cut off inside the comments", cutInComments, false},
        {"not Ogg", std::vector<uint8_t>(500, 0x5A), false},
        {"found by the fuzzer: stb_vorbis wrote outside its buffer", Regression("stb-vorbis-setup-crash.ogg"), false},
        {"found by the fuzzer: stb_vorbis read for seconds", Regression("slow-setup-in-stb-vorbis.ogg"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        EXPECT_EQ(VorbisCommentHeaderFits(c.bytes.data(), c.bytes.size()), c.fits);
    }
}

TEST(VorbisHeaders, ABrokenCommentHeaderIsRefusedBeforeDecodingWithALogLine) {
    const std::vector<uint8_t> crash = Regression("stb-vorbis-setup-crash.ogg");
    ASSERT_FALSE(crash.empty());
    testsupport::LogCapture log;
    std::unique_ptr<uint32_t[]> frames;
    uint32_t count = 0;
    int rate = 0;
    EXPECT_FALSE(Sample::DecodeOgg(crash.data(), crash.size(), frames, count, rate));
    EXPECT_EQ(count, 0u);
    EXPECT_NE(log.Text().find("Sample: refused an Ogg Vorbis stream whose comment header claims more than it holds"),
              std::string::npos);

    const std::vector<uint8_t> good = contentgen::MakeOgg(Tone(4410), 2, 44100, 5);
    EXPECT_TRUE(Sample::DecodeOgg(good.data(), good.size(), frames, count, rate));
    // Counted in frames, not samples: the 8820 interleaved samples of the tone are 4410 stereo
    // frames.
    EXPECT_EQ(count, 4410u);
}
