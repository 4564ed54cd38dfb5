/*
 * Tests the path from a game file name to its bytes, and the way back to disk. Names are
 * normalized, split into expansion pack or zip parts and resolved to a hashed file if there is
 * one; contents are then read, unscrambled and parsed as JSON or WAV. Most tests walk a table of
 * cases against real files in a temporary folder. Path resolution also depends on the global
 * game's asset folder, which a scoped helper swaps in and restores.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "content/DataScramble.h"
#include "content/ZipWriter.h"
#include "core/FileSystem.h"
#include "core/Game.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using testsupport::WriteFile;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Points the game's asset folder at a folder for one test.
class ScopedAssetFolder {
public:
    explicit ScopedAssetFolder(const std::string& folder) : m_Previous(g_Game) {
        m_Game.m_AssetFolder = folder;
        g_Game = &m_Game;
    }
    // Runs before m_Game is destroyed, so g_Game no longer points at it by then.
    ~ScopedAssetFolder() { g_Game = m_Previous; }

private:
    Game m_Game;
    Game* m_Previous;
};

}  // namespace

TEST(FileSystemPaths, ZipPathPartsAndNormalForm) {
    struct Case {
        const char* path;
        bool isZip;
        const char* archive;
        const char* inner;
    };
    // Only one separator is dropped between archive and inner path, so the doubled one after
    // "P.Zip" leaves an inner path that begins with a backslash. A path ending at ".zip" is a zip
    // path with an empty inner part; one without ".zip" comes back whole, lowercased, as the
    // archive path.
    const Case cases[] = {
        {"DLC\\PACK.ZIP\\Songs\\A\\song.json", true, "dlc\\pack.zip", "songs\\a\\song.json"},
        {"dlc/pack.zip/songs/a/song.json", true, "dlc\\pack.zip", "songs\\a\\song.json"},
        {".\\DLC\\\\P.Zip\\\\Songs\\", true, ".\\dlc\\p.zip", "\\songs\\"},
        {"DLC\\P.zip", true, "dlc\\p.zip", ""},
        {"Songs\\A\\song.json", false, "songs\\a\\song.json", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileSystem::IsZipPath(c.path), c.isZip) << c.path;
        EXPECT_EQ(FileSystem::ZipArchivePath(c.path), c.archive) << c.path;
        EXPECT_EQ(FileSystem::ZipInnerPath(c.path), c.inner) << c.path;
    }
    // Pairs are folded in one pass from left to right, not until none is left: of the three
    // backslashes the first two become one and the third stays, which makes two. The two slashes
    // turn into backslashes and fold into one.
    std::string three = "A\\\\\\B//c";
    FileSystem::NormalizeZipPath(three);
    EXPECT_EQ(three, "a\\\\b\\c");
}

TEST(FileSystemPaths, HashedNamesReplaceAllAndSplitDlcPath) {
    // Pinned against an independent MurmurHash64A; the leading zero is dropped.
    EXPECT_EQ(MurmurHash64A("hello", 5, 0), 0x1e68d17c457bf117ull);
    EXPECT_EQ(MurmurHash64A("", 0, 0), 0ull);
    // Case, slash direction and extension do not enter the hash, so this .json and the .ogg on the
    // next line share one hashed name.
    EXPECT_EQ(FileSystem::HashedDataPath("Songs\\A\\song.json"), "Data\\f7a3dfeba260bf1");
    EXPECT_EQ(FileSystem::HashedDataPath("songs/a/SONG.ogg"), "Data\\f7a3dfeba260bf1");
    EXPECT_EQ(FileSystem::HashedDataPath("Songs\\A\\x.wav"), FileSystem::HashedDataPath("Songs\\A\\x.ogg"));
    // The name is cut at the dot even when the dot belongs to a folder, so "My.Folder\preview"
    // hashes as plain "songs\my".
    EXPECT_EQ(FileSystem::HashedDataPath("Songs\\My.Folder\\preview"), FileSystem::HashedDataPath("songs\\my"));
    EXPECT_TRUE(std::regex_match(FileSystem::HashedDataPath("x"), std::regex(R"(Data\\[1-9a-f][0-9a-f]*)")));

    struct ReplaceCase {
        const char *text, *from, *to, *expected;
    };
    // The search goes on behind the inserted text. "aab" becomes "ab" and stops there, though "ab"
    // would match again, and replacing "a" by "aa" ends at six letters instead of running forever.
    // An empty search text changes nothing.
    for (const auto& c : {ReplaceCase{"aab", "ab", "b", "ab"}, ReplaceCase{"aaa", "a", "aa", "aaaaaa"},
                          ReplaceCase{"x", "", "y", "x"}, ReplaceCase{"a\\\\\\b", "\\\\", "\\", "a\\\\b"}}) {
        std::string text = c.text;
        ReplaceAll(text, c.from, c.to);
        EXPECT_EQ(text, c.expected) << c.text;
    }

    struct SplitCase {
        const char* path;
        const char* inner;
        const char* pack;
        bool isDlc;
    };
    // The "DLC\" prefix is case-sensitive, so "dlc\P\x" is not split. A path that is no expansion
    // path gives empty parts, not the path itself, so callers must look at isDlc first. "DLC\P"
    // has nothing after the pack name and keeps its whole path.
    const SplitCase splits[] = {
        {"Sounds\\a.wav", "", "", false},
        {"DLC\\P\\Sounds\\a.wav", "Sounds\\a.wav", "P", true},
        {"dlc\\P\\x", "", "", false},
        {"DLC\\P", "DLC\\P", "P", true},
        {"DLC\\Pack.zip\\x", "x", "Pack.zip", true},
        // Pack names that would leave DLC\ are no expansion paths.
        {"DLC\\..\\..\\x", "", "", false},
        {"DLC\\.\\x", "", "", false},
        {"DLC\\\\x", "", "", false},
        {"DLC\\C:\\x", "", "", false},
        {"DLC\\a/../..\\x", "", "", false},
    };
    for (const auto& c : splits) {
        DlcPathParts parts = SplitDlcPath(c.path);
        EXPECT_EQ(parts.path, c.inner) << c.path;
        EXPECT_EQ(parts.pack, c.pack) << c.path;
        EXPECT_EQ(parts.isDlc, c.isDlc) << c.path;
    }
    EXPECT_EQ(GameFolderPath(), ".");
}

TEST(FileSystemPaths, ResolvePathPrefersHashedFilesAndRefusesEscapes) {
    testsupport::TempDir dir;
    ScopedAssetFolder asset(dir.Str() + "/");
    const std::string song = "Songs\\A\\song.json";
    const std::string hashed = FileSystem::HashedDataPath(song);
    struct Case {
        const char* pack;
        bool hashedPresent;
        std::string expected;
    };
    const Case cases[] = {
        {"", false, song},
        {"", true, hashed},
        {"P", false, "DLC\\P\\" + song},
        {"P", true, "DLC\\P\\" + hashed},
        {"Q.zip", false, "DLC\\Q.zip\\" + song},
        {"Q.zip", true, "DLC\\Q.zip\\" + hashed},
    };
    for (const auto& c : cases) {
        std::string pack = c.pack;
        // Both folders are emptied for each case; a hashed file left by an earlier row would
        // otherwise be found in a row that expects none.
        fs::remove_all(dir.Path() / "Data");
        fs::remove_all(dir.Path() / "DLC");
        if (c.hashedPresent) {
            // Drops the five characters of "Data\", since the file is created below with host path
            // parts.
            std::string h = hashed.substr(5);
            if (pack.empty()) WriteFile(dir.Path() / "Data" / h, "x");
            else if (pack == "P") WriteFile(dir.Path() / "DLC" / "P" / "Data" / h, "x");
            else {
                fs::create_directories(dir.Path() / "DLC");
                ZipWriter zip;
                // The entry is stored with a forward slash while the resolved path uses
                // backslashes, so the lookup has to treat the two alike.
                zip.AddFile("Data/" + h, "x");
                ASSERT_TRUE(zip.WriteTo((dir.Path() / "DLC" / "Q.zip").string()));
            }
        }
        // Starts as the opposite of the expected value, so a call that never sets it fails the
        // check.
        bool found = !c.hashedPresent;
        EXPECT_EQ(FileSystem::ResolvePath(song, &found, pack), c.expected) << pack << c.hashedPresent;
        EXPECT_EQ(found, c.hashedPresent) << pack;
        EXPECT_EQ(FileSystem::ResolvePath(song, nullptr, pack), c.expected);
    }

    testsupport::LogCapture log;
    struct Refused {
        const char* path;
        const char* pack;
    };
    // The first five rows leave the game folder through the path, the other four through the pack
    // name. "Songs\..\..\x" goes down one level and up two, so it ends outside. Each refusal
    // returns an empty path, clears `found` and logs one line, hence the count of 9 below.
    for (const auto& r : {Refused{"..\\x", ""}, Refused{"Songs\\..\\..\\x", ""}, Refused{"\\etc\\passwd", ""},
                          Refused{"/etc/passwd", ""}, Refused{"C:\\x", ""}, Refused{"Songs\\x", ".."},
                          Refused{"Songs\\x", "a\\b"}, Refused{"Songs\\x", "."}, Refused{"Songs\\x", "C:"}}) {
        bool found = true;
        EXPECT_EQ(FileSystem::ResolvePath(r.path, &found, r.pack), "") << r.path << " " << r.pack;
        EXPECT_FALSE(found);
    }
    EXPECT_EQ(testsupport::CountOf(log.Text(), "FileSystem::ResolvePath() refused"), 9);
    // An empty path reads as a missing file.
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(FileSystem::ReadFile("", bytes));
}

TEST(FileSystemScramble, RoundTripTailAndKeys) {
    const uint64_t key = FileSystem::ScrambleKeyFromName("song.json");
    for (size_t n : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 64u, 1001u}) {
        std::vector<uint8_t> original(n);
        for (size_t i = 0; i < n; ++i) original[i] = static_cast<uint8_t>(i * 37 + 11);
        std::vector<uint8_t> data = original;
        ScrambleWords(data, key);
        // Rounds down to whole 8-byte words: 1001 bytes give 1000, so the last byte has to come
        // through unchanged.
        size_t whole = n / 8 * 8;
        // The tail of n mod 8 bytes is never touched; under 8 bytes nothing changes.
        EXPECT_TRUE(std::equal(data.begin() + whole, data.end(), original.begin() + whole)) << n;
        if (n < 8) EXPECT_EQ(data, original) << n;
        if (n >= 16) EXPECT_NE(data, original) << n;
        FileSystem::UnscrambleWords(data, key);
        EXPECT_EQ(data, original) << n;
    }
    EXPECT_EQ(FileSystem::ScrambleKeyFromName("C:\\x\\SONG.JSON"), FileSystem::ScrambleKeyFromName("song.json"));
    // The value agrees with adding up the lower-case character codes, 927, plus 1 for each of the
    // 9 characters. The folder part does not count, as the lines around this one show.
    EXPECT_EQ(FileSystem::ScrambleKeyFromName("song.json"), 936u);
    EXPECT_EQ(FileSystem::ScrambleKeyFromName("a/b\\dlcinfo"), FileSystem::ScrambleKeyFromName("dlcinfo"));
    // Bytes count as signed.
    EXPECT_EQ(FileSystem::ScrambleKeyFromName("\xE9"), static_cast<uint64_t>(1 - 23));
}

TEST(FileSystemRead, DiskReadsStreamsAndScrambledFiles) {
    testsupport::TempDir dir;
    const std::string base = dir.Str() + "/";
    WriteFile(dir.Path() / "empty.bin", "");
    WriteFile(dir.Path() / "Mixed" / "File.TXT", "hello world");
    fs::create_directories(dir.Path() / "folder");

    // Starts non-empty, so reading the empty file has to clear it. An empty file counts as a
    // success, unlike a missing file or a folder.
    std::vector<uint8_t> bytes{1};
    EXPECT_TRUE(FileSystem::ReadFile(base + "empty.bin", bytes));
    EXPECT_TRUE(bytes.empty());
    // The file on disk is Mixed/File.TXT: the lookup has to ignore case and accept backslashes
    // even where the host file system does neither.
    EXPECT_TRUE(FileSystem::ReadFileBytes(base + "mixed\\file.txt", bytes));
    EXPECT_EQ(Text(bytes), "hello world");
    EXPECT_FALSE(FileSystem::ReadFile(base + "missing.bin", bytes));
    EXPECT_FALSE(FileSystem::ReadFile(base + "folder", bytes));
    EXPECT_TRUE(FileSystem::FileExists(base + "Mixed\\File.TXT"));
    EXPECT_FALSE(FileSystem::FileExists(base + "folder"));
    EXPECT_FALSE(FileSystem::FileExists(base + "missing.bin"));

    std::stringstream stream;
    uint64_t hash = 0;
    ASSERT_TRUE(FileSystem::ReadFileToStream(stream, base + "Mixed\\File.TXT", &hash));
    EXPECT_EQ(stream.str(), "hello world");
    EXPECT_EQ(hash, MurmurHash64A("hello world", 11, FileSystem::kContentHashSeed));

    // These 46 bytes are five whole words and a tail of six, so the round trip covers both the
    // scrambled part and the part left as it is.
    const std::string plain = R"({"name": "a scrambled song file", "tail": 123})";
    std::vector<uint8_t> scrambled = Bytes(plain);
    ScrambleWords(scrambled, FileSystem::ScrambleKeyFromName("song.json"));
    WriteFile(dir.Path() / "Data" / "abc", Text(scrambled));
    std::stringstream unscrambled, raw;
    // The key comes from the last part of the original name, passed separately, because the stored
    // name "abc" says nothing about it. The final flag chooses between unscrambled and raw bytes.
    ASSERT_TRUE(FileSystem::CopyFileToStream(unscrambled, base + "Data\\abc", "Songs\\X\\song.json", true));
    EXPECT_EQ(unscrambled.str(), plain);
    ASSERT_TRUE(FileSystem::CopyFileToStream(raw, base + "Data\\abc", "Songs\\X\\song.json", false));
    EXPECT_EQ(raw.str(), Text(scrambled));
    ASSERT_TRUE(FileSystem::ReadScrambledFile(base + "Data\\abc", "SONG.JSON", bytes));
    EXPECT_EQ(Text(bytes), plain);
    EXPECT_FALSE(FileSystem::CopyFileToStream(raw, base + "nothing", "x", true));
}

TEST(FileSystemRead, DiskListingJoinsNamesInOrder) {
    testsupport::TempDir dir;
    WriteFile(dir.Path() / "lst" / "b", "");
    WriteFile(dir.Path() / "lst" / "A", "");
    fs::create_directories(dir.Path() / "lst" / "C");
    const std::string folder = dir.Str() + "/lst";
    // The order ignores case: by plain byte values "C" would come before "b". Folders are listed
    // among the files.
    EXPECT_EQ(FileSystem::ListDirectory(folder),
              (std::vector<std::string>{folder + "\\A", folder + "\\b", folder + "\\C"}));
    EXPECT_EQ(FileSystem::ListDirectory(folder + "\\")[0], folder + "\\A");
    EXPECT_TRUE(FileSystem::ListDirectory(folder + "\\missing").empty());
}

TEST(FileSystemRead, LoadJsonFile) {
    testsupport::LogCapture log;
    nlohmann::json j;
    std::istringstream malformed(R"({"a": )");
    EXPECT_FALSE(FileSystem::LoadJsonFile(malformed, j));
    std::istringstream trailing(R"({"a": 1} and more)");
    ASSERT_TRUE(FileSystem::LoadJsonFile(trailing, j));
    EXPECT_EQ(j["a"], 1);
    std::istringstream failed("{}");
    failed.setstate(std::ios::failbit);
    EXPECT_FALSE(FileSystem::LoadJsonFile(failed, j));
    // Two of the three loads above fail, yet this line is logged only once.
    EXPECT_EQ(testsupport::CountOf(log.Text(), "ERROR loading json file\n"), 1);
}

namespace {

// Writes the low byte first, as RIFF sizes are stored: 10 becomes 0A 00 00 00.
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The declared size is passed apart from the body so that a case can claim more bytes than it
// holds. The tag must have four characters, hence the space in "fmt ".
std::string Chunk(const char* tag, const std::string& body, uint32_t declared) {
    std::string s(tag, 4);
    Put32(s, declared);
    return s + body;
}

std::string Riff(const std::string& chunks) {
    std::string s = "RIFF";
    // The RIFF size covers what follows it: the 4 bytes of "WAVE" and the chunks.
    Put32(s, static_cast<uint32_t>(chunks.size() + 4));
    return s + "WAVE" + chunks;
}

// A 40-byte fmt chunk, a LIST chunk of 8 bytes, then the data.
std::string WavBytes(const std::string& data, uint32_t declaredDataSize) {
    return Riff(Chunk("fmt ", std::string(40, '\x01'), 40) + Chunk("LIST", "INFOabcd", 8) +
                Chunk("data", data, declaredDataSize));
}

}  // namespace

TEST(FileSystemRead, LoadWavSamplesScansChunksAndChecksBounds) {
    testsupport::TempDir dir;
    const std::string data = "0123456789";
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        uint32_t frames;
    };
    // A frame is 4 bytes whatever the filler in the fmt chunk says: 10 bytes of data give 2
    // frames, the odd 2 not counting. Empty data still succeeds, with 0 frames. 0xFFFFFFF0 is
    // there for overflow: added to the data's offset of 84 in 32 bits it would wrap to 68, inside
    // the file. The last case ends at byte 82, after two of the four bytes of the data size.
    const Case cases[] = {
        {"good.wav", WavBytes(data, 10), true, 2},
        {"fmt18.wav", Riff(Chunk("fmt ", std::string(18, '\x02'), 18) + Chunk("data", "abcd", 4)), true, 1},
        {"empty-data.wav", WavBytes("", 0), true, 0},
        {"too-long.wav", WavBytes(data, 11), false, 0},
        {"huge-size.wav", WavBytes(data, 0xFFFFFFF0u), false, 0},
        {"no-data.wav", Riff(Chunk("fmt ", std::string(16, '\x02'), 16)), false, 0},
        {"header-only.wav", std::string("RIFF\x04\0\0", 7), false, 0},
        {"cut-in-size.wav", WavBytes(data, 10).substr(0, 12 + 48 + 16 + 6), false, 0},
    };
    testsupport::LogCapture log;
    for (const auto& c : cases) {
        WriteFile(dir.Path() / c.name, c.bytes);
        // A value no case expects, so a failed load has to set the count to 0 itself.
        uint32_t frames = 77;
        auto samples = LoadWavSamples(dir.Str() + "/" + c.name, frames);
        EXPECT_EQ(samples != nullptr, c.ok) << c.name;
        EXPECT_EQ(frames, c.frames) << c.name;
    }
    uint32_t frames = 77;
    auto samples = LoadWavSamples(dir.Str() + "/good.wav", frames);
    ASSERT_TRUE(samples);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(samples.get()), 10), data);
    // Five of the cases are refused, so at least five lines must mention WAV.
    EXPECT_GE(testsupport::CountOf(log.Text(), "WAV"), 5);

    // Not a WAV at all (an Ogg file, say): null, and the frame count is left alone.
    WriteFile(dir.Path() / "x.ogg", "OggS and more");
    frames = 77;
    EXPECT_EQ(LoadWavSamples(dir.Str() + "/x.ogg", frames), nullptr);
    EXPECT_EQ(frames, 77u);
    // The count is still 77 from the check above, so this shows that a missing file resets it to
    // 0, unlike a file of another format.
    EXPECT_EQ(LoadWavSamples(dir.Str() + "/missing.wav", frames), nullptr);
    EXPECT_EQ(frames, 0u);
}

TEST(FileSystemWrite, AtomicWriteReplacesWholeOrReportsTheFailedStep) {
    testsupport::TempDir dir;
    const std::string target = dir.Str() + "/save.json";
    std::string step;
    ASSERT_TRUE(FileSystem::WriteFileAtomically(target, "first", &step));
    ASSERT_TRUE(FileSystem::WriteFileAtomically(target, "second", &step));
    std::ifstream in(target);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "second");
    // Only the target is left: no temporary files beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

    // A missing parent folder is not created; the write fails at its first step and `step` names
    // it.
    EXPECT_FALSE(FileSystem::WriteFileAtomically(dir.Str() + "/missing/save.json", "x", &step));
    EXPECT_NE(step.find("create temporary file"), std::string::npos) << step;
    // A folder standing where the file should go: the rename fails, nothing is left behind.
    fs::create_directories(dir.Path() / "taken" / "inside");
    EXPECT_FALSE(FileSystem::WriteFileAtomically(dir.Str() + "/taken", "x", &step));
    EXPECT_NE(step.find("rename"), std::string::npos) << step;
    // The two entries are save.json from the first part and the folder "taken"; a third would be a
    // temporary file left over.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

TEST(JsonFiles, NestingDeeperThanTheCapIsRefusedWithALogLine) {
    const std::string deep = std::string(FileSystem::kMaxJsonDepth + 1, '[') + std::string(FileSystem::kMaxJsonDepth + 1, ']');
    const std::string atCap = std::string(FileSystem::kMaxJsonDepth, '[') + std::string(FileSystem::kMaxJsonDepth, ']');
    struct Case {
        const char* name;
        std::string text;
        bool tooDeep;
    };
    // Depth is counted on the raw text, so unclosed brackets count as well, while those inside
    // strings do not. The escaped quote must not end its string early.
    const Case cases[] = {
        {"flat", R"({"a": [1, 2, {"b": 3}]})", false},
        {"at the cap", atCap, false},
        {"one past the cap", deep, true},
        {"brackets inside strings", "[\"" + std::string(1000, '[') + "\\\"[\"]", false},
        {"unclosed but deep", std::string(100000, '{'), true},
    };
    for (const Case& c : cases) EXPECT_EQ(FileSystem::JsonNestingTooDeep(c.text), c.tooDeep) << c.name;

    testsupport::LogCapture log;
    std::stringstream stream(std::string(100000, '[') + std::string(100000, ']'));
    nlohmann::json out;
    EXPECT_FALSE(FileSystem::LoadJsonFile(stream, out));
    EXPECT_NE(log.Text().find("ERROR loading json file: nested deeper than 256 levels\n"), std::string::npos);
    // Exactly the cap is still accepted by the loader as well as by the check, and text after the
    // first value does not spoil the load.
    std::stringstream fine(atCap + " trailing words are left alone");
    EXPECT_TRUE(FileSystem::LoadJsonFile(fine, out));
}
