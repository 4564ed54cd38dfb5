#pragma once
// A catalogue of `count` songs, every fourth holding records, the first the
// current song, raced to the end of a 150 s song by player one: what the
// results screen evaluates.
#include <memory>
#include <string>

#include "core/Game.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"
#include "song/Song.h"

struct BenchCatalogue {
    BenchCatalogue(Game& game, int count, const std::string& firstKey = "") {
        for (int i = 0; i < count; ++i) {
            auto song = std::make_unique<SongData>();
            song->m_Key = song->m_Name = song->m_ScoreKey =
                i == 0 && !firstKey.empty() ? firstKey : "Song" + std::to_string(i);
            if (i % 4 == 0) {
                song->m_Score[2][0] = 0.5f;
                song->m_BestTime[2][1] = 100.0f;
                song->m_FullCombo[3][0] = true;
            }
            g_SongList.push_back(std::move(song));
        }
        current = std::make_unique<Song>(g_SongList.front().get());
        t_CurrentSong = current.get();
        game.m_RaceMode = 1;
        game.m_SongEndSample = 6615000;
        game.m_FinishSongTime = 6615000;
        Car& rig = game.m_PlayerRigs[0];
        rig.m_Active = true;
        rig.m_RigLevel = 2;
        rig.m_Judgements.m_Notes = 500;
        rig.m_Judgements.m_Sync = 450;
    }
    ~BenchCatalogue() {
        t_CurrentSong = nullptr;
        current.reset();
        ClearSongLibrary();
    }
    std::unique_ptr<Song> current;
};
