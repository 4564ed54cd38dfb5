// A song editor clipboard text as its Paste takes it: notes, placed samples,
// slices or a number, pasted in the channel view and in the parameter editor
// over a small song with a keysounded sample under the cursor, then undone
// and redone.
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "audio/Instrument.h"
#include "audio/Sample.h"
#include "core/CommandSnapshot.h"
#include "core/Game.h"
#include "editors/SongEditor.h"
#include "library/SongData.h"
#include "platform/Clipboard.h"
#include "song/Song.h"

namespace {

struct PasteSong {
    PasteSong() {
        entry.m_Key = "fuzz";
        entry.m_BPMChanges.m_Timeline.m_Nodes.clear();
        entry.m_BPMChanges.m_Timeline.SetValue(Position(0.0f), 120.0f, 0);
        song = std::make_unique<Song>(&entry);
        song->RebuildTempoMap();
        auto sample = std::make_unique<Sample>(std::string());
        sample->m_FrameCount = 44100;
        sample->m_Data = std::make_unique<uint32_t[]>(sample->m_FrameCount);
        auto clicks = std::make_unique<Instrument>("clicks.wav", "clicks.wav", std::move(sample), false);
        clicks->m_KeySound = true;
        clicks->m_Slices.assign(1, Position(0.0f));
        song->m_InstrumentList.push_back(clicks.get());
        song->m_Instruments.emplace("clicks.wav", std::move(clicks));
    }
    // The song as every input finds it: one sample at beat 1 in channel 0, no notes.
    void Reset() {
        Instrument& clicks = *song->m_InstrumentList[0];
        clicks.m_Slices.assign(1, Position(0.0f));
        song->m_InstrumentNotes.clear();
        auto placed = std::make_unique<InstrumentNote>();
        placed->m_Instrument = &clicks;
        placed->m_Position = Position(1.0f);
        song->m_InstrumentNotes.push_back(std::move(placed));
        if (std::vector<Button>* pattern = fuzz::TheGame().m_SongEditor->CurrentPattern(true)) pattern->clear();
    }
    SongData entry;
    std::unique_ptr<Song> song;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    static platform::MemoryClipboard clipboard;
    platform::SetClipboardBackend(&clipboard);
    static PasteSong rig;
    Game& game = fuzz::TheGame();
    SongEditor& editor = *game.m_SongEditor;
    t_CurrentSong = rig.song.get();
    rig.Reset();
    clipboard.text.assign(reinterpret_cast<const char*>(data), size);
    for (int mode : {0, 1}) {
        editor.m_EditorMode = mode;
        editor.m_SelectedColumn[0] = 0;
        g_EditorCursor = g_EditorAnchor = Position(1.5f);
        editor.Paste();
        editor.Undo();
        editor.Redo();
    }
    editor.m_EditorMode = 0;
    editor.ClearUndoHistory();
    // Every regeneration hands the mixer a copy of the commands; no audio thread
    // runs here to take them, so they are taken as it would.
    while (TakeCommandSnapshot()) {
    }
    t_CurrentSong = nullptr;
    return 0;
}
