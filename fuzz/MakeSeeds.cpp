// Makes the seed corpus of every fuzz target: the demo content the generator laid
// out in a run folder, sorted by what reads it, plus small hand-made files for
// the loaders the demo content does not feed. Nothing it writes is committed.
//   korvane_fuzz_seeds <run folder> <seeds folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <SFML/Graphics/Image.hpp>
#include <nlohmann/json.hpp>

#include "content/DataScramble.h"
#include "content/ZipWriter.h"
#include "contentgen/AudioWriters.h"
#include "core/FileSystem.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Bigger seeds slow every mutation down for little gain.
constexpr uintmax_t kMaxSeedBytes = 512 * 1024;

// Set once by main before anything is written. Put adds "<target>/<seed name>" below it, so each
// fuzz target gets its own folder.
fs::path g_Out;
// Counts writes that reported success. Seeds dropped for their size and writes that failed are
// left out, so main's closing message shows a loss only as a lower number.
int g_Count = 0;

// A file that cannot be opened gives an empty vector, the same as an empty file, because the
// stream iterator is at its end from the start. Binary mode keeps the bytes as they are on disk.
std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The last gate for every seed. Exactly 524288 bytes still passes, one more is dropped without a
// message. FromRunFolder checks file sizes too, but text it derives from a file can differ in
// length from the source, so the limit is applied again here.
void Put(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
    if (bytes.size() > kMaxSeedBytes) return;
    if (contentgen::WriteBytes((g_Out / target / name).string(), bytes)) ++g_Count;
}

// Copies by the string's length and not up to the first zero byte, which the dlcinfo seed that
// starts with '\0' depends on.
void PutText(const std::string& target, const std::string& name, const std::string& text) {
    Put(target, name, std::vector<uint8_t>(text.begin(), text.end()));
}

// A seed's name from its path below the run folder.
std::string FlatName(const fs::path& relative) {
    // The generic form has '/' between folders on every platform, so one loop covers them:
    // "Songs/Demo Dive/song.json" becomes "Songs_Demo_Dive_song.json". The mapping is not
    // reversible: "a b/c" and "a_b/c" both give "a_b_c".
    std::string name = relative.generic_string();
    for (char& c : name)
        if (c == '/' || c == ' ') c = '_';
    return name;
}

// Sorts by exact file name first and by extension only when no name matched. The comparison is
// case-sensitive, and a file that fits no branch is passed over. One file may feed several targets
// when more than one loader reads that kind of document.
void FromRunFolder(const fs::path& run) {
    std::error_code ec;
    // With the error code passed in, a run folder that cannot be opened gives an empty range
    // instead of an exception, and the hand-made seeds are still written afterwards.
    for (const auto& entry : fs::recursive_directory_iterator(run, ec)) {
        if (!entry.is_regular_file()) continue;
        const fs::path& path = entry.path();
        // Checked before ReadAll so that large media files are never loaded into memory just to be
        // dropped.
        if (entry.file_size() > kMaxSeedBytes) continue;
        const std::string file = path.filename().string();
        const std::string ext = path.extension().string();
        const std::string name = FlatName(fs::relative(path, run));
        const std::vector<uint8_t> bytes = ReadAll(path);
        if (file == "songdata.json") {
            Put("songdata", name, bytes);
            Put("songheader", name, bytes);
        } else if (file == "song.json" || file == "track.json") {
            Put("song", name, bytes);
            Put("songheader", name, bytes);
            if (file == "track.json") Put("usertrack", name, bytes);
            // The last argument turns exceptions off. Broken text gives a discarded value, for
            // which is_object() is false: the raw bytes above stay as seeds, and only the seeds
            // derived from the parsed document are skipped.
            json root = json::parse(bytes.begin(), bytes.end(), nullptr, false);
            if (root.is_object()) {
                // Only the value under "track" is written here, whereas "worldblock" below gets
                // the whole file and merely requires the "world" key to be present.
                if (root.contains("track")) PutText("track", name, root["track"].dump());
                if (root.contains("world")) Put("worldblock", name, bytes);
                // The same document without its indentation, so mutations land on content more
                // often than on white space.
                PutText("timeline", name, root.dump());
            }
        } else if (file == "announcer.json") {
            Put("announcer", name, bytes);
        } else if (file == "SetPieces.json") {
            Put("setpieces", name, bytes);
        } else if (file == "TrackSnippets.json") {
            Put("tracksnippets", name, bytes);
        } else if (file == "settings.json") {
            Put("settings", name, bytes);
        } else if (file == "particles.json") {
            Put("particles", name, bytes);
        } else if (file == "scores.json") {
            Put("scores", name, bytes);
        } else if (file == "tracknames.json") {
            Put("tracknames", name, bytes);
        } else if (file == "items.json") {
            Put("items", name, bytes);
        } else if (file == "missions.json") {
            Put("missions", name, bytes);
        } else if (file == "dialog.json") {
            Put("dialog", name, bytes);
        } else if (ext == ".wav") {
            Put("wav", name, bytes);
            // Scrambling changes the buffer in place, so it works on a copy and leaves the plain
            // bytes alone. The key comes from one fixed name, not from this file's own, so every
            // seed in "scrambled" shares it.
            std::vector<uint8_t> scrambled = bytes;
            ScrambleWords(scrambled, FileSystem::ScrambleKeyFromName("Sounds\\scrambled.wav"));
            Put("scrambled", name, scrambled);
        } else if (ext == ".ogg") {
            Put("ogg", name, bytes);
        } else if (ext == ".zip") {
            Put("zip", name, bytes);
        } else if (ext == ".png" || ext == ".jpg") {
            Put("bitmap", name, bytes);
        } else if (ext == ".obj") {
            Put("obj", name, bytes);
        }
    }
}

void HandMade() {
    PutText("settings", "settings.json",
            json{{"gameSpeed", 1.0}, {"fullscreen", false}, {"narration", true}, {"narrationSpeed", 3},
                 {"timingDifficulty", 2}, {"drawTimingAdjustmentMS", -20}, {"keyBindings", json::array({3, 5, 9})},
                 {"limiterSettings", {{"lowLimiter", {{"limitLoudness", 0.5}}}}}}
                .dump(1));
    // The values sit near the limits the missionrace target checks after reading: it traps on a
    // rival type outside 0 to 4 and on a rival count outside 0 to 64. The rig list also carries a
    // negative entry.
    PutText("missionrace", "mission.json",
            R"({"numrivals": 5, "rivaltype": 4, "rivalRigs": [1, 12, -1], "rivalsStartBehindSeconds": 1.5,)"
            R"( "spawnDoctor": true, "playerRigSkin": 3, "playerRivalModel": 7})");
    // Three states of a block in one document: two keys, one key with the other left out, and null
    // in place of an object.
    PutText("limiter", "limiter.json",
            json{{"lowLimiter", {{"limitLoudness", 0.63}, {"attackSeconds", 0.006}}},
                 {"midLimiter", {{"limitLoudness", 0.5}}},
                 {"highLimiter", nullptr}}
                .dump());
    // Three shapes of a timeline: keys with short names, a bare number, and keys with long names.
    // json::array makes a list explicit, since nlohmann turns a brace list into an object when
    // each element is a pair led by a string, as {{"p", 0}, {"v", 120}} is.
    PutText("timeline", "nodes.json",
            json{{"bpmChanges", json::array({{{"p", 0}, {"v", 120}}, {{"p", 16}, {"v", 140}, {"i", 1}}})},
                 {"pauses", 2.0},
                 {"Stretch", json::array({{{"position", 4}, {"value", 1.5}}})}}
                .dump());
    // Keys with three and with four components, some with "i" and some without. The two
    // orientation values are negatives of each other; taken as quaternions they are the same
    // rotation, an edge case for blending.
    PutText("timeline", "world.json",
            json{{"position", json::array({{{"p", 0}, {"v", {1, 2, 3}}}, {{"p", 4}, {"v", {0, 0, 1}}, {"i", 2}}})},
                 {"Color", json::array({{{"p", 1}, {"v", {1, 0.5, 0, 1}}, {"i", 3}}})},
                 {"orientation", json::array({{{"p", 0}, {"v", {0, 0, 0, 1}}}, {{"p", 2}, {"v", {0, 0, 0, -1}}}})},
                 {"onTrackOffset", 0.5}}
                .dump());
    // The second up vector is deliberately not of unit length: (0.1, 1, 0) measures about 1.005.
    PutText("tracksnippets", "controlpoints.json",
            R"({"ControlPoints":[{"PositionX":0,"PositionY":0,"PositionZ":0,"UpX":0,"UpY":1,"UpZ":0},)"
            R"({"PositionX":20,"PositionY":5,"PositionZ":300,"UpX":0.1,"UpY":1,"UpZ":0}],"Length":300.5})");
    // The second edit leaves out both mirror keys, so the full and the short form of an entry are
    // both in the corpus.
    PutText("tracksnippets", "splineedits.json",
            R"({"SplineEdits":[{"HorizontalMirror":true,"Position":0,"SnippetName":"input","VerticalMirror":false},)"
            R"({"Position":16,"SnippetName":"other"}]})");
    PutText("track", "points.json",
            json{{"controlPoints", json::array({{0, 0, 0}, {0, 0, 10}, {5, 1, 20}, {0, 0, 30}})}}.dump());
    PutText("setpieces", "SetPieces.json",
            json{{"SetPieces", json::array({{{"name", "Arch"}}, {{"name", "Pylon"}}})},
                 {"Environments", json::array({{{"name", "Dunes"}}})}}
                .dump());
    PutText("scores", "scores.json", R"({"songs": {"DemoDive1": {"best": [1000, 2000]}}, "courses": {}})");
    // A campaign's block is keyed by "campaign-" plus its name; the progress target sets up a
    // campaign called "Default", so this block has one to land in.
    PutText("progress", "progress.json",
            R"({"campaign-Default":{"credits":40,"progress":[]},"unlocks":{"difficulty":3,"rivalDifficulty":2},)"
            R"("totalPlayTimeSeconds":12.5,"raceType":2,"numRivals":3,"lastPlayedSong":"DemoDive1"})");
    // A header and the same document's score records, for the song "Fuzz".
    PutText("songheader", "header-and-scores.json",
            json{{"buttons", json::array({{{"name", "easy"}, {"rating", 3.5}, {"buttoncount", 120}, {"holdcount", 4}},
                                          {{"name", "hard"}, {"RatingOverride", 7}, {"buttonPatternHash", 12345}}})},
                 {"audioSettings", {{"midLimiter", {{"limitLoudness", 0.4}}}, {"postAmpLoudness", 1.2}}},
                 {"EndOfTrackPosition", 64}, {"TrackSplineAutogen", true},
                 {"scores", {{"Fuzz", {{"easy", {{"score", 0.9}, {"fullcombo", true}, {"bestTime1", 61.5},
                                                 {"bestRivalBeaten1", 3}}}}}}}}
                .dump());
    // The first item has three prices but two levels of augments, so the two counts differ. The
    // second has a single level, no price and no need to be bought.
    PutText("items", "items.json",
            R"({"items": [{"name": "Plating", "title": "Plating", "price": [40, 60, 80], "slot": "defense",)"
            R"( "augments": [[{"name": "MoreHealth", "value": 5}], [{"name": "MoreHealth", "value": 10}]]},)"
            R"( {"name": "Nitro", "slot": "active", "needsPurchase": false, "augments": [[{"name": "SuperBoost"}]]}],)"
            R"( "variations": [{"name": "Armor", "value": 0.1, "prefix": "Hard", "slot": ["defense"], "price": 20}]})");
    // The song editor's four copies as they write the clipboard, and a number.
    PutText("songpaste", "buttons.json",
            R"({"data":[{"Button":0,"Channel":0,"Position":0.0,"height":0.0,"holdDuration":0.5,"startOfZigZag":true,)"
            R"("zigZagMagnitude":2.0,"zigZagStartOffset":0.0}],"type":"buttons"})");
    PutText("songpaste", "channelnotes.json",
            R"({"data":[{"channel":0,"instrument":"clicks.wav","position":0.0}],"type":"channelnotes"})");
    // "stop" is an instrument the shared fuzz game already has, whereas "clicks.wav" is a file
    // name, so both kinds of reference are present.
    PutText("songpaste", "allchannelsnotes.json",
            R"({"data":[{"channel":2,"instrument":"clicks.wav","position":0.5},{"channel":5,"instrument":"stop","position":1.0}],)"
            R"("type":"allchannelsnotes"})");
    PutText("songpaste", "slices.json", R"({"data":[0.0,0.25,0.5],"type":"slices"})");
    PutText("songpaste", "number.json", "0.5");
    // The world editor's copy of two grouped objects and a free one on the track,
    // a snippet file holding it, a colour and a parameter copy.
    const std::string worldCopy =
        R"([{"Groups":[0],"typename":"Rock","position":[{"p":0,"v":[1,2,3]}],"materials":[{"modelName":"a",)"
        R"("Enabled":true,"Color":[{"p":0,"v":[1,0.5,0,1]}]}]},{"Groups":[0,1],"typename":"Arch","onThisTrack":true,)"
        R"("position":[{"p":0,"v":[11,2,3]},{"p":4,"v":[0,0,0]}]},{"typename":"Road","onTrack":true,"trackPosition":3,)"
        R"("repeat":2,"repeatBeatInterval":1.5}])";
    PutText("worldpaste", "objects.json", worldCopy);
    // "Contents" is a string that itself holds JSON text, so worldCopy goes in escaped and not as
    // a nested array. The second entry has a plain colour in the same place.
    PutText("worldpaste", "WorldSnippets.json",
            json::array({{{"Name", "pair"}, {"Contents", worldCopy}}, {{"Name", "colour"}, {"Contents", "ff8000"}}})
                .dump(2));
    // Not a JSON document at all, and eight digits long where the snippet above has six.
    PutText("worldpaste", "colour.txt", "ff8000c0");
    PutText("worldpaste", "parameters.json",
            R"({"data":[{"InterpolationType":1,"ParameterIndex":0,"Position":1.0,"Value":0.5}],"type":"parameters"})");
    // The editors' parameter copy: number and on/off values, with and without a
    // way to blend to the next key.
    PutText("parameterpaste", "parameters.json",
            R"({"data":[{"InterpolationType":1,"ParameterIndex":0,"Position":1.0,"Value":0.5},)"
            R"({"ParameterIndex":1,"Position":2.5,"Value":1.5},{"ParameterIndex":2,"Position":0.0,"Value":true}],)"
            R"("type":"parameters"})");
    // An ordinary name, a name with a step to the parent folder, and an entry that is not text.
    PutText("tracknames", "tracknames.json", R"({"SongNames": ["DemoDive1", "../escape", 7]})");
    // First byte: 0 info text in a folder, 1 song names in a folder, 2 and 3 the same in an archive.
    PutText("dlcinfo", "info-folder", std::string(1, '\0') + R"({"dlcVersion": 1, "DLCTitle": "Seed Pack"})");
    // A mode byte other than zero can be part of the literal. A leading zero would end the C
    // string at once, which is why the seed above builds its first byte with std::string(1, '\0').
    // Mode 2 has bit 1 set and bit 0 clear: info text, in an archive.
    PutText("dlcinfo", "info-old-archive", "\x02" R"({"dlcVersion": 2.5, "DLCTitle": ["not", "text"]})");
    PutText("dlcinfo", "names-folder", "\x01" R"({"DLCName": "Seed", "SongNames": ["One"]})");
    PutText("dlcinfo", "names-archive", "\x03" R"({"DLCName": 7})");
    PutText("obj", "triangle.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\nf 1/1/1 2/2/1 3/3/1\n");
    // Faces with positions only, without texture or normal indices. Negative indices count back
    // from the last vertex: with four vertices, -4 -2 -1 means 1 3 4, the same triangle as the
    // line before it.
    PutText("obj", "square.obj", "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3\nf 1 3 4\nf -4 -2 -1\n");
    sf::Image image;
    // Unequal sides, so that mixing up width and height shows, and a height that is not a power of
    // two.
    image.create(4, 3, sf::Color(200, 30, 30));
    const char* formats[] = {"png", "bmp", "tga", "jpg"};
    for (const char* format : formats) {
        // Through a file: this SFML cannot encode into memory.
        const fs::path file = g_Out / (std::string("small.") + format);
        // SFML picks the encoder from the file extension. The file lies directly in g_Out, which
        // main only removes, so this step relies on earlier seeds having been written there.
        if (image.saveToFile(file.string())) Put("bitmap", file.filename().string(), ReadAll(file));
        std::error_code ec;
        // Runs even when the save failed, so that g_Out ends up with target folders only; the
        // error code absorbs a file that is not there.
        fs::remove(file, ec);
    }
    // The same eight samples serve as eight mono frames or, taken in pairs, as four stereo frames.
    const contentgen::Pcm pcm = {0, 1000, -1000, 2000, 3000, -3000, 0, 0};
    Put("wav", "mono.wav", contentgen::MakeWav(pcm, 1, 22050));
    Put("wav", "stereo.wav", contentgen::MakeWav(pcm, 2, 44100));
    // 4000 samples of value 100, about 0.18 seconds. The rate differs from 44100, so the ogg
    // target's resampling has work to do.
    Put("ogg", "mono.ogg", contentgen::MakeOgg(contentgen::Pcm(4000, 100), 1, 22050, 7));
    // One archive with an entry for each of five methods. "Songs/" and "Songs/A/" have folder
    // entries but "Songs/B/" has none, so that folder exists only through the paths of its files.
    ZipWriter zip;
    zip.AddFolder("Songs/");
    zip.AddFolder("Songs/A/");
    zip.AddFile("Songs/A/song.json", R"({"bpm": 120, "instruments": []})", ZipWriter::Method::Deflate);
    zip.AddFile("Songs/A/stored.bin", "stored bytes", ZipWriter::Method::Stored);
    zip.AddFile("Songs/B/song.json", R"({"bpm": 90})", ZipWriter::Method::Bzip2);
    zip.AddFile("Songs/B/lzma.bin", "lzma bytes", ZipWriter::Method::Lzma);
    zip.AddFile("Songs/B/xz.bin", "xz bytes", ZipWriter::Method::Xz);
    Put("zip", "small.zip", zip.Finish());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: korvane_fuzz_seeds <run folder> <seeds folder>\n");
        return 2;
    }
    g_Out = argv[2];
    std::error_code ec;
    // Deletes everything below the second argument, so seeds of an earlier run do not linger.
    // Swapping the two arguments would delete the run folder.
    fs::remove_all(g_Out, ec);
    FromRunFolder(argv[1]);
    // Runs second. A file at the top of the run folder keeps its bare name, so a settings.json
    // there and the hand-made one share a path.
    HandMade();
    std::printf("korvane_fuzz_seeds: %d seeds in %s\n", g_Count, argv[2]);
    return 0;
}
