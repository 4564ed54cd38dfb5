/*
 * Builds a synthetic song and track for a given game, so that note models can be made without
 * loading a song from disk. The constructor makes the song current, lays the track, then writes
 * matching command lists for two players, which BuildAll turns into models. Because the
 * current-song pointer refers to a member, the object must stay at one address until its
 * destructor clears it.
 */
#pragma once
#include <cmath>
#include <memory>

#include "core/Game.h"
#include "library/SongData.h"
#include "platform/MathKit.h"
#include "render/NoteModels.h"
#include "song/Song.h"
#include "song/SongCommand.h"
#include "song/Track.h"

// A song of `notes` notes over `seconds`, every note type among them, on a
// long winding track; current on this thread.
struct NoteSong {
    NoteSong(Game& game, int notes, int seconds) {
        entry.m_GameVersion = 2;
        song.m_SongData = &entry;
        song.RebuildTempoMap();
        t_CurrentSong = &song;
        Track& track = *game.m_Track;
        track.m_ControlPoints.clear();
        // One point per four seconds plus four more: 60 seconds gives 19 points, the last at z
        // 7200.
        const int points = seconds / 4 + 4;
        for (int i = 0; i < points; ++i) {
            TrackControlPoint point;
            point.position = math::Vec3(30.0f * std::sin(static_cast<float>(i) * 0.7f), 0.0f, 400.0f * static_cast<float>(i));
            point.up = math::Vec3(0.0f, 1.0f, 0.0f);
            track.m_ControlPoints.push_back(point);
        }
        track.RebuildSpline();
        // Whole samples between notes, so the note count must not be zero: 1000 notes over 100
        // seconds gives 4410.
        const int64_t step = static_cast<int64_t>(seconds) * 44100 / notes;
        for (int i = 0; i < notes; ++i) {
            const int64_t time = 44100 + step * i;
            auto command = std::make_unique<SongCommand>(time, Position(static_cast<float>(song.SamplesToPosition(time))));
            SongNote& note = command->m_Notes.emplace_back();
            note.m_ButtonType = i % 10;
            note.m_HoldLength = i % 3 == 0 ? step / 2 : 0;
            note.m_NoteTime = time;
            // Zigzags span ten notes and overlap in pairs: 5 to 15 with 7 to 17, then 25 to 35
            // with 27 to 37.
            note.m_StartOfZigZag = i % 20 == 5 || i % 20 == 7;
            note.m_EndOfZigZag = i % 20 == 15 || i % 20 == 17;
            note.m_PlayerBlock[0] = -2.0f;
            note.m_PlayerBlock[1] = 2.0f;
            song.m_PlayerCommands[0].push_back(std::move(command));
            // Copied only after the note is filled in, so both players get equal but separate
            // commands.
            auto copy = std::make_unique<SongCommand>(*song.m_PlayerCommands[0].back());
            song.m_PlayerCommands[1].push_back(std::move(copy));
        }
        game.m_SongEndSample = 44100 + step * notes;
        game.m_MusicEndSample = game.m_SongEndSample + 44100;
    }
    ~NoteSong() { t_CurrentSong = nullptr; }
    // The constructor fills command lists 0 and 1, so at most two players have notes to build.
    void BuildAll(Game& game, int players) {
        for (int p = 0; p < players; ++p) {
            game.BuildZigZagModels(p);
            game.BuildHoldRibbons(p);
            game.BuildMagicLineModels(p);
            CreateButton4Models(p);
        }
    }
    SongData entry;
    Song song;
};
