#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "contentgen/AudioWriters.h"
#include "core/Game.h"
#include "core/ScreenMessage.h"
#include "library/SongData.h"
#include "song/Song.h"
#include "support/TestSupport.h"

// A game whose asset folder is a fresh temp folder, with helpers to write song
// folders into it and load them through the song loader.
class SongFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Game = std::make_unique<Game>();
        m_Game->m_AssetFolder = m_Dir.Str() + "/";
        g_Game = m_Game.get();
        m_Game->Initialize(m_Game->m_AssetFolder.c_str());
    }
    void TearDown() override {
        t_CurrentSong = nullptr;
        g_Game = nullptr;
        m_Game.reset();
    }

    std::string Abs(const std::string& relative) const { return m_Dir.Str() + "/" + relative; }
    void WriteText(const std::string& relative, const std::string& text) {
        ASSERT_TRUE(contentgen::WriteText(Abs(relative), text));
    }
    void WriteSong(const std::string& key, const nlohmann::json& song) { WriteText("Songs/" + key + "/song.json", song.dump()); }
    // A stereo WAV of `frames` silent frames.
    void WriteWav(const std::string& relative, size_t frames = 10) {
        ASSERT_TRUE(contentgen::WriteBytes(Abs(relative), contentgen::MakeWav(contentgen::Pcm(frames * 2, 0), 2, 44100)));
    }

    // Loads Songs/<key> of the base content (or of entry's pack) with its own entry.
    std::unique_ptr<Song> Load(const std::string& key, SongData* entry = nullptr) {
        if (!entry) {
            m_Entries.push_back(std::make_unique<SongData>());
            entry = m_Entries.back().get();
            entry->m_Key = key;
        }
        return std::make_unique<Song>(key, entry);
    }
    std::unique_ptr<Song> LoadJson(const nlohmann::json& song, const std::string& key = "S") {
        WriteSong(key, song);
        return Load(key);
    }

    // Screen messages posted so far, in order.
    std::vector<std::string> ScreenMessages() {
        std::vector<std::string> texts;
        std::unique_ptr<ScreenMessage> message;
        while (m_Game->m_ScreenMessages.try_dequeue(message)) texts.push_back(message->text);
        return texts;
    }

    testsupport::TempDir m_Dir;
    std::unique_ptr<Game> m_Game;
    std::vector<std::unique_ptr<SongData>> m_Entries;
};

// Beat values of a song's instrument notes, in list order.
inline std::vector<float> NoteBeats(const Song& song) {
    std::vector<float> beats;
    for (const auto& note : song.m_InstrumentNotes) beats.push_back(note->m_Position.value);
    return beats;
}
