#include "contentgen/DemoSongs.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "content/DataScramble.h"
#include "content/ZipWriter.h"
#include "contentgen/AudioWriters.h"
#include "contentgen/DemoAnnouncer.h"
#include "contentgen/DemoMusic.h"
#include "contentgen/DemoSynth.h"
#include "core/FileSystem.h"

namespace contentgen {

const std::vector<std::string> kDemoSongKeys = {"Velkaron", "Nathrelle", "Mirevane"};
const char* const kPackSongKey = "Mirevane";
const char* const kZipPackName = "CorvellanTrackPackA";
const char* const kFolderPackName = "VelmoraDive";
const char* const kFolderPackSongKey = "DemoDive1";
const char* const kDemoUserTrackKey = "DemoUserTrack";

namespace {

using nlohmann::json;

// The files of one song folder, by file name.
using Files = std::map<std::string, std::vector<uint8_t>>;

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> Wav(const Stereo& s) { return MakeWav(Render(s), 2, kRate); }
std::vector<uint8_t> Ogg(const Stereo& s, int serial) { return MakeOgg(Render(s), 2, kRate, serial); }

// Repeats a sound to fill `frames` every `period` frames.
Stereo Loop(const Stereo& bar, size_t period, size_t frames) {
    Stereo out(frames);
    for (size_t at = 0; at < frames; at += period) out.Mix(bar, at);
    return out;
}

struct ListStats {
    int buttons = 0;
    int holds = 0;
};

json Note(int channel, int type, double position) { return json{{"c", channel}, {"b", type}, {"p", position}}; }

// The slices of a one-bar instrument that carries playable notes: every
// sixteenth, so a note anywhere on the grid has its keysound.
json SixteenthSlices() {
    json slices = json::array();
    for (int i = 1; i < 16; ++i) slices.push_back(i * 0.25);
    return slices;
}

// One difficulty's playable notes. Beginner plays every other beat and easy
// every beat; from medium up the notes run on the sixteenth grid at a rate in
// notes per second, so that a slow song and a fast one of the same difficulty
// rate alike (most between 25 and 79). From hard up it adds wide notes (one on
// the ceiling), holds, steering holds and orange and blue zig-zag chains, so
// every note type appears.
json MakeButtons(int difficulty, int measures, uint32_t seed, double bpm, ListStats& stats) {
    static const double kStep[5] = {2.0, 1.0, 0.25, 0.25, 0.25};
    static const double kNotesPerSecond[5] = {0.0, 0.0, 5.2, 7.0, 9.0};
    Noise rng(seed * 31u + static_cast<uint32_t>(difficulty) + 1u);
    json list = json::array();
    const double end = measures * 4.0;
    const bool specials = difficulty >= 3;
    const double slotSeconds = kStep[difficulty] * 60.0 / bpm;
    double due = 1.0;  // a stream starts on its first slot
    for (double beat = 0.0; beat < end; beat += kStep[difficulty]) {
        const int bar = static_cast<int>(beat / 4.0);
        const bool halfBeat = beat * 2.0 == std::floor(beat * 2.0);
        if (specials && bar % 8 == 4) {  // an orange chain, then a blue one, on half beats
            if (!halfBeat) continue;
            double local = beat - bar * 4.0;
            int base = local < 2.0 ? 5 : 7;
            json n = Note(1, base + static_cast<int>(beat * 2.0) % 2, beat);
            bool first = local == 0.0 || local == 2.0;
            if (first) n["zs"] = true;
            n["zm"] = base == 5 ? 1.5 : 2.0;
            n["zso"] = base == 5 ? 0.5 : -0.5;
            list.push_back(n);
            ++stats.buttons;
            continue;
        }
        if (specials && bar % 8 == 5) {  // a steering hold over the bar
            if (beat == bar * 4.0) {
                json n = Note(1, 9, beat);
                n["hd"] = 3.0;
                list.push_back(n);
                ++stats.buttons;
                ++stats.holds;
            }
            continue;
        }
        if (beat - std::floor(beat / 8.0) * 8.0 == 0.0 && difficulty >= 2) {
            json n = Note(1, 4, beat);
            if (specials && static_cast<int>(beat) % 32 == 8) n["h"] = 2.0;
            list.push_back(n);
            ++stats.buttons;
            due = 0.0;
            continue;
        }
        if (difficulty >= 2) {
            due += kNotesPerSecond[difficulty] * slotSeconds;
            if (due < 1.0) continue;
            due -= 1.0;
        }
        int column = static_cast<int>((rng.Next() + 1.0f) * 2.0f) & 3;
        json n = Note(1, column, beat);
        if (specials && halfBeat && static_cast<int>(beat * 2.0) % 32 == 3) {
            n["hd"] = 1.0;
            ++stats.holds;
        } else if (specials && halfBeat && static_cast<int>(beat * 2.0) % 32 == 13) {
            n["hd"] = 0.0;  // a hold of no length is a plain note
        }
        list.push_back(n);
        ++stats.buttons;
    }
    return list;
}

struct SongText {
    json song;
    json songdata;
};

// What the game itself makes of each demo list (its rating, and the notes and
// holds its note generation counts), per difficulty; the catalogue shows these
// without loading the song. A test checks them against the game.
struct GameStats {
    float rating;
    int notes;
    int holds;
};
const std::map<std::string, std::array<GameStats, 5>>& GameStatsTable() {
    static const std::map<std::string, std::array<GameStats, 5>> table = {
#include "contentgen/DemoSongStats.inc"
    };
    return table;
}

// Five standard lists (and optional extra modes) into song.json and their summary into songdata.json.
void AddButtonLists(SongText& text, const std::string& key, int measures, uint32_t seed, double bpm,
                    const std::vector<std::string>& extraModes) {
    static const char* const kNames[5] = {"beginner", "easy", "medium", "hard", "expert"};
    static const float kRatings[5] = {12.0f, 25.0f, 41.0f, 58.0f, 74.0f};
    const auto known = GameStatsTable().find(key);
    json lists = json::array();
    json summary = json::array();
    for (int d = 0; d < 5; ++d) {
        ListStats stats;
        json buttons = MakeButtons(d, measures, seed, bpm, stats);
        float rating = kRatings[d];
        if (known != GameStatsTable().end()) {
            rating = known->second[d].rating;
            stats.buttons = known->second[d].notes;
            stats.holds = known->second[d].holds;
        }
        lists.push_back({{"name", kNames[d]}, {"mode", "standard"}, {"rating", rating}, {"buttons", buttons}});
        summary.push_back({{"name", kNames[d]},
                           {"rating", rating},
                           {"buttoncount", stats.buttons},
                           {"holdcount", stats.holds},
                           {"buttonPatternHash", 0x5EED0000ull + seed * 8u + static_cast<uint32_t>(d)}});
        if (d == 2)
            for (const auto& mode : extraModes)
                lists.push_back({{"name", kNames[d]}, {"mode", mode}, {"rating", rating}, {"buttons", buttons}});
    }
    text.song["buttons"] = lists;
    text.songdata["buttons"] = summary;
}

json SongData(const std::string& name, const std::string& artist, float lowBpm, float highBpm) {
    return json{{"name", name},           {"artist", artist},        {"bpm", lowBpm},
                {"lowestBPM", lowBpm},    {"highestBPM", highBpm},   {"PreviewVolume", 0.5},
                {"gameVersion", 2},       {"hidden", false}};
}

// Velkaron's track: a winding spline, every kind of surface the race acts on
// (damaging, slowing, plain, the middle band and the sides), a stretch rolled
// into a full tube, and lane objects at known beats: a marker, two white
// barriers, a checkpoint and a blue barrier for every difficulty, and a
// mission pickup in each difficulty's own list.
json VelkaronTrack() {
    json points = json::array();
    for (int i = 0; i < 24; ++i)
        points.push_back({{"x", 40.0 * std::sin(i * 0.6)},
                          {"y", 0.0},
                          {"z", 400.0 * i},
                          {"upx", 0.0},
                          {"upy", 1.0},
                          {"upz", 0.0},
                          {"IsAnchor", false},
                          {"AnchorDistance", 0.0}});
    auto node = [](double beat, double value) { return json{{"p", beat}, {"v", value}}; };
    auto type = [](double beat, int value) { return json{{"position", beat}, {"type", value}}; };
    json types = json::array({type(0, 1), type(8, 3), type(10, 1), type(16, 4), type(18, 1), type(24, 5),
                              type(26, 1), type(44, 6), type(46, 1), type(56, 7), type(58, 1), type(84, 9),
                              type(86, 1)});
    json cylinder = json::array({node(0, 0), node(60, 0), node(62, 1), node(70, 1), node(72, 0)});
    auto object = [](double beat, int type, double x) { return json{{"position", beat}, {"type", type}, {"xpos", x}}; };
    json objects = {{"global", json::array({object(4, 1, 0), object(12, 3, 0), object(20, 4, 0), object(28, 5, 0),
                                            object(52, 3, 0)})}};
    for (const char* difficulty : {"0", "1", "2", "3", "4"}) objects[difficulty] = json::array({object(36, 6, 0)});
    return {{"SplineVersion", 1},
            {"splinePoints", points},
            {"trackTypes", types},
            {"cylinder", cylinder},
            {"trackObjects", objects},
            {"TrackStartOffset", 0.0}};
}

// The showcase: a tempo change, game speed changes, a pause, stretch and every
// instrument key.
// A world block's timeline of one key at beat p.
json WorldKey(double p, const json& v, int kind = 0) { return {{"p", p}, {"i", kind}, {"v", v}}; }

json WorldPose(double x, double y, double z) { return json::array({WorldKey(0, {x, y, z})}); }

// Velkaron's world: every world parameter keyed, water far below the road,
// free-standing scenery in two groups, a material override and the older
// "orientation" form on one object.
json VelkaronWorld() {
    json objects = json::array();
    auto building = [&](const char* name, double x, double z, double turn) {
        objects.push_back({{"typename", name},
                           {"position", WorldPose(x, 0, z)},
                           {"eulerOrientation", WorldPose(0, turn, 0)},
                           {"scale", WorldPose(1, 1, 1)},
                           {"onTrackOffset", json::array()},
                           {"materials", json::array()}});
    };
    building("Velmora Building 1", -140, 300, 0);
    building("Velmora Building 2", 160, 520, 30);
    building("Velmora Skyscraper 2", -260, 900, 0);
    building("Velmora Distant Building 3", 420, 1400, 45);
    objects.push_back({{"typename", "Velmora Cloud 2"},
                       {"position", json::array({WorldKey(0, {0, 120, 600}, 1), WorldKey(32, {80, 140, 700})})},
                       {"orientation", json::array({WorldKey(0, {0, 0.3826834, 0, 0.9238795})})},
                       {"scale", WorldPose(2, 1, 2)},
                       {"materials", json::array({{{"modelName", "cloud_2"},
                                                   {"Enabled", true},
                                                   {"Color", json::array({WorldKey(0, {1, 0.7, 0.6, 0.5})})},
                                                   {"BeatFlash", true}}})}});
    objects.push_back({{"typename", "Ghost Arch"},
                       {"position", WorldPose(0, 0, 200)},
                       {"materials", json::array({{{"modelName", "arch"}, {"Material", "Metal Plate"}}})}});
    return {{"EnvironmentName", "Velmora"},
            {"skybox", "Velmora Skybox"},
            {"WorldBrightness", json::array({WorldKey(0, 1.0, 1), WorldKey(64, 1.2)})},
            {"WorldSaturation", json::array({WorldKey(0, 1.0), WorldKey(32, 0.8, 3), WorldKey(48, 1.0)})},
            {"WorldContrast", json::array({WorldKey(0, 1.05)})},
            {"WorldReplaceColor", json::array({WorldKey(40, {0, 0, 0, 0}), WorldKey(42, {1, 0.5, 0.2, 0.3}), WorldKey(44, {0, 0, 0, 0})})},
            {"WaterReplaceColor", json::array({WorldKey(0, {0.2, 0.4, 0.6, 1})})},
            {"WaterLevel", json::array({WorldKey(0, -400.0)})},
            {"ShowWater", true},
            {"DoAutopopulation", true},
            {"objects", objects},
            {"Groups", json::array({{{"Indices", {0, 1}}}, {{"Indices", {2, 3}}}})}};
}

// Tolvisk races over placed road pieces: the modular deck stretched over the
// track, and posts and an arch attached to it.
json TolviskWorld() {
    json objects = json::array();
    objects.push_back({{"typename", "Modular Track Combo 1 (testing)"},
                       {"onTrack", true},
                       {"trackPosition", 0},
                       {"repeat", 200},
                       {"repeatBeatInterval", 1},
                       {"centered", true}});
    objects.push_back({{"typename", "Track Post"},
                       {"onTrack", true},
                       {"trackPosition", 4},
                       {"repeat", 24},
                       {"repeatBeatInterval", 8},
                       {"onTrackOffset", json::array({WorldKey(0, 10.0)})}});
    objects.push_back({{"typename", "Track Post"},
                       {"onTrack", true},
                       {"trackPosition", 4},
                       {"repeat", 24},
                       {"repeatBeatInterval", 8},
                       {"mirrored", true},
                       {"onTrackOffset", json::array({WorldKey(0, -10.0)})}});
    objects.push_back({{"typename", "Track Arch"}, {"onTrack", true}, {"trackPosition", 32}, {"repeat", 1}});
    return {{"EnvironmentName", "Zuduze"},
            {"DoAutopopulation", true},
            {"objects", objects},
            {"Groups", json::array({{{"Indices", {1, 2}}}})}};
}

// A small beacon box, the demo user track's own set piece.
std::vector<uint8_t> BeaconObj() {
    std::string obj = "# generated demo set piece\n";
    for (int i = 0; i < 8; ++i)
        obj += "v " + std::string((i & 1) ? "1" : "-1") + ((i & 2) ? " 6 " : " 0 ") + ((i & 4) ? "1" : "-1") + "\n";
    obj += "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    const int faces[6][4] = {{1, 3, 4, 2}, {5, 6, 8, 7}, {1, 2, 6, 5}, {3, 7, 8, 4}, {1, 5, 7, 3}, {2, 4, 8, 6}};
    for (const auto& f : faces) {
        obj += "f " + std::to_string(f[0]) + "/1 " + std::to_string(f[1]) + "/2 " + std::to_string(f[2]) + "/3\n";
        obj += "f " + std::to_string(f[0]) + "/1 " + std::to_string(f[2]) + "/3 " + std::to_string(f[3]) + "/4\n";
    }
    return Bytes(obj);
}

Files Velkaron() {
    const double bpm = 120.0, bpm2 = 140.0;
    const int measures = 24;
    const std::vector<int> chord = {57, 60, 64};
    Files files;
    files["backing.ogg"] = Ogg(BackingBar(bpm, chord, 11), 0x4B560001);
    files["pad.wav"] = Wav(Pad({55, 59, 62}, FramesForBeats(4.0, bpm2)));
    files["drums.wav"] = Wav(DrumBar(bpm, 21));
    files["bass.wav"] = Wav(Bass(33, 0.45f));
    files["lead.wav"] = Wav(Lead(69, 1.0f));
    files["crash.wav"] = Wav(Crash(31));
    Stereo preview(FramesForBeats(16.0, bpm));
    preview.Mix(Loop(BackingBar(bpm, chord, 11), FramesForBeats(4.0, bpm), preview.Frames()), 0, 0.7f);
    preview.Mix(Loop(DrumBar(bpm, 21), FramesForBeats(4.0, bpm), preview.Frames()), 0);
    files["preview.wav"] = Wav(preview);

    SongText text;
    text.song = {{"version", 3}, {"volume", 0.8}, {"button4CanBeOnCeiling", true}};
    text.song["instruments"] = json::array({
        {{"name", "backing"}, {"sample", "backing.ogg"}, {"keySound", false}, {"volume", 0.8}},
        {{"name", "pad"}, {"sample", "pad.wav"}, {"keySound", false}, {"volume", 0.6}},
        {{"name", "drums"},
         {"sample", "drums.wav"},
         {"slice", SixteenthSlices()},
         {"releaseSeconds", 0.05},
         {"colorIndex", 2}},
        {{"name", "drums2"}, {"sample", "drums.wav"}, {"copyslices", "drums"}, {"sliceoffset", 0.25}, {"volume", 0.7}},
        {{"name", "bass"}, {"sample", "bass.wav"}, {"pitch", 1.0}, {"bpm", 120}},
        {{"name", "lead"}, {"sample", "lead.wav"}, {"slice", {1}}, {"SampleMillisecondOffset", 10}, {"volume", 0.9}},
        {{"name", "crash"}, {"sample", "crash.wav"}, {"keySound", false}},
    });
    json notes = json::array({
        {{"instrument", "backing"}, {"channel", 0}, {"measurerange", {1, 16}}},
        {{"instrument", "pad"}, {"channel", 0}, {"measurerange", {17, measures, 1.0}}},
        {{"instrument", "drums"}, {"channel", 1}, {"measurerange", {1, measures}}},
        {{"instrument", "drums2"}, {"channel", 2}, {"position", {2, 10, 18}}},
        {{"instrument", "bass"}, {"channel", 3}, {"positionrange", {0, measures * 4 - 1}}},
        {{"instrument", "lead"}, {"channel", 4}, {"position", 8}},
        {{"instrument", "lead"}, {"channel", 4}, {"position", {16.5, 20.25}}, {"volume", 0.8}},
        {{"instrument", "crash"}, {"channel", 5}, {"measure", 17}, {"volume", 0.9}},
    });
    text.song["patterns"] = json::array({{{"notes", notes}}});
    text.song["bpmChanges"] = json::array({{{"position", 0}, {"bpm", bpm}}, {{"position", 64}, {"bpm", bpm2}}});
    text.song["gameSpeedChanges"] =
        json::array({{{"position", 0}, {"rate", 1.0}}, {{"position", 32}, {"rate", 1.25}}, {{"position", 48}, {"rate", 1.0}}});
    text.song["pauses"] = json::array({{{"position", 40}, {"duration", 2}}});
    text.song["Stretch"] = json::array({{{"p", 0}, {"v", 1.2}, {"i", 1}}});
    text.song["track"] = VelkaronTrack();
    text.song["world"] = VelkaronWorld();
    text.songdata = SongData("Velkaron", "Demo Artist One", static_cast<float>(bpm), static_cast<float>(bpm2));
    text.songdata["url"] = "https://example.com/velkaron";
    // Its road is the modular track set piece, placed by the game.
    text.songdata["TrackModelAutogen"] = true;
    AddButtonLists(text, "Velkaron", measures, 1, bpm, {});
    files["song.json"] = Bytes(text.song.dump(1, '\t'));
    files["songdata.json"] = Bytes(text.songdata.dump(1, '\t'));
    return files;
}

// Ogg samples: a "sample" kit.wav that exists only as kit.ogg, and loose files
// (Clap.WAV, kick.ogg) that become folder instruments.
Files Nathrelle() {
    const double bpm = 100.0;
    const int measures = 16;
    Files files;
    files["kit.ogg"] = Ogg(DrumBar(bpm, 41), 0x4B560002);
    files["melody.ogg"] = Ogg(Lead(67, 2.4f), 0x4B560003);
    files["Clap.WAV"] = Wav(Clap(51));
    files["kick.ogg"] = Ogg(Kick(), 0x4B560004);
    Stereo preview(FramesForBeats(16.0, bpm));
    preview.Mix(Loop(DrumBar(bpm, 41), FramesForBeats(4.0, bpm), preview.Frames()), 0);
    preview.Mix(Lead(67, 2.4f), 0, 0.6f);
    files["preview.wav"] = Wav(preview);

    SongText text;
    text.song = {{"version", 3}, {"Volume", 0.7}, {"bpm", bpm}};
    text.song["instruments"] = json::array({
        {{"name", "kit"}, {"sample", "kit.wav"}, {"slice", SixteenthSlices()}},
        {{"name", "melody"}, {"sample", "melody.ogg"}, {"keySound", false}},
    });
    json notes = json::array({
        {{"instrument", "kit"}, {"channel", 1}, {"measurerange", {1, measures}}},
        {{"instrument", "melody"}, {"channel", 0}, {"position", {0, 16, 48}}},
        {{"instrument", "melody"}, {"channel", 0}, {"measure", 9}},
    });
    text.song["patterns"] = json::array({{{"notes", notes}}});
    text.songdata = SongData("Nathrelle", "Demo Artist Two", static_cast<float>(bpm), static_cast<float>(bpm));
    AddButtonLists(text, "Nathrelle", measures, 2, bpm, {"callandresponse", "audiblecues"});
    files["song.json"] = Bytes(text.song.dump(1, '\t'));
    files["songdata.json"] = Bytes(text.songdata.dump(1, '\t'));
    return files;
}

// The fast song the packs carry: its song file names every sound file of its
// folder, so copies in a zip (which gets no folder instruments) load alike.
Files Mirevane(const std::string& name) {
    const double bpm = 174.0;
    const int measures = 16;
    Files files;
    files["loop.ogg"] = Ogg(BackingBar(bpm, {50, 53, 57}, 61), 0x4B560005);
    files["beat.wav"] = Wav(DrumBar(bpm, 71));
    files["stab.wav"] = Wav(Lead(74, 0.3f));
    files["sub.wav"] = Wav(Bass(26, 0.3f));
    Stereo preview(FramesForBeats(24.0, bpm));
    preview.Mix(Loop(DrumBar(bpm, 71), FramesForBeats(4.0, bpm), preview.Frames()), 0);
    files["preview.wav"] = Wav(preview);

    SongText text;
    text.song = {{"version", 3}, {"volume", 0.75}};
    text.song["instruments"] = json::array({
        {{"name", "loop"}, {"sample", "loop.ogg"}, {"keySound", false}},
        {{"name", "beat"}, {"sample", "beat.wav"}, {"slice", SixteenthSlices()}},
        {{"name", "stab"}, {"sample", "stab.wav"}},
        {{"name", "sub"}, {"sample", "sub.wav"}, {"volume", 0.9}},
    });
    json notes = json::array({
        {{"instrument", "loop"}, {"channel", 0}, {"measurerange", {1, measures, 1.0}}},
        {{"instrument", "beat"}, {"channel", 1}, {"measurerange", {1, measures}}},
        {{"instrument", "stab"}, {"channel", 2}, {"position", {3.5, 11.5, 19.5, 27.5}}},
        {{"instrument", "sub"}, {"channel", 3}, {"positionrange", {0, measures * 4 - 1}}},
    });
    text.song["patterns"] = json::array({{{"notes", notes}}});
    // A lift to 180 for the last quarter.
    text.song["bpmChanges"] = json::array({{{"position", 0}, {"bpm", bpm}}, {{"position", 48}, {"bpm", 180.0}}});
    text.songdata = SongData(name, "Demo Artist One", static_cast<float>(bpm), 180.0f);
    AddButtonLists(text, "Mirevane", measures, 3, bpm, {});
    files["song.json"] = Bytes(text.song.dump(1, '\t'));
    files["songdata.json"] = Bytes(text.songdata.dump(1, '\t'));
    return files;
}

// The rest of the catalogue: small songs of one drum bar and a bass line, each
// with its own tempo, length and note seed.
struct CatalogueRecipe {
    const char* key;
    const char* artist;
    double bpm;
    int measures;
    uint32_t seed;
    int bassNote;
    // No points of its own: the track is made from the official snippets.
    bool trackSplineAutogen = false;
};

const CatalogueRecipe kCatalogueRecipes[] = {
    {"Tutorial", "Demo Artist Two", 90.0, 8, 101, 36},
    {"DriftTutorial", "Demo Artist Two", 96.0, 8, 102, 38},
    {"Vortessa", "Demo Artist Three", 104.0, 8, 103, 40},
    {"Thalvex", "Demo Artist Three", 128.0, 12, 104, 33},
    {"Selvaro", "Nova Quarry", 136.0, 12, 105, 35},
    {"Orvadine", "Nova Quarry", 122.0, 12, 106, 31},
    {"Tarquell", "The Lattice Choir", 150.0, 12, 107, 34},
    {"Mossvane", "The Lattice Choir", 118.0, 12, 108, 36},
    {"Drennik", "Demo Artist One", 140.0, 12, 109, 29},
    {"Ostrevan", "Demo Artist Two", 110.0, 10, 110, 37},
    {"Lumarest", "Demo Artist Three", 115.0, 10, 111, 39},
    {"Veskari", "Nova Quarry", 160.0, 12, 112, 32},
    {"Korvessa", "", 132.0, 12, 113, 30},
    {"Pyrandel", "The Lattice Choir", 145.0, 12, 114, 33},
    {"Zinthorel", "Demo Artist One", 155.0, 14, 115, 35},
    {"Aldravo", "Demo Artist Two", 125.0, 12, 116, 28, true},
    {"Tolvisk", "Demo Artist Three", 172.0, 14, 117, 31},
    {"Ebrathil", "Nova Quarry", 176.0, 14, 118, 34},
    {"Sundrak", "The Lattice Choir", 170.0, 14, 119, 36},
    {"Callivor", "Demo Artist One", 124.0, 12, 120, 30},
    {"Yrrenta", "Demo Artist Two", 120.0, 12, 121, 32},
    {"Dorareza", "Demo Artist Three", 165.0, 16, 122, 29},
};

Files CatalogueSong(const CatalogueRecipe& r) {
    Files files;
    const Stereo beat = DrumBar(r.bpm, r.seed);
    files["beat.wav"] = Wav(beat);
    files["bass.wav"] = Wav(Bass(r.bassNote, 0.3f));
    files["preview.wav"] = Wav(beat);
    const std::string key = r.key;

    SongText text;
    text.song = {{"version", 3}, {"volume", 0.8}};
    text.song["instruments"] = json::array({
        {{"name", "beat"}, {"sample", "beat.wav"}, {"slice", SixteenthSlices()}},
        {{"name", "bass"}, {"sample", "bass.wav"}, {"volume", 0.9}},
    });
    json notes = json::array({
        {{"instrument", "beat"}, {"channel", 1}, {"measurerange", {1, r.measures}}},
        {{"instrument", "bass"}, {"channel", 3}, {"positionrange", {0, r.measures * 4 - 1}}},
    });
    text.song["patterns"] = json::array({{{"notes", notes}}});
    text.song["bpmChanges"] = json::array({{{"position", 0}, {"bpm", r.bpm}}});
    text.songdata = SongData(key, r.artist, static_cast<float>(r.bpm), static_cast<float>(r.bpm));
    AddButtonLists(text, key, r.measures, r.seed, r.bpm, {});
    if (r.trackSplineAutogen) text.songdata["TrackSplineAutogen"] = true;

    if (key == "Mossvane") files["shaker.wav"] = Wav(Hat(r.seed));  // a loose file: a folder instrument
    if (key == "Ebrathil") text.songdata["PreviewVolume"] = 0.8;
    if (key == "Veskari") {
        // An older summary: no "hard" entry, and "expert" without its note count.
        json kept = json::array();
        for (json element : text.songdata["buttons"]) {
            if (element["name"] == "hard") continue;
            if (element["name"] == "expert") element.erase("buttoncount");
            kept.push_back(element);
        }
        text.songdata["buttons"] = kept;
    }
    if (key == "Tolvisk") text.song["world"] = TolviskWorld();
    if (key == "Lumarest") {
        // No songdata.json: the catalogue reads the song file itself.
        for (const char* k : {"name", "artist", "bpm", "PreviewVolume", "gameVersion"}) text.song[k] = text.songdata[k];
        for (size_t i = 0; i < text.song["buttons"].size(); ++i) {
            text.song["buttons"][i]["buttoncount"] = text.songdata["buttons"][i]["buttoncount"];
            text.song["buttons"][i]["holdcount"] = text.songdata["buttons"][i]["holdcount"];
        }
    } else {
        files["songdata.json"] = Bytes(text.songdata.dump(1, '\t'));
    }
    files["song.json"] = Bytes(text.song.dump(1, '\t'));
    return files;
}

// The base content's artist list: names with their web addresses.
std::vector<uint8_t> Artists() {
    json artists = json::array({
        {{"name", "Demo Artist One"}, {"website", "https://example.com/demo-artist-one"}},
        // Two addresses in one field.
        {{"name", "Demo Artist Two"},
         {"website", "https://example.com/demo-artist-two,https://example.com/demo-artist-two/live"}},
        // Differs from the songs' "Demo Artist Three" only in case.
        {{"name", "demo artist three"}, {"website", "https://example.com/demo-artist-three"}},
        {{"name", "Nova Quarry"}, {"website", "https://example.com/nova-quarry"}},
        {{"name", "The Lattice Choir"}, {"website", "https://example.com/lattice-choir"}},
    });
    return Bytes(json{{"artists", artists}}.dump(1, '\t'));
}

bool WriteFolder(const std::string& folder, const Files& files) {
    bool ok = true;
    for (const auto& [name, bytes] : files) ok = WriteBytes(folder + "/" + name, bytes) && ok;
    return ok;
}

std::vector<uint8_t> DlcInfo(const std::string& title) {
    std::vector<uint8_t> bytes = Bytes(json{{"dlcVersion", 1}, {"DLCTitle", title}}.dump());
    ScrambleWords(bytes, FileSystem::ScrambleKeyFromName("dlcinfo"));
    return bytes;
}

// A pack's hand-written campaign files (content/Packs/<pack>/Songs/), by file
// name. A file that cannot be read is reported and fails the generation; the
// story file is optional.
bool ReadPackCampaignFiles(const std::string& pack, Files& files) {
    bool ok = true;
    for (const char* name : {"missions.json", "items.json", "dialog.json"}) {
        const std::string path = std::string(KORVANE_PACK_SOURCES) + "/" + pack + "/Songs/" + name;
        std::ifstream in(path, std::ios::binary);
        if (!in && std::string(name) == "dialog.json") continue;
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            ok = false;
            continue;
        }
        files[name].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return ok;
}

std::vector<uint8_t> TrackNames(const std::string& pack, const std::string& key) {
    return Bytes(json{{"DLCName", pack}, {"SongNames", {key}}}.dump(1, '\t'));
}

// Stored for Ogg and previews, bzip2 and LZMA for two WAVs, deflate for the rest.
ZipWriter::Method MethodFor(const std::string& name) {
    if (name.ends_with(".ogg") || name == "preview.wav") return ZipWriter::Method::Stored;
    if (name == "beat.wav") return ZipWriter::Method::Bzip2;
    if (name == "stab.wav") return ZipWriter::Method::Lzma;
    return ZipWriter::Method::Deflate;
}

// A sound at least `frames` long (silence after its end).
Stereo PaddedTo(Stereo sound, size_t frames) {
    if (sound.Frames() < frames) {
        sound.left.resize(frames, 0.0f);
        sound.right.resize(frames, 0.0f);
    }
    return sound;
}

// The call-and-response cue kits under the names the game loads: one-shot,
// echo (held, looped; every held file runs past its loop end) and reversed forms.
bool WriteCueSounds(const std::string& runFolder) {
    struct Cue {
        const char* name;
        Stereo sound;
        int64_t loopEnd;  // of its held form
    };
    const Cue cues[] = {
        {"cnr_kick", Kick(0.3f), 2376},          {"cnr_snare", Snare(41), 4386},
        {"cnr_clap", Clap(43), 6617},            {"cnr_hat", Hat(47, 0.1f), 3792},
        {"cnr_buzzkick", Bass(28, 0.3f), 4004},  {"cnr_scratch1", Lead(76, 0.2f), 11677},
        {"cnr_scratch2", Lead(72, 0.2f), 12989}, {"cnr_zaphigh", Lead(88, 0.15f), 38131},
        {"cnr_zaplow", Lead(52, 0.15f), 38131},  {"cnr_supersaw", Lead(64, 0.3f), 39683},
    };
    const std::string folder = runFolder + "/Sounds/";
    bool ok = true;
    for (const Cue& cue : cues) {
        const std::string name = cue.name;
        const size_t longer = static_cast<size_t>(cue.loopEnd) + 4410;
        const bool echo = name == "cnr_scratch1" || name == "cnr_scratch2" || name == "cnr_zaphigh" || name == "cnr_zaplow";
        ok = WriteBytes(folder + name + ".wav", Wav(echo ? cue.sound : PaddedTo(cue.sound, longer))) && ok;
        if (echo) {
            Stereo held = PaddedTo(cue.sound, longer);
            held.Mix(cue.sound, static_cast<size_t>(kRate / 8), 0.5f);
            ok = WriteBytes(folder + name + "_echo.wav", Wav(held)) && ok;
        }
        if (name == "cnr_supersaw") continue;
        Stereo reversed = cue.sound;
        Reverse(reversed);
        ok = WriteBytes(folder + (name == "cnr_hat" ? std::string("cnr_tap") : name) + "_reverse.wav", Wav(reversed)) && ok;
    }
    Stereo cymbal = Crash(53);
    Reverse(cymbal);
    ok = WriteBytes(folder + "cnr_reversecymbal.wav", Wav(cymbal)) && ok;
    Stereo low = Crash(59);
    Reverse(low);
    ok = WriteBytes(folder + "cnr_reversecymbal_low.wav", Wav(low)) && ok;
    return ok;
}

// A user track as the track editor saves it: line notes, holds, a steering
// hold, a tempo change and a "track" block.
Files DemoUserTrack(const char* name = "Demo User Track", const char* url = "https://example.net/demo-user-track") {
    const double bpm = 110.0, bpm2 = 132.0;
    const int measures = 12;
    Files files;
    files["beat.wav"] = Wav(DrumBar(bpm, 61));
    files["tone.wav"] = Wav(Lead(62, 2.0f));
    json song = {{"version", 3},
                 {"volume", 0.7},
                 {"button4CanBeOnCeiling", true},
                 {"name", name},
                 {"artist", "Demo Artist Three"},
                 {"creator", "Demo Creator"},
                 {"url", url}};
    song["instruments"] = json::array({
        {{"name", "beat"}, {"sample", "beat.wav"}, {"slice", SixteenthSlices()}, {"colorIndex", 1}},
        {{"name", "tone"}, {"sample", "tone.wav"}, {"keySound", false}, {"volume", 0.8}, {"colorIndex", 3}},
    });
    json notes = json::array({
        {{"instrument", "beat"}, {"channel", 1}, {"measurerange", {1, measures}}},
        {{"instrument", "tone"}, {"channel", 2}, {"position", {0, 8, 16, 24, 32, 40}}, {"volume", 0.9}},
    });
    song["patterns"] = json::array({{{"notes", notes}}});
    static const char* const kNames[5] = {"beginner", "easy", "medium", "hard", "expert"};
    json lists = json::array();
    for (int d = 0; d < 5; ++d) {
        ListStats stats;
        lists.push_back({{"name", kNames[d]}, {"mode", "standard"}, {"rating", 10.0 + 15.0 * d},
                         {"buttons", MakeButtons(d, measures, 7, bpm, stats)}});
    }
    song["buttons"] = lists;
    song["bpmChanges"] = json::array({{{"position", 0}, {"bpm", bpm}}, {{"position", 24}, {"bpm", bpm2}}});
    json points = json::array();
    for (int i = 0; i < 6; ++i)
        points.push_back({{"x", i % 2 == 0 ? 0.0 : 20.0}, {"y", 0.0}, {"z", 100.0 * i}, {"upx", 0.0}, {"upy", 1.0},
                          {"upz", 0.0}});
    song["track"] = {{"SplineVersion", 1},
                     {"splinePoints", points},
                     {"trackTypes", json::array({{{"p", 0}, {"v", 1}}, {{"p", 16}, {"v", 2}}})},
                     {"TrackStartOffset", 0.0}};
    // Its own set piece, placed once beside the road.
    files["beacon.obj"] = BeaconObj();
    files["SetPieces.json"] =
        Bytes(json{{"SetPieces", json::array({{{"Name", "Demo Beacon"}, {"Models", json::array({{{"Filename", "beacon.obj"}}})}}})}}
                  .dump(1, '\t'));
    song["world"] = {{"EnvironmentName", "KOLU"},
                     {"objects", json::array({{{"typename", "Demo Beacon"},
                                               {"onThisTrack", true},
                                               {"position", WorldPose(12, 0, 40)},
                                               {"materials", json::array()}}})}};
    files["track.json"] = Bytes(song.dump(1, '\t'));
    return files;
}

}  // namespace

std::vector<std::string> CatalogueSongKeys() {
    std::vector<std::string> keys = kDemoSongKeys;
    for (const CatalogueRecipe& recipe : kCatalogueRecipes) keys.push_back(recipe.key);
    return keys;
}

bool GenerateDemoContent(const std::string& runFolder) {
    bool ok = true;
    // The interface clap the mixer sounds for the helper clap and metronome.
    ok = WriteBytes(runFolder + "/Sounds/helperClap.wav", Wav(Clap(17))) && ok;
    ok = WriteCueSounds(runFolder) && ok;
    ok = WriteMusicLoops(runFolder) && ok;
    ok = WriteFolder(runFolder + "/Tracks/" + kDemoUserTrackKey, DemoUserTrack()) && ok;
    // A folder that only groups tracks, with one track inside.
    ok = WriteFolder(runFolder + "/Tracks/DemoGroup/DemoNested",
                     DemoUserTrack("Demo Nested Track", "https://example.net/demo-nested-track")) &&
         ok;
    ok = WriteAnnouncerPack(runFolder) && ok;
    ok = WriteFolder(runFolder + "/Songs/Velkaron", Velkaron()) && ok;
    ok = WriteFolder(runFolder + "/Songs/Nathrelle", Nathrelle()) && ok;
    const Files pack = Mirevane(kPackSongKey);
    ok = WriteFolder(runFolder + "/Songs/" + kPackSongKey, pack) && ok;
    for (const CatalogueRecipe& recipe : kCatalogueRecipes)
        ok = WriteFolder(runFolder + "/Songs/" + recipe.key, CatalogueSong(recipe)) && ok;
    ok = WriteBytes(runFolder + "/Songs/artists.json", Artists()) && ok;

    // The folder pack: the same song under another folder name.
    const std::string folderPack = runFolder + "/DLC/" + kFolderPackName;
    Files copy = Mirevane(kFolderPackSongKey);
    ok = WriteFolder(folderPack + "/Songs/" + kFolderPackSongKey, copy) && ok;
    ok = WriteBytes(folderPack + "/dlcinfo", DlcInfo("Velmora Dive")) && ok;
    ok = WriteBytes(folderPack + "/Songs/tracknames.json", TrackNames(kFolderPackName, kFolderPackSongKey)) && ok;
    Files folderCampaign;
    ok = ReadPackCampaignFiles(kFolderPackName, folderCampaign) && ok;
    ok = WriteFolder(folderPack + "/Songs", folderCampaign) && ok;

    // The zip pack, with folder entries throughout.
    try {
        ZipWriter zip;
        zip.AddFile("dlcinfo", DlcInfo("Corvellan Track Pack A"));
        zip.AddFolder("Songs/");
        zip.AddFile("Songs/tracknames.json", TrackNames(kZipPackName, kPackSongKey));
        Files zipCampaign;
        ok = ReadPackCampaignFiles(kZipPackName, zipCampaign) && ok;
        for (const auto& [name, bytes] : zipCampaign) zip.AddFile(std::string("Songs/") + name, bytes);
        const std::string songFolder = std::string("Songs/") + kPackSongKey + "/";
        zip.AddFolder(songFolder);
        for (const auto& [name, bytes] : pack) zip.AddFile(songFolder + name, bytes, MethodFor(name));
        // A second announcer pack, found through the archive's content root.
        const std::string voiceFolder = std::string("Announcers/") + kAltAnnouncerPackName + "/";
        zip.AddFolder("Announcers/");
        zip.AddFolder(voiceFolder);
        for (const auto& [name, bytes] : AltAnnouncerPackFiles()) zip.AddFile(voiceFolder + name, bytes);
        ok = WriteBytes(runFolder + "/DLC/" + kZipPackName + ".zip", zip.Finish()) && ok;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zip pack failed: %s\n", e.what());
        ok = false;
    }
    return ok;
}

}  // namespace contentgen
