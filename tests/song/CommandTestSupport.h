/*
 * Gives a test a live Game and a Song built over an in-memory SongData, with builders for the
 * content and accessors for what generation produces. A test adds instruments, notes and buttons,
 * calls Generate, then reads the result through Commands, CommandAt or Playable. The song is built
 * on a raw pointer to its entry, so the two are replaced and destroyed in a fixed order. The
 * snapshot queue and the globals outlive a single test, so set-up and tear-down both empty the
 * queue and tear-down clears the globals.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/Instrument.h"
#include "audio/Sample.h"
#include "core/CommandSnapshot.h"
#include "core/Game.h"
#include "library/SongData.h"
#include "song/Song.h"

// A game and an in-memory song (60 BPM unless changed: one beat is one second,
// 44100 samples) with helpers to add instruments, instrument notes and notes to
// hit, and to run the note generation.
class CommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Game = std::make_unique<Game>();
        // Set before the song is made, so that code run by the song already finds the game.
        g_Game = m_Game.get();
        NewSong();
        // Snapshots still queued here would otherwise be counted as the test's own.
        DrainSnapshots();
    }
    void TearDown() override {
        DrainSnapshots();
        // The globals are cleared before the song and the game are destroyed, so none of them is
        // left dangling.
        t_CurrentMission = nullptr;
        t_CurrentSong = nullptr;
        m_Song.reset();
        g_Game = nullptr;
        m_Game.reset();
    }

    // A fresh song and entry (the instruments of the old song go with it).
    void NewSong(float bpm = 60.0f) {
        // The old song goes first: assigning m_Entry destroys the SongData it was built on.
        m_Song.reset();
        m_Entry = std::make_unique<SongData>();
        m_Song = std::make_unique<Song>(m_Entry.get());
        SetTempo({{0.0f, bpm}});
    }
    void SetTempo(std::initializer_list<std::pair<float, float>> changes) {
        auto& timeline = m_Entry->m_BPMChanges.m_Timeline;
        // Clearing first drops the tempo node a new SongData starts with, so only the given
        // changes count.
        timeline.m_Nodes.clear();
        for (const auto& [beat, bpm] : changes) timeline.SetValue(Position(beat), bpm, 0);
        m_Song->RebuildTempoMap();
    }

    // An instrument of the song with a silent sample of `seconds` (none for 0).
    Instrument* AddInstrument(const std::string& name, float seconds, bool keySound = false,
                              std::vector<float> slices = {0.0f}) {
        std::unique_ptr<Sample> sample;
        if (seconds > 0.0f) {
            sample = std::make_unique<Sample>(std::string());
            // 0.5 seconds gives 22050 frames, one uint32_t each; make_unique zeroes the array,
            // which is the silence.
            sample->m_FrameCount = static_cast<uint32_t>(seconds * 44100.0f);
            sample->m_Data = std::make_unique<uint32_t[]>(sample->m_FrameCount);
            totalSampleSize += sample->m_FrameCount;
        }
        auto instrument = std::make_unique<Instrument>(name, name + ".wav", std::move(sample), false);
        instrument->m_KeySound = keySound;
        for (float s : slices) instrument->m_Slices.emplace_back(s);
        // Taken before the move empties the unique_ptr. The map owns the instrument, the list and
        // the caller only borrow it.
        Instrument* raw = instrument.get();
        m_Song->m_Instruments.emplace(name, std::move(instrument));
        m_Song->m_InstrumentList.push_back(raw);
        return raw;
    }
    void AddNote(Instrument* instrument, float beat, int channel = 0, float volume = 1.0f) {
        auto note = std::make_unique<InstrumentNote>();
        note->m_Instrument = instrument;
        note->m_Position = Position(beat);
        note->m_Channel = channel;
        note->m_Volume = volume;
        m_Song->m_InstrumentNotes.push_back(std::move(note));
    }
    Song::ButtonList& Pattern(int difficulty = 0, int mode = 0) {
        // A reference to the song's own slot, so a list created here stays in the song.
        auto& slot = m_Song->GetPattern(difficulty, mode, 0);
        if (!slot) slot = std::make_unique<Song::ButtonList>();
        return *slot;
    }
    Button& AddButton(int type, float beat, int channel = 0, float holdBeats = 0.0f, int difficulty = 0,
                      int mode = 0) {
        Button b;
        b.m_ButtonType = type;
        b.m_Position = Position(beat);
        b.m_Channel = channel;
        b.m_HoldDuration = Position(holdBeats);
        auto& list = Pattern(difficulty, mode);
        list.push_back(b);
        return list.back();
    }

    void Generate(bool editing = false, bool force = false) { m_Song->GenerateCommands(editing, force); }
    Song::CommandList& Commands(int player = 0) { return m_Song->m_PlayerCommands[player]; }
    // The command at a time, or null.
    SongCommand* CommandAt(int64_t time, int player = 0) {
        for (auto& c : Commands(player))
            if (c->m_Time == time) return c.get();
        return nullptr;
    }
    // Playable notes of the list, in order.
    std::vector<const SongNote*> Playable(int player = 0) {
        // The pointers lead into the commands' own note lists and hold only until those commands
        // are changed or generated again.
        std::vector<const SongNote*> out;
        for (auto& c : Commands(player))
            for (const SongNote& n : c->m_Notes)
                if (n.m_ButtonType != -1) out.push_back(&n);
        return out;
    }
    int DrainSnapshots() {
        int count = 0;
        while (TakeCommandSnapshot()) ++count;
        return count;
    }

    static constexpr int64_t kSecond = 44100;

    // Members are destroyed in reverse order: the song, then its entry, then the game.
    std::unique_ptr<Game> m_Game;
    std::unique_ptr<SongData> m_Entry;
    std::unique_ptr<Song> m_Song;
};
