/*
 * Builds a small game around a song editor, so that a test can drive it by the labels of its menu
 * rows and read back what was narrated, shown, stored in the song or put on the clipboard. The
 * constructor points process-wide state at this rig or at fresh values, and the destructor lets go
 * of what would dangle, so rigs must live one after another. A test adds instruments and notes,
 * sets the cursor and columns, runs a row and compares.
 */
#pragma once
// A paused game in the song editor over a 60 BPM song (one beat a second), with
// a recording narrator, the editor menu bar and the game's text prompt.
#include <SFML/Window/Event.hpp>

#include <memory>
#include <string>
#include <vector>

#include "audio/Instrument.h"
#include "audio/Sample.h"
#include "core/CoreTestSupport.h"
#include "core/Game.h"
#include "editors/SongEditor.h"
#include "library/SongData.h"
#include "platform/Clipboard.h"
#include "song/Song.h"
#include "support/TestSupport.h"
#include "ui/AskYesNo.h"
#include "ui/GetTextFromUser.h"
#include "ui/Menu.h"
#include "ui/MenuBar.h"
#include "ui/MenuCommand.h"
#include "ui/RecordingNarrator.h"

class SongEditorRig {
public:
    SongEditorRig() {
        testsupport::MakeGameWithSong(game, entry, song, 60.0f);
        game->m_Paused = true;
        game->m_Narration = 1;
        game->m_windowWidth = 1280;
        game->m_windowHeight = 720;
        // 64 beats at one beat a second are 64 s, so 64 x 44100 = 2822400 frames.
        game->m_SongEndSample = song->PositionToSamples(64.0);
        game->m_TextEntryDialog = std::make_unique<GetTextFromUser>();
        game->m_YesNoDialog = std::make_unique<AskYesNo>();
        game->BuildEditorMenuBar();
        platform::SetClipboardBackend(&clipboard);
        // Cursor, anchor and grid are globals that outlive a rig; without this the last test's
        // selection would leak into the next.
        g_EditorCursor = g_EditorAnchor = Position(0.0f);
        g_EditorGrid = Position(0.5f);
        game->m_SongEditor = std::make_unique<SongEditor>();
        editor = game->m_SongEditor.get();
        game->m_CurrentEditor = editor;
        editor->Activate();
        // Integer division, so a column is 26 pixels wide.
        editor->m_ColumnWidth = 1280 / 48;
        editor->m_InstrumentListEdge = 640;
    }
    ~SongEditorRig() {
        // The borrowed pointer is cleared before its editor dies. The globals go while song, game
        // and clipboard still exist, since members are destroyed after this body.
        game->m_CurrentEditor = nullptr;
        game->m_SongEditor.reset();
        platform::SetClipboardBackend(nullptr);
        t_CurrentSong = nullptr;
        g_Game = nullptr;
    }

    // The sound is silence, as make_unique zeroes the frames; 0.5 s gives 22050 of them. The map
    // owns the instrument and the list holds a bare pointer to it.
    Instrument* AddInstrument(const std::string& name, float seconds, bool keySound = false,
                              std::vector<float> slices = {0.0f}) {
        auto sample = std::make_unique<Sample>(std::string());
        sample->m_FrameCount = static_cast<uint32_t>(seconds * 44100.0f);
        sample->m_Data = std::make_unique<uint32_t[]>(sample->m_FrameCount);
        auto instrument = std::make_unique<Instrument>(name, name + ".wav", std::move(sample), false);
        instrument->m_KeySound = keySound;
        instrument->m_Slices.clear();
        for (float s : slices) instrument->m_Slices.emplace_back(s);
        Instrument* raw = instrument.get();
        song->m_Instruments.emplace(name, std::move(instrument));
        song->m_InstrumentList.push_back(raw);
        return raw;
    }
    // Appends without sorting, so notes are stored in the order placed. The returned pointer
    // survives growth of the vector, because the note itself is on the heap.
    InstrumentNote* Place(Instrument* instrument, float beat, int channel = 0) {
        auto note = std::make_unique<InstrumentNote>();
        note->m_Instrument = instrument;
        note->m_Position = Position(beat);
        note->m_Channel = channel;
        song->m_InstrumentNotes.push_back(std::move(note));
        return song->m_InstrumentNotes.back().get();
    }
    std::vector<Button>& Pattern() { return *editor->CurrentPattern(true); }
    // The reference points into the pattern's vector, so use it before adding the next button.
    Button& AddButton(int type, float beat, int channel = 0) {
        Button b;
        b.m_ButtonType = type;
        b.m_Position = Position(beat);
        b.m_Channel = channel;
        Pattern().push_back(b);
        return Pattern().back();
    }
    // (type, beat, channel) of every button, in pattern order.
    std::vector<std::tuple<int, float, int>> Buttons() {
        std::vector<std::tuple<int, float, int>> out;
        for (const Button& b : Pattern()) out.emplace_back(b.m_ButtonType, b.m_Position.value, b.m_Channel);
        return out;
    }
    void Select(float cursor, float anchor) {
        g_EditorCursor = Position(cursor);
        g_EditorAnchor = Position(anchor);
    }
    void Columns(int cursor, int anchor) {
        editor->m_SelectedColumn[0] = cursor;
        editor->m_AnchorColumn[0] = anchor;
    }
    std::vector<std::string> Spoken() const {
        std::vector<std::string> out;
        for (const auto& r : narrator.requests) out.push_back(r.text);
        return out;
    }
    std::string LastSpoken() const { return narrator.requests.empty() ? "" : narrator.requests.back().text; }
    std::vector<std::string> Messages() { return TakeScreenMessages(*game); }
    // The command row labelled `label` of any of the bar's drop-downs.
    MenuCommand* Row(const std::string& label) {
        for (size_t i = 0; i < game->m_EditorMenuBar->MenuCount(); ++i)
            for (MenuItem* item : game->m_EditorMenuBar->DropDown(i).m_DropDown->m_Items)
                if (auto* command = dynamic_cast<MenuCommand*>(item); command && command->m_Text == label) return command;
        return nullptr;
    }
    // A failed assertion leaves only this function: the calling test goes on without the row
    // having run.
    void Run(const std::string& label) {
        MenuCommand* row = Row(label);
        ASSERT_NE(row, nullptr) << label;
        row->Run();
    }
    // Answers the open text prompt.
    void Answer(const std::string& text, bool confirmed = true) {
        auto& prompt = *game->m_TextEntryDialog;
        ASSERT_TRUE(prompt.IsOpen());
        // The callback is copied and the prompt closed first, so the callback may open the prompt
        // again or replace m_OnResult while it runs.
        auto callback = prompt.m_OnResult;
        prompt.m_Open = false;
        callback(text, confirmed);
    }

    // Narrator and clipboard are declared before the game, so they are destroyed after it.
    RecordingNarrator narrator;
    platform::MemoryClipboard clipboard;
    std::unique_ptr<Game> game;
    std::unique_ptr<SongData> entry;
    std::unique_ptr<Song> song;
    SongEditor* editor = nullptr;
};
