/*
 * Tests reading zip archives, from entry names and listing order to entries whose headers ask for
 * far too much memory. Archives come from the project's ZipWriter or from stored fuzzer files. A
 * reader opens in its constructor and reports through OpenResult; Next then steps to an entry, and
 * ReadCurrent unpacks that entry up to a byte limit. A refused or oversized entry must not stop
 * the walk, so the tests go on to its neighbours.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "content/ZipWriter.h"
#include "platform/ZipArchive.h"
#include "support/TestSupport.h"

// A name escapes if any component is exactly "..", if it begins with a separator, or if it has a
// drive prefix, with both slashes counting as separators. The path is not resolved first, so
// "a/.." is refused although it stays inside. "a..b" and "..." are ordinary names.
TEST(ZipArchive, EscapingNames) {
    struct Case {
        const char* name;
        bool escapes;
    };
    const Case cases[] = {
        {"songs/a/song.json", false}, {"songs/", false},   {"a..b/c", false},    {"...", false},
        {"", false},                  {"../x", true},      {"a/../../x", true},  {"a\\..\\x", true},
        {"..", true},                 {"a/..", true},      {"/etc/passwd", true}, {"\\x", true},
        {"C:/x", true},               {"c:x", true},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::IsEscapingEntryName(c.name), c.escapes) << c.name;
}

TEST(ZipArchive, EntriesInArchiveOrderWithFolderBitsAndSizes) {
    testsupport::TempDir dir;
    ZipWriter zip;
    zip.AddFolder("Songs/");
    zip.AddFile("Songs/a.txt", std::string(1000, 'a'), ZipWriter::Method::Lzma);
    zip.AddFile("Songs/", "", ZipWriter::Method::Stored);  // a "file" whose name ends in a separator
    ASSERT_TRUE(zip.WriteTo((dir.Path() / "Case.ZIP").string()));

    platform::ZipReader missing(dir.Str() + "/nothing.zip");
    EXPECT_EQ(missing.OpenResult(), platform::ZipOpenResult::Missing);
    platform::ZipEntry entry;
    // Next may be called on a reader that failed to open and simply reports no entry.
    EXPECT_FALSE(missing.Next(entry));

    platform::ZipReader reader(dir.Str() + "\\case.zip");  // case looked up on disk
    ASSERT_EQ(reader.OpenResult(), platform::ZipOpenResult::Opened);
    ASSERT_TRUE(reader.Next(entry));
    EXPECT_EQ(entry.name, "Songs/");
    EXPECT_TRUE(entry.isFolder);
    ASSERT_TRUE(reader.Next(entry));
    EXPECT_EQ(entry.name, "Songs/a.txt");
    EXPECT_FALSE(entry.isFolder);
    EXPECT_EQ(entry.size, 1000);
    std::vector<uint8_t> bytes;
    // One byte short of the entry's 1000. The refusal leaves the reader usable, as the next call
    // shows.
    EXPECT_EQ(reader.ReadCurrent(bytes, 999), platform::ZipReadResult::TooLarge);
    ASSERT_TRUE(reader.Next(entry));
    // Added as a file, but the trailing separator makes it a folder.
    EXPECT_TRUE(entry.isFolder);
    EXPECT_FALSE(reader.Next(entry));
    // Next returns false both at the end and on damage, so Broken is what tells the two apart.
    EXPECT_FALSE(reader.Broken());
}

TEST(ZipArchive, AnEntryClaimingAGigabyteIsNotGivenOneUpFront) {
    // Found by the fuzzer: 767 bytes whose entry header says almost 1 GB. Reading
    // it used to clear a gigabyte before the first byte came.
    platform::ZipReader reader(std::string(KORVANE_SOURCE_DIR) + "/fuzz/regressions/zip/entry-claims-a-gigabyte.zip");
    ASSERT_EQ(reader.OpenResult(), platform::ZipOpenResult::Opened);
    platform::ZipEntry entry;
    int claims = 0;
    while (reader.Next(entry)) {
        if (entry.isFolder) continue;
        // Counts entries that claim more than 16 MiB. The check after the loop fails if the
        // archive no longer holds one, since the capacity check would then prove little.
        if (entry.size > (16 << 20)) ++claims;
        std::vector<uint8_t> bytes;
        // The limit of 1 GiB lies above the claimed size, so the limit is not what keeps the
        // buffer small.
        const platform::ZipReadResult result = reader.ReadCurrent(bytes, 1ull << 30);
        // Capacity, not size, shows what was allocated. The vector is new for each entry, so
        // nothing carries over from an earlier one.
        EXPECT_LE(bytes.capacity(), 1u << 20) << entry.name;
        if (entry.size > (16 << 20)) EXPECT_NE(result, platform::ZipReadResult::Ok) << entry.name;
    }
    EXPECT_GT(claims, 0);
}

TEST(ZipArchive, AnLzmaEntryAskingForAHugeDictionaryIsRefusedUnread) {
    // Found by the fuzzer: the LZMA entry of a 767-byte archive asks for a 2 GB
    // dictionary, which liblzma allocated. The entries around it still read.
    platform::ZipReader reader(std::string(KORVANE_SOURCE_DIR) + "/fuzz/regressions/zip/lzma-dictionary-of-2gb.zip");
    ASSERT_EQ(reader.OpenResult(), platform::ZipOpenResult::Opened);
    platform::ZipEntry entry;
    int refused = 0;
    int read = 0;
    while (reader.Next(entry)) {
        if (entry.isFolder) continue;
        std::vector<uint8_t> bytes;
        const platform::ZipReadResult result = reader.ReadCurrent(bytes, 1ull << 30);
        if (entry.name == "Songs/B/lzma.bin") {
            // DecodeError and not TooLarge: the dictionary is refused, whatever the size of the
            // output.
            EXPECT_EQ(result, platform::ZipReadResult::DecodeError);
            // 2147483648 is 2 GiB and the limit, 268435456, is 256 MiB.
            EXPECT_EQ(reader.ErrorText(),
                      "LZMA entry asks for a dictionary of 2147483648 bytes, more than 268435456");
            ++refused;
        } else if (result == platform::ZipReadResult::Ok) {
            ++read;
        }
    }
    EXPECT_EQ(refused, 1);
    // Shows that the walk went on and that other files in the same archive could still be
    // unpacked.
    EXPECT_GE(read, 2);

    // An archive of ours with an LZMA entry (a dictionary of a few megabytes) reads.
    testsupport::TempDir dir;
    ZipWriter zip;
    zip.AddFile("Songs/a.txt", std::string(5000, 'a'), ZipWriter::Method::Lzma);
    ASSERT_TRUE(zip.WriteTo((dir.Path() / "ours.zip").string()));
    platform::ZipReader ours(dir.Str() + "/ours.zip");
    ASSERT_TRUE(ours.Next(entry));
    std::vector<uint8_t> bytes;
    EXPECT_EQ(ours.ReadCurrent(bytes, 1ull << 30), platform::ZipReadResult::Ok);
    EXPECT_EQ(bytes.size(), 5000u);
}

TEST(ZipArchive, AnXzEntryNeedingMoreMemoryThanTheLzmaLimitFailsAndOursRead) {
    // Its block asks for a 2 GB dictionary, which liblzma would have allocated
    // for libarchive. The entries around it still read.
    platform::ZipReader reader(std::string(KORVANE_SOURCE_DIR) + "/fuzz/regressions/zip/xz-dictionary-of-2gb.zip");
    ASSERT_EQ(reader.OpenResult(), platform::ZipOpenResult::Opened);
    struct Case {
        const char* name;
        platform::ZipReadResult result;
        size_t size;
    };
    // Listed in archive order, because the loop takes exactly one entry for each row.
    const Case cases[] = {
        {"Songs/A/song.json", platform::ZipReadResult::Ok, 12},
        {"Songs/B/xz.bin", platform::ZipReadResult::DecodeError, 0},
        {"Songs/B/after.bin", platform::ZipReadResult::Ok, 300},
    };
    platform::ZipEntry entry;
    for (const Case& c : cases) {
        ASSERT_TRUE(reader.Next(entry));
        EXPECT_EQ(entry.name, c.name);
        std::vector<uint8_t> bytes;
        EXPECT_EQ(reader.ReadCurrent(bytes, 1ull << 30), c.result) << c.name;
        // After a failure the output must be empty, so a caller cannot take part of an entry for
        // the whole.
        EXPECT_EQ(bytes.size(), c.size) << c.name;
        if (c.result != platform::ZipReadResult::Ok) {
            const std::string& text = reader.ErrorText();
            EXPECT_EQ(text.rfind("xz entry needs ", 0), 0u) << text;
            // 269484032 is 257 MiB, one more than the LZMA dictionary limit. The amount needed,
            // which stands between the two tested pieces, is left open.
            EXPECT_NE(text.find(" bytes of memory, more than 269484032"), std::string::npos) << text;
        }
    }
    EXPECT_FALSE(reader.Next(entry));

    // Ours (a 1 MB dictionary) read, through both buffers, and a short limit holds.
    testsupport::TempDir dir;
    ZipWriter zip;
    zip.AddFile("Songs/a.txt", std::string(200000, 'a'), ZipWriter::Method::Xz);
    zip.AddFile("Songs/b.txt", std::string(5000, 'b'), ZipWriter::Method::Xz);
    ASSERT_TRUE(zip.WriteTo((dir.Path() / "ours.zip").string()));
    platform::ZipReader ours(dir.Str() + "/ours.zip");
    ASSERT_TRUE(ours.Next(entry));
    // This entry goes into platform::Bytes and the next into a std::vector, so both kinds of
    // output are used.
    platform::Bytes big;
    EXPECT_EQ(ours.ReadCurrent(big, 1ull << 30), platform::ZipReadResult::Ok);
    EXPECT_EQ(big.size(), 200000u);
    EXPECT_EQ(big[199999], 'a');
    ASSERT_TRUE(ours.Next(entry));
    std::vector<uint8_t> small;
    // The entry has 5000 bytes, so a limit of 4999 is the largest that must still refuse it.
    EXPECT_EQ(ours.ReadCurrent(small, 4999), platform::ZipReadResult::TooLarge);
}
