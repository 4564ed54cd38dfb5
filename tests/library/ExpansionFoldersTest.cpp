/*
 * Builds expansion packs on disk, as folders, zip archives or deliberately broken files, and
 * checks what DigUpDlcFolders makes of them. The small builders produce a pack's files as a map
 * from path to bytes, which the fixture writes out either as a folder or as one archive, so both
 * forms can carry the same content. A scan leaves its result in several places that have to agree:
 * the content roots, the map from product to folder, the installed products, the log and the
 * on-screen messages. The last test goes one step further and loads songs from the roots that the
 * scan registered.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "content/DataScramble.h"
#include "content/ZipWriter.h"
#include "core/CoreTestSupport.h"
#include "core/FileSystem.h"
#include "core/GameHelpers.h"
#include "library/LibraryStartup.h"
#include "library/LibraryTestSupport.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

using nlohmann::json;

namespace {

// Copies the characters only; no terminating zero ends up in the file.
std::vector<uint8_t> ExpansionBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The dlcinfo file is stored scrambled with a key made from its own name, so a test has to write
// it the same way for the scan to read it. tracknames.json and songdata.json are written as plain
// text.
std::vector<uint8_t> ScrambledInfo(const std::string& text) {
    std::vector<uint8_t> bytes = ExpansionBytes(text);
    ScrambleWords(bytes, FileSystem::ScrambleKeyFromName("dlcinfo"));
    return bytes;
}

// Version 1 is the one the scan accepts as current; the cases use 2 to get an out-of-date pack.
// The title is what the out-of-date report shows.
std::vector<uint8_t> InfoOf(int version, const std::string& title) {
    return ScrambledInfo(json{{"dlcVersion", version}, {"DLCTitle", title}}.dump());
}

// The product name is passed as JSON rather than as a string, so that a case can store a value of
// the wrong type, such as 42.
std::vector<uint8_t> NamesOf(const json& productName, const std::string& song = "") {
    json names = {{"DLCName", productName}, {"SongNames", json::array()}};
    if (!song.empty()) names["SongNames"].push_back(song);
    return ExpansionBytes(names.dump());
}

// Files of one expansion by path inside it (slashes).
using PackFiles = std::map<std::string, std::vector<uint8_t>>;

// The smallest pack that is up to date and names a product. Given a song, it adds the name to the
// list and a songdata.json in a folder of that name. Cases that need a damaged pack start from
// this map and replace or erase one entry.
PackFiles CurrentPack(const json& productName, const std::string& song = "") {
    PackFiles files = {{"dlcinfo", InfoOf(1, "A Pack")}, {"Songs/tracknames.json", NamesOf(productName, song)}};
    if (!song.empty()) files["Songs/" + song + "/songdata.json"] = ExpansionBytes(json{{"name", song}}.dump());
    return files;
}

// The builders are public because the lambdas in the case table call them on an ExpansionScanTest
// reference, which C++ would refuse for protected members.
class ExpansionScanTest : public LibraryTest {
public:
    void Folder(const std::string& name, const PackFiles& files) {
        for (const auto& [path, bytes] : files)
            ASSERT_TRUE(contentgen::WriteBytes(Abs("DLC/" + name + "/" + path), bytes));
    }
    // The name is used as given, extension included, so a case decides how the archive is spelled
    // on disk. Entries are added in the sorted order of the map, with forward slashes in their
    // paths.
    void Archive(const std::string& name, const PackFiles& files) {
        ZipWriter zip;
        for (const auto& [path, bytes] : files) zip.AddFile(path, bytes);
        ASSERT_TRUE(contentgen::WriteBytes(Abs("DLC/" + name), zip.Finish()));
    }
    void Raw(const std::string& relative, const std::string& bytes) { Write(relative, bytes); }
};

// One disk layout and everything the scan must leave behind. Log lines need only appear in this
// order, with others between them, while roots, folders and messages must match exactly.
struct ScanCase {
    const char* what;
    std::function<void(ExpansionScanTest&)> build;
    // The first root is always the empty one, which stands for the base content; the expansions
    // follow in the order they were found.
    std::vector<std::string> roots;
    std::map<std::string, std::string> folders;  // product -> folder or archive
    std::vector<std::string> logLines;           // in this order
    std::vector<std::string> messages;           // every on-screen message, in order
};

}  // namespace

// Covers duplicates, outdated and damaged packs, and entries that are not packs. The table shows
// two separate decisions: a pack becomes a content root even when its dlcinfo or song names cannot
// be read, but it enters the product map only with a readable string as its product name. A
// duplicate gets neither.
TEST_F(ExpansionScanTest, EveryExpansionIsRegisteredOnceWithItsReports) {
    // Paths in the log use backslashes, so the expected texts are built the same way.
    const std::string dlc = m_Game->m_AssetFolder + "DLC\\";
    const ScanCase cases[] = {
        {"two folders with one product name: the first listed wins",
         [](ExpansionScanTest& t) {
             // Beta is written first and Alpha still wins, so creation order does not decide which
             // of the two counts.
             t.Folder("Beta", CurrentPack("Dup"));
             t.Folder("Alpha", CurrentPack("Dup"));
         },
         {"", "Alpha"},
         {{"Dup", "Alpha"}},
         {"\tfound folder " + dlc + "Alpha\n", "\tadding owneddlc Dup\n", "\tadding installed dlc folder Alpha\n",
          "\tfound folder " + dlc + "Beta\n", "\tignoring duplicate dlc: Dup in Beta\n"},
         {"ignoring duplicate dlc: ", "Dup", " in ", "Beta", "\n"}},
        {"a folder and an archive of one product: the folder wins",
         [](ExpansionScanTest& t) {
             // Mine.zip would come before Zed by name. The folder wins all the same, because the
             // pass over folders is finished before the archives are looked at.
             t.Archive("Mine.zip", CurrentPack("Mine"));
             t.Folder("Zed", CurrentPack("Mine"));
         },
         {"", "Zed"},
         {{"Mine", "Zed"}},
         {"\tadding installed dlc folder Zed\n", "\tfound folder " + dlc + "Mine.zip\n",
          "\tignoring duplicate dlc: Mine in Mine.zip\n"},
         {"ignoring duplicate dlc: ", "Mine", " in ", "Mine.zip", "\n"}},
        {"an upper-case extension is an archive all the same",
         [](ExpansionScanTest& t) { t.Archive("PACK.ZIP", CurrentPack("Packed")); },
         {"", "PACK.ZIP"},
         {{"Packed", "PACK.ZIP"}},
         {"\tdlcinfo file loaded.  ", "\tdlc version 1\n", "\tadding owneddlc Packed\n",
          "\tadding installed dlc folder PACK.ZIP\n"},
         {}},
        {"another version is out of date and still registered",
         [](ExpansionScanTest& t) {
             // The version differs but the title is readable, so the report shows the title. The
             // pack is registered in spite of it.
             PackFiles files = CurrentPack("Older", "OldSong");
             files["dlcinfo"] = InfoOf(2, "Old Pack");
             t.Folder("Older", files);
         },
         {"", "Older"},
         {{"Older", "Older"}},
         {"\tdlc version 2\n", "Out-of-date DLC found: Old Pack\n", "\tadding owneddlc Older\n"},
         {"Out-of-date DLC found.  Please update: ", "Old Pack", "\n"}},
        {"no dlcinfo: the path is the title",
         [](ExpansionScanTest& t) {
             // Without dlcinfo there is no version to match and no title to show, so the pack
             // counts as out of date and its path is reported instead. Its product name comes from
             // tracknames.json and is not affected.
             PackFiles files = CurrentPack("Bare");
             files.erase("dlcinfo");
             t.Folder("Bare", files);
         },
         {"", "Bare"},
         {{"Bare", "Bare"}},
         {"\tdlcinfo file: " + dlc + "Bare\\dlcinfo\n", "Out-of-date DLC found: " + dlc + "Bare\n"},
         {"Out-of-date DLC found.  Please update: ", dlc + "Bare", "\n"}},
        {"no product name: a content root without songs",
         [](ExpansionScanTest& t) {
             // The DLCName key is absent here, and in the next pack it is a number. Both have a
             // valid dlcinfo, so neither is reported as out of date; they merely lack a product.
             t.Folder("Plain", {{"dlcinfo", InfoOf(1, "Plain")},
                                {"Songs/tracknames.json", ExpansionBytes(R"({"SongNames": ["X"]})")}});
             t.Folder("Numbered", CurrentPack(42));
         },
         {"", "Numbered", "Plain"},
         {},
         {"\tadding installed dlc folder Numbered\n", "\tloaded\n", "\tadding installed dlc folder Plain\n"},
         {}},
        {"no DLC folder: the base content only",
         [](ExpansionScanTest&) {},
         {""},
         {},
         {"digging up dlc folders\n", "\tdlcsFolder " + dlc + "\n", "\tno dlc folders: cannot list " + dlc + "\n",
          "\tno dlc archives: cannot list " + dlc + "\n"},
         {}},
        {"a folder named like an archive is one content root, read as neither",
         [](ExpansionScanTest& t) { t.Folder("Extra.zip", CurrentPack("Extra")); },
         {"", "Extra.zip"},
         {},
         {"\tfound folder " + dlc + "Extra.zip\n", "\tadding installed dlc folder Extra.zip\n"},
         {"Out-of-date DLC found.  Please update: ", dlc + "Extra.zip", "\n"}},
        {"a dlcinfo that is not JSON hides nothing listed after it",
         [](ExpansionScanTest& t) {
             // The text is cut off before it is scrambled, so it unscrambles properly and fails
             // only as JSON. The pack is then treated like one without dlcinfo, and the scan goes
             // on to B2.
             PackFiles broken = CurrentPack("Broken");
             broken["dlcinfo"] = ScrambledInfo("{\"dlcVersion\": 1,");
             t.Folder("A1", broken);
             t.Folder("B2", CurrentPack("Fine"));
         },
         {"", "A1", "B2"},
         {{"Broken", "A1"}, {"Fine", "B2"}},
         {"invalid JSON in " + dlc + "A1\\dlcinfo\n", "Out-of-date DLC found: " + dlc + "A1\n",
          "\tadding owneddlc Broken\n", "\tadding owneddlc Fine\n"},
         {"Out-of-date DLC found.  Please update: ", dlc + "A1", "\n"}},
        {"song names that are not JSON give no product name",
         [](ExpansionScanTest& t) {
             // Here dlcinfo is intact and only the song names are cut off, so there is no
             // out-of-date message. The archive stays a content root without a product, and the
             // next archive is still read.
             PackFiles files = CurrentPack("Lost");
             files["Songs/tracknames.json"] = ExpansionBytes("{\"DLCName\": \"Lost\"");
             t.Archive("Names.zip", files);
             t.Archive("Next.zip", CurrentPack("Next"));
         },
         {"", "Names.zip", "Next.zip"},
         {{"Next", "Next.zip"}},
         {"invalid JSON in " + dlc + "Names.zip\\Songs\\tracknames.json\n",
          "\tadding installed dlc folder Names.zip\n", "\tadding owneddlc Next\n"},
         {}},
        {"a corrupt archive: out of date, a content root without songs",
         [](ExpansionScanTest& t) {
             // The bytes begin with the signature of a zip entry but hold no archive. The
             // extension alone makes it a candidate, so it is reported and kept as a root, and
             // Ok.zip after it is registered as usual.
             t.Raw("DLC/Junk.zip", "PK\x03\x04 this is not an archive");
             t.Archive("Ok.zip", CurrentPack("Ok"));
         },
         {"", "Junk.zip", "Ok.zip"},
         {{"Ok", "Ok.zip"}},
         {"Out-of-date DLC found: " + dlc + "Junk.zip\n", "\tadding installed dlc folder Junk.zip\n",
          "\tadding owneddlc Ok\n"},
         {"Out-of-date DLC found.  Please update: ", dlc + "Junk.zip", "\n"}},
        {"files that are neither folders nor archives are left alone",
         [](ExpansionScanTest& t) {
             // The second file is named "zip" without a dot, so it has no extension and does not
             // count as an archive.
             t.Raw("DLC/readme.txt", "hello");
             t.Raw("DLC/zip", "not one");
         },
         {""},
         {},
         {},
         {}},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the packs of the previous case. For the case without a DLC folder, this is the
        // whole setup.
        std::filesystem::remove_all(Abs("DLC"));
        c.build(*this);
        // Called to empty the queue, so the comparison at the end sees this case's messages only.
        TakeScreenMessages(*m_Game);
        // The "stale" entry must be gone afterwards: a scan rebuilds the list instead of adding to
        // it. The product map still holds the previous case's entries and has to be rebuilt
        // likewise.
        m_Game->m_ContentRoots = {"", "stale"};
        testsupport::LogCapture capture;
        DigUpDlcFolders();
        const std::string log = capture.Text();

        EXPECT_EQ(m_Game->m_ContentRoots, c.roots);
        EXPECT_EQ(m_Game->m_DlcFolderByName, c.folders);
        // The installed products must be the empty base product plus the keys of the folder map,
        // which std::map yields in sorted order.
        std::vector<std::string> products = {""};
        for (const auto& [product, folder] : c.folders) products.push_back(product);
        std::vector<std::string> installed = ProductManager::Get().m_InstalledProducts;
        // Sorting skips the first element, because the base product has to be in front already.
        // The order of the others is not part of the check.
        std::sort(installed.begin() + 1, installed.end());
        EXPECT_EQ(installed, products);
        size_t at = 0;
        for (const std::string& line : c.logLines) {
            const size_t found = log.find(line, at);
            EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\nlog:\n" << log;
            // The position moves on only after a match, so one missing line does not make the
            // lines after it fail as well.
            if (found != std::string::npos) at = found + line.size();
        }
        EXPECT_EQ(TakeScreenMessages(*m_Game), c.messages);
    }
}

// A DLC folder that is there but cannot be read: each pass says so once, with
// the folder and the reason, and registers nothing.
TEST_F(ExpansionScanTest, AnUnreadableExpansionFolderIsReportedOncePerPass) {
    const std::string dlc = m_Game->m_AssetFolder + "DLC\\";
    Folder("Pack", CurrentPack("Pack"));
    Archive("Zipped.zip", CurrentPack("Zipped"));
    namespace fs = std::filesystem;
    // The permissions go only after both packs are written. The folder then exists with content,
    // which separates this case from a missing folder.
    fs::permissions(Abs("DLC"), fs::perms::none);
    std::string log;
    {
        // A privileged process can ignore permission bits, and the listing would then succeed. The
        // guard has to be active for the scan to meet the refusal at all, and it covers just this
        // block.
        testsupport::ScopedPermissionChecks obeyed;
        ASSERT_TRUE(obeyed.Active());
        testsupport::LogCapture capture;
        DigUpDlcFolders();
        log = capture.Text();
    }
    // Access is given back so that the folder can be listed and removed again when the test cleans
    // up.
    fs::permissions(Abs("DLC"), fs::perms::owner_all);

    EXPECT_EQ(m_Game->m_ContentRoots, std::vector<std::string>{""});
    EXPECT_TRUE(m_Game->m_DlcFolderByName.empty());
    // The wording of the reason depends on the platform, so it is taken from the standard library
    // instead of being written out.
    const std::string reason = std::make_error_code(std::errc::permission_denied).message();
    for (const char* pass : {"folders", "archives"}) {
        const std::string line = "\tno dlc " + std::string(pass) + ": cannot list " + dlc + ": " + reason + "\n";
        // The second search starts one character after the first match, so any repeat of the line
        // within the log is found.
        const size_t first = log.find(line);
        EXPECT_NE(first, std::string::npos) << line << "log:\n" << log;
        if (first != std::string::npos) EXPECT_EQ(log.find(line, first + 1), std::string::npos) << line;
    }
    EXPECT_EQ(log.find("found folder"), std::string::npos) << log;
}

// Follows songs from the scan to the song list, once from an out-of-date folder and once from an
// archive, to show that neither the version nor the form of storage keeps them out.
TEST_F(ExpansionScanTest, AnOutOfDateExpansionStillBringsItsSongs) {
    Write("Songs/Thalvex/songdata.json", json{{"name", "Base"}});
    PackFiles files = CurrentPack("Older", "OldSong");
    files["dlcinfo"] = InfoOf(2, "Old Pack");
    Folder("Older", files);
    Archive("Zipped.zip", CurrentPack("Zipped", "ZipSong"));

    // The scan comes first, because it registers the content roots and products whose songs the
    // next call collects.
    DigUpDlcFolders();
    DigUpSongDataForAllProducts();

    ASSERT_NE(FindSongByKey("OldSong"), nullptr);
    // The pack name is the product name, while the DLC folder is the name on disk. They happen to
    // be equal for Older and differ for the archive: product Zipped, folder Zipped.zip.
    EXPECT_EQ(FindSongByKey("OldSong")->m_PackName, "Older");
    EXPECT_EQ(FindSongByKey("OldSong")->m_DlcFolder, "Older");
    ASSERT_NE(FindSongByKey("ZipSong"), nullptr);
    EXPECT_EQ(FindSongByKey("ZipSong")->m_DlcFolder, "Zipped.zip");
    // The name is read from songdata.json, so this shows that a file inside the archive was
    // opened, not just listed.
    EXPECT_EQ(FindSongByKey("ZipSong")->m_Name, "ZipSong");
}
