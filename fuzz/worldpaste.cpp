// The world editor's outside texts: a snippet file read as the editor's
// constructor reads it, each snippet's contents and the same bytes pasted at
// the cursor (from a snippet and from the clipboard), then copied and pasted
// once more.
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "FuzzSupport.h"
#include "core/Game.h"
#include "editors/WorldEditor.h"
#include "library/SongData.h"
#include "platform/Clipboard.h"
#include "song/Song.h"
#include "world/SetPieces.h"
#include "world/WorldObjectGroup.h"

namespace {

// Pieces for pasted objects to name: two models (their files are missing, so
// the models are empty), one stretched over the track, and one of the track's own.
constexpr char kSetPieces[] =
    R"({"SetPieces": [{"Name": "Rock", "Models": [{"Filename": "a.obj", "Name": "a"}, {"Filename": "b.obj"}]},)"
    R"( {"Name": "Road", "StretchOverTrack": true}]})";
constexpr char kTrackSetPieces[] = R"({"SetPieces": [{"Name": "Arch", "Models": [{"Filename": "c.obj"}]}]})";

struct WorldPasteFuzz {
    WorldPasteFuzz() {
        Game& game = fuzz::TheGame();
        fuzz::Write("Objects/SetPieces.json", reinterpret_cast<const uint8_t*>(kSetPieces), sizeof(kSetPieces) - 1);
        fuzz::Write("Tracks/Fuzz/SetPieces.json", reinterpret_cast<const uint8_t*>(kTrackSetPieces),
                    sizeof(kTrackSetPieces) - 1);
        if (!game.m_WorldEditor) game.m_WorldEditor = std::make_unique<WorldEditor>();
        entry.m_Key = fuzz::Root() + "Tracks\\Fuzz";
        entry.m_Name = "fuzz";
        LoadSetPiecesJson(entry.m_Key + "\\SetPieces.json", entry.m_Key);
        entry.m_BPMChanges.m_Timeline.m_Nodes.clear();
        entry.m_BPMChanges.m_Timeline.SetValue(Position(0.0f), 120.0f, 0);
        song = std::make_unique<Song>(&entry);
        song->RebuildTempoMap();
        platform::SetClipboardBackend(&clipboard);
    }
    SongData entry;
    std::unique_ptr<Song> song;
    platform::MemoryClipboard clipboard;
};

// The world as every input finds it: no objects, groups or selection.
void ClearWorld(Game& game, WorldEditor& world) {
    world.SelectOnly(nullptr);
    {
        std::lock_guard<std::recursive_mutex> lock(game.m_WorldObjectsMutex);
        game.m_WorldObjects.clear();
    }
    for (const auto& group : world.m_Groups) group->RemoveAllObjects();
    world.m_Groups.clear();
    world.ClearUndoHistory();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    Game& game = fuzz::TheGame();
    static WorldPasteFuzz* state = new WorldPasteFuzz();
    WorldEditor& world = *game.m_WorldEditor;
    t_CurrentSong = state->song.get();
    g_EditorCursor = g_EditorAnchor = Position(2.0f);
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::map<std::string, std::string> snippets;
    WorldEditor::ReadSnippetFile(text, snippets);
    // A few snippets: each one is a whole paste.
    while (snippets.size() > 3) snippets.erase(std::prev(snippets.end()));
    for (const auto& [name, contents] : snippets) world.Paste(contents, true);
    ClearWorld(game, world);

    for (int mode : {0, 1}) {
        world.m_EditorMode = mode;
        state->clipboard.text = text;
        world.Paste("", false);
    }
    world.m_EditorMode = 0;
    // What was pasted copies and pastes again.
    world.SelectAll();
    world.CopySelection("", false);
    world.Paste("", false);
    ClearWorld(game, world);
    t_CurrentSong = nullptr;
    return 0;
}
