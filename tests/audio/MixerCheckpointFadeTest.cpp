// The tutorial's checkpoint return as the mixer hears it: the main loop's
// tutorial restart starts the fade-out after the note that broke the limit, and
// the return fades the music back in from the section's start.
#include <gtest/gtest.h>

#include <cmath>

#include "MixerTestSupport.h"
#include "campaign/MissionNode.h"
#include "song/SongCommand.h"
#include "song/Track.h"

namespace {

float FadeLevel(const std::vector<float>& out, size_t frame) { return std::fabs(out[frame * 2]); }

}  // namespace

TEST_F(MixerHarness, ATutorialRestartFadesTheMusicOutThenBackIn) {
    MissionNode mission;
    mission.m_Tutorial = true;
    t_CurrentMission = &mission;
    t_CurrentSong = m_Song.get();
    MakeCurrent(m_Song.get());
    HandOver({});
    ApplyEvents();
    // One note at sample 1000 inside a section from beat 0 to beat 10.
    auto command = std::make_unique<SongCommand>(1000, Position(0.0f));
    SongNote note;
    note.m_ButtonType = 0;
    command->m_Notes.push_back(note);
    command->m_NoteCount = 1;
    m_Song->m_PlayerCommands[0].push_back(std::move(command));
    m_Game->m_Track->m_TutorialSections = {{Position(0.0f), Position(10.0f)}};
    // The section's checkpoint is passed already; three misses since.
    m_Game->m_TutorialCheckpoint = 0;
    m_Game->m_PlayerRigs[0].m_MissCount = 3;
    // A tone on the cue bus, which call and response lets through unfiltered.
    m_Game->m_GameMode = 1;
    g_NoteQueue.enqueue(CueNote(Constant("tone", 441000, 8000), 0));

    m_Game->m_SongSamplePosition = 2000;
    m_Game->TutorialRestart(2000);
    ASSERT_TRUE(m_Game->m_CheckpointFadeOut.load());
    ASSERT_EQ(m_Game->m_CheckpointFadeOutStart.load(), 1000);
    ASSERT_EQ(m_Game->m_CheckpointFadeInStart.load(), 0);
    // Out over the second after the note.
    std::vector<float> out = Mix(44100);
    EXPECT_GT(FadeLevel(out, 10), 0.0f);
    EXPECT_LT(FadeLevel(out, 22000), FadeLevel(out, 10) * 0.6f);
    EXPECT_EQ(FadeLevel(out, 43500), 0.0f);
    // The return: the jump lands a second before the section's start and the
    // music comes back over the second from it.
    m_Game->TutorialRestart(1000 + 44101);
    ASSERT_FALSE(m_Game->m_CheckpointFadeOut.load());
    // The jump clears the voices and puts back only the song's own; the tone
    // plays on from the new position.
    ApplyEvents();
    g_NoteQueue.enqueue(CueNote(Constant("tone after the jump", 441000, 8000), 0));
    m_Game->m_SongSamplePosition = -44100;
    out = Mix(88200);
    EXPECT_EQ(FadeLevel(out, 40000), 0.0f);
    EXPECT_GT(FadeLevel(out, 44100 + 30000), FadeLevel(out, 44100 + 5000));
    EXPECT_GT(FadeLevel(out, 88000), 0.0f);
    t_CurrentMission = nullptr;
}
