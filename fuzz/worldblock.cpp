// A song or track file's "world" block as the song loader hands it to the world
// editor, then written and read back. Type errors reach the caller (the song
// loader reports them), so they are caught here as it does.
#include <nlohmann/json.hpp>

#include <exception>
#include <memory>

#include "FuzzSupport.h"
#include "core/Game.h"
#include "editors/WorldEditor.h"
#include "library/SongData.h"
#include "song/Song.h"
#include "world/SetPieces.h"

namespace {

// Set pieces for the objects to name: one with two models (their files are
// missing, so the models are empty), one without, and one of the track's own.
constexpr char kSetPieces[] =
    R"({"SetPieces": [{"Name": "Rock", "Models": [{"Filename": "a.obj", "Name": "a"}, {"Filename": "b.obj"}]},)"
    R"( {"Name": "Road", "StretchOverTrack": true}, {"Name": "Sky", "IsSkybox": true}],)"
    R"( "Environments": [{"Name": "Dunes"}]})";
constexpr char kTrackSetPieces[] = R"({"SetPieces": [{"Name": "Arch", "Models": [{"Filename": "c.obj"}]}]})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    Game& game = fuzz::TheGame();
    static SongData entry;
    static std::unique_ptr<Song> song;
    if (!game.m_WorldEditor) {
        fuzz::Write("Objects/SetPieces.json", reinterpret_cast<const uint8_t*>(kSetPieces), sizeof(kSetPieces) - 1);
        fuzz::Write("Tracks/Fuzz/SetPieces.json", reinterpret_cast<const uint8_t*>(kTrackSetPieces),
                    sizeof(kTrackSetPieces) - 1);
        game.m_WorldEditor = std::make_unique<WorldEditor>();
        entry.m_Key = fuzz::Root() + "Tracks\\Fuzz";
        entry.m_Name = "fuzz";
        LoadSetPiecesJson(entry.m_Key + "\\SetPieces.json", entry.m_Key);
        song = std::make_unique<Song>(&entry);
    }
    nlohmann::json root;
    if (!fuzz::ParseJson(data, size, root)) return 0;
    WorldEditor& world = *game.m_WorldEditor;
    try {
        world.LoadWorld(root, song.get());
        nlohmann::json saved;
        world.SaveWorld(saved);
        // What the writer wrote, the reader reads.
        world.LoadWorld(nlohmann::json{{"world", saved}}, song.get());
    } catch (const std::exception&) {
        // What a failed read leaves is whole enough to write.
        nlohmann::json partial;
        world.SaveWorld(partial);
    }
    world.LoadWorld(nlohmann::json::object(), song.get());
    return 0;
}
