/*
 * Writes real zip archives into a temporary folder with ZipWriter, then asks FileSystem for their
 * entries through paths that run straight on from the archive's file name into the archive. The
 * fixture builds one well-formed Pack.zip for each test, and the expected contents come from the
 * same Payload calls that filled it. Later tests damage copies of that archive or build one with
 * escaping entry names, and use a log capture to tell failures that must be silent from those that
 * must leave a line.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "content/ZipWriter.h"
#include "core/FileSystem.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using Method = ZipWriter::Method;

namespace {

// Repeats the seed with a running number and cuts the result to exactly n bytes, so
// Payload("stored", 300) starts "stored0 stored1 " and may end in the middle of a word. The result
// depends on the arguments alone, which lets a test rebuild the expected bytes instead of keeping
// them.
std::string Payload(const std::string& seed, size_t n) {
    std::string s;
    for (size_t i = 0; s.size() < n; ++i) s += seed + std::to_string(i % 97) + " ";
    s.resize(n);
    return s;
}

// DLC/Pack.zip with explicit folder entries and one entry per method.
class ZipFixture : public ::testing::Test {
protected:
    // The DLC folder has to exist before WriteTo puts the archive there. A failed ASSERT in SetUp
    // makes gtest skip the test body, so no test runs against a half-built fixture.
    void SetUp() override {
        fs::create_directories(m_Dir.Path() / "DLC");
        ZipWriter zip;
        zip.AddFolder("Songs/");
        zip.AddFolder("Songs/A/");
        zip.AddFile("Songs/A/song.json", R"({"name": "a"})", Method::Deflate);
        zip.AddFile("Songs/A/stored.bin", Payload("stored", 300), Method::Stored);
        zip.AddFile("Songs/A/deflate.bin", Payload("deflate", 5000), Method::Deflate);
        zip.AddFolder("Songs/B/");
        zip.AddFile("Songs/B/bzip2.bin", Payload("bzip2", 5000), Method::Bzip2);
        zip.AddFile("Songs/B/lzma.bin", Payload("lzma", 5000), Method::Lzma);
        zip.AddFile("Songs/B/empty.bin", "", Method::Deflate);
        // Three separators deep, so a listing of Songs must leave this folder out. It is added
        // after the Songs/B entries, so the entries of Songs/A are not all next to each other.
        zip.AddFolder("Songs/A/Deep/");
        zip.AddFolder("Sounds/");
        zip.AddFolder("Sounds/X/");
        zip.AddFile("top.txt", "top", Method::Stored);
        ASSERT_TRUE(zip.WriteTo((m_Dir.Path() / "DLC" / "Pack.zip").string()));
        // Mixes both separators on purpose: a forward slash before DLC and a backslash after it.
        // Each path made by Path() therefore tests that lookups accept the mixture.
        m_Pack = m_Dir.Str() + "/DLC\\Pack.zip";
    }

    std::string Path(const std::string& inner) const { return m_Pack + "\\" + inner; }

    testsupport::TempDir m_Dir;
    std::string m_Pack;
};

}  // namespace

// The cases cover the four storage methods, an empty entry, names in another letter case, forward
// slashes inside the archive and doubled separators.
TEST_F(ZipFixture, ReadsEveryMethodAndBothPathForms) {
    struct Case {
        const char* inner;
        std::string expected;
    };
    const Case cases[] = {
        {"Songs\\A\\stored.bin", Payload("stored", 300)},   {"Songs\\A\\deflate.bin", Payload("deflate", 5000)},
        {"Songs\\B\\bzip2.bin", Payload("bzip2", 5000)},    {"SONGS/b/LZMA.BIN", Payload("lzma", 5000)},
        {"songs\\b\\empty.bin", ""},                         {"top.txt", "top"},
        {"Songs\\\\A\\\\song.json", R"({"name": "a"})"},
    };
    for (const auto& c : cases) {
        // The two stale bytes matter for empty.bin: its comparison with "" passes only if a
        // successful read replaces the old contents of the vector.
        std::vector<uint8_t> bytes{1, 2};
        ASSERT_TRUE(FileSystem::ReadZipEntry(Path(c.inner), bytes)) << c.inner;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.expected) << c.inner;
        ASSERT_TRUE(FileSystem::ReadFile(Path(c.inner), bytes)) << c.inner;
        EXPECT_TRUE(FileSystem::FileExists(Path(c.inner))) << c.inner;
    }
    // The whole path in the other form names the same entry.
    std::vector<uint8_t> upper, lower;
    // The two paths differ in letter case and in separators from DLC onwards. The temporary
    // folder's own prefix stays the same in both, since it names a real folder on disk.
    ASSERT_TRUE(FileSystem::ReadFile(m_Dir.Str() + "/DLC\\PACK.ZIP\\Songs\\A\\song.json", upper));
    ASSERT_TRUE(FileSystem::ReadFile(m_Dir.Str() + "/dlc/pack.zip/songs/a/song.json", lower));
    EXPECT_EQ(upper, lower);

    std::vector<uint8_t> bytes;
    EXPECT_FALSE(FileSystem::ReadZipEntry(Path("Songs\\A\\missing.bin"), bytes));
    EXPECT_FALSE(FileSystem::ReadZipEntry(Path("Songs\\A"), bytes));  // the folder entry has a separator
    // With its trailing separator the path matches the stored folder entry "Songs/A/". Nothing was
    // added as "Songs/C/", so the same form fails below.
    EXPECT_TRUE(FileSystem::FileExists(Path("Songs\\A\\")));
    EXPECT_FALSE(FileSystem::FileExists(Path("Songs\\C\\")));
    EXPECT_FALSE(FileSystem::FileExists(Path("Songs\\A\\missing.bin")));
}

TEST_F(ZipFixture, ListingGivesImmediateSubFoldersOfATopFolder) {
    // Listed paths begin with the archive path in the form ZipArchivePath gives it, so the
    // expected values are built from that call rather than from m_Pack.
    const std::string archive = FileSystem::ZipArchivePath(m_Pack);
    // "Songs/" has one separator and "Songs/A/Deep/" has three, so just the two folders with two
    // separators are returned. They come back in lower case with backslashes, although they were
    // stored as "Songs/A/" and "Songs/B/".
    EXPECT_EQ(FileSystem::ListDirectory(Path("Songs")),
              (std::vector<std::string>{archive + "\\songs\\a\\", archive + "\\songs\\b\\"}));
    EXPECT_EQ(FileSystem::ListDirectory(Path("sounds")), (std::vector<std::string>{archive + "\\sounds\\x\\"}));
    // The rule counts two separators, so below a top-level folder only the folder itself matches.
    EXPECT_EQ(FileSystem::ListDirectory(Path("Songs\\A")), (std::vector<std::string>{archive + "\\songs\\a\\"}));
    EXPECT_TRUE(FileSystem::ListDirectory(Path("Nothing")).empty());
}

TEST_F(ZipFixture, MissingCorruptAndTruncatedArchivesFailQuietlyOrWithALine) {
    const std::string whole = testsupport::ReadFile(m_Dir.Path() / "DLC" / "Pack.zip");
    ASSERT_FALSE(whole.empty());
    std::vector<uint8_t> bytes;
    {
        // The capture lives in its own block, so the text checked at the end comes from the
        // lookups in the missing archive and not from the broken ones further down.
        testsupport::LogCapture log;
        const std::string missing = m_Dir.Str() + "/DLC\\Missing.zip\\Songs\\A\\song.json";
        EXPECT_FALSE(FileSystem::ReadZipEntry(missing, bytes));
        EXPECT_FALSE(FileSystem::FileExists(missing));
        EXPECT_TRUE(FileSystem::ListDirectory(m_Dir.Str() + "/DLC\\Missing.zip\\Songs").empty());
        // A missing archive is an ordinary case and must stay silent. Logging just its path would
        // already fail here, because "Missing.zip" contains the searched word.
        EXPECT_EQ(log.Text().find("zip"), std::string::npos);
    }

    struct Broken {
        const char* name;
        std::string bytes;
    };
    std::string flipped = whole;
    // The deflate payload of deflate.bin sits after its local header; spoil it.
    size_t at = flipped.find("Songs/A/deflate.bin");
    ASSERT_NE(at, std::string::npos);
    // find() stops at the first occurrence of the name, which is in the local header; the zip
    // directory at the end of the file repeats it. The name is 19 characters long, so the damage
    // starts 11 bytes after it and covers 170 bytes. XOR with a non-zero value changes each of
    // them, while the directory stays intact.
    for (size_t i = at + 30; i < at + 200; ++i) flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
    const Broken broken[] = {
        {"Noise.zip", std::string(4096, '\x37')},
        {"Truncated.zip", whole.substr(0, whole.size() / 2)},
        {"Spoiled.zip", flipped},
    };
    for (const auto& b : broken) {
        testsupport::WriteFile(m_Dir.Path() / "DLC" / b.name, b.bytes);
        std::string base = m_Dir.Str() + "/DLC\\" + b.name;
        testsupport::LogCapture log;
        EXPECT_FALSE(FileSystem::ReadZipEntry(base + "\\Songs\\A\\deflate.bin", bytes)) << b.name;
        // A failed read must hand back no partial data. This matters most for Spoiled.zip, where
        // the entry is found and its data then turns out to be bad.
        EXPECT_TRUE(bytes.empty());
        // The directory of the spoiled archive is whole, so its entries can still be found and
        // listed. The noise has no directory at all, and cutting the file in half removes the one
        // at its end.
        if (std::string(b.name) != "Spoiled.zip") {
            EXPECT_FALSE(FileSystem::FileExists(base + "\\Songs\\A\\deflate.bin")) << b.name;
            EXPECT_TRUE(FileSystem::ListDirectory(base + "\\Songs").empty()) << b.name;
        }
        // Unlike a missing archive, a broken one has to leave a line in the log.
        EXPECT_NE(log.Text().find("zip"), std::string::npos) << b.name;
    }
    // Other entries of the spoiled archive still read.
    EXPECT_TRUE(FileSystem::ReadZipEntry(m_Dir.Str() + "/DLC\\Spoiled.zip\\top.txt", bytes));
    // A folder named like an archive.
    fs::create_directories(m_Dir.Path() / "DLC" / "Folder.zip");
    EXPECT_FALSE(FileSystem::ReadZipEntry(m_Dir.Str() + "/DLC\\Folder.zip\\x", bytes));
}

// The archive really contains entries under these names, so a failed lookup shows that the name
// was refused and not merely absent.
TEST(FileSystemZipNames, EscapingEntryNamesAreNeverListedOrMatched) {
    testsupport::TempDir dir;
    ZipWriter zip;
    zip.AddFolder("../");
    zip.AddFolder("../a/");
    zip.AddFile("../evil.txt", "evil");
    zip.AddFile("/abs.txt", "abs");
    zip.AddFile("C:/drive.txt", "drive");
    zip.AddFile("songs/../../x.txt", "x");
    zip.AddFolder("songs/");
    zip.AddFolder("songs/ok/");
    ASSERT_TRUE(zip.WriteTo((dir.Path() / "hostile.zip").string()));
    // The base already ends in a separator, so the cases that start with a slash or backslash
    // reach the lookup with two separators in a row.
    const std::string base = dir.Str() + "/hostile.zip\\";

    testsupport::LogCapture log;
    std::vector<uint8_t> bytes;
    for (const char* inner : {"..\\evil.txt", "\\abs.txt", "/abs.txt", "c:\\drive.txt", "songs\\..\\..\\x.txt"}) {
        EXPECT_FALSE(FileSystem::ReadZipEntry(base + inner, bytes)) << inner;
        EXPECT_FALSE(FileSystem::FileExists(base + inner)) << inner;
    }
    EXPECT_TRUE(FileSystem::ListDirectory(base + "..").empty());
    // Refusing some entries must not cost the archive its good ones: songs/ok/ is still listed
    // beside them.
    EXPECT_EQ(FileSystem::ListDirectory(base + "songs"),
              (std::vector<std::string>{FileSystem::ZipArchivePath(base) + "\\songs\\ok\\"}));
    EXPECT_NE(log.Text().find("zip entry refused"), std::string::npos);
}
