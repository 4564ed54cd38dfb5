#include <functional>

#include "song/CommandTestSupport.h"
#include "support/LogCapture.h"

namespace {

// Cue kits whose sounds have known lengths (reversed: 1 s), on a song with one
// long instrument note on channel 0, so every note of channel 0 is playable.
class CueTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        for (int kit = 0; kit < 3; ++kit)
            for (int i = 0; i < (kit == 2 ? 9 : 10); ++i) m_Game->m_CueKits[kit][i] = MakeSound("cue", 1.0f);
        m_Game->m_SectionCymbal = MakeSound("high", 0.5f);
        m_Game->m_SectionCymbalLow = MakeSound("low", 0.5f);
        m_Game->m_HelperClap = MakeSound("clap", 0.1f);
        m_Game->m_ClapInstrument = m_Game->m_HelperClap.get();
    }
    static std::unique_ptr<Instrument> MakeSound(const std::string& name, float seconds) {
        auto sample = std::make_unique<Sample>(std::string());
        sample->m_FrameCount = static_cast<uint32_t>(seconds * 44100.0f);
        sample->m_Data = std::make_unique<uint32_t[]>(sample->m_FrameCount);
        return std::make_unique<Instrument>(name, name + ".wav", std::move(sample), false);
    }
    void Music(float bpm, float seconds = 120.0f) {
        NewSong(bpm);
        AddNote(AddInstrument("music", seconds), 0.0f, 0);
    }
    // Notes of a hearing type (cues) with where they lie.
    std::vector<std::pair<float, const SongNote*>> Cues(int voice, int player = 0) {
        std::vector<std::pair<float, const SongNote*>> out;
        for (auto& c : Commands(player))
            for (const SongNote& n : c->m_Notes)
                if (n.m_Voice == voice && n.m_ButtonType == -1 && n.m_PlayerBus) out.emplace_back(c->m_Position.value, &n);
        return out;
    }
    const SongCommand* At(float beat, int player = 0) {
        for (auto& c : Commands(player))
            if (c->m_Position.value == beat) return c.get();
        return nullptr;
    }
};

TEST_F(CueTest, CallAndResponseHearsTheCallAndAsksForTheResponse) {
    // 120 BPM, section size 0, difficulty 0: sections of 4 beats.
    Music(120.0f);
    m_Game->m_GameMode = 1;
    m_Game->m_PlayConfirmationCues = false;
    AddButton(0, 1.0f);
    AddButton(1, 5.0f);
    Generate();
    ASSERT_NE(At(1.0f), nullptr);
    ASSERT_NE(At(5.0f), nullptr);
    EXPECT_EQ(At(1.0f)->m_NoteCount, 0) << "the call half plays as music";
    EXPECT_EQ(At(5.0f)->m_NoteCount, 1);
    EXPECT_EQ(m_Game->m_PlayerCars[0].m_Judgements.m_Notes, 1);
    const auto cues = Cues(18 + 1);
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_FLOAT_EQ(cues[0].first, 1.0f) << "one section before its note";
    EXPECT_EQ(cues[0].second->m_HearingType, 1);
    EXPECT_EQ(cues[0].second->m_HearingTime, At(5.0f)->m_Time);
    EXPECT_EQ(cues[0].second->m_Instrument, m_Game->m_CueKits[0][1].get());

    // The call-beat bits cover each cycle's call half: beats 0 to 3.
    std::vector<bool> expected(4, true);
    EXPECT_EQ(m_Game->m_CallBeatBits, expected);
    // The section cymbals end on the cycle's start and on the response's start.
    ASSERT_EQ(Cues(28).size(), 2u);
    EXPECT_FLOAT_EQ(Cues(28)[0].first, -1.0f);  // 0.5 s before beat 0
    EXPECT_FLOAT_EQ(Cues(28)[1].first, 3.0f);   // 0.5 s before beat 4
}

TEST_F(CueTest, AudibleCuesLeadTheirNotesByTheGap) {
    struct Case {
        int gap;
        float cueBeat;  // note at beat 4, 120 BPM (fold factor 1)
    };
    for (const Case c : {Case{0, 3.0f}, Case{-3, 4.0f}, Case{-2, 3.5f}, Case{2, 2.0f}}) {
        SCOPED_TRACE(c.gap);
        Music(120.0f);
        m_Game->m_GameMode = 2;
        m_Game->m_AudioCuesGap = c.gap;
        AddButton(2, 4.0f);
        Generate();
        const auto cues = Cues(18 + 2);
        ASSERT_EQ(cues.size(), 1u);
        EXPECT_FLOAT_EQ(cues[0].first, c.cueBeat);
        EXPECT_FLOAT_EQ(cues[0].second->m_Volume, 0.7f);
        EXPECT_EQ(cues[0].second->m_End, kSongNoteEndOfSample);
        EXPECT_EQ(At(4.0f)->m_NoteCount, 1) << "audible cues keep every note in play";
    }
}

TEST_F(CueTest, CloseConfirmationCuesDelayTheLaterOne) {
    // 60 BPM: a beat is a second; the reversed sound lasts 1 s.
    Music(60.0f);
    m_Game->m_GameMode = 2;
    AddButton(0, 4.0f);
    AddButton(0, 4.5f);
    Generate();
    const auto confirmations = Cues(38);
    ASSERT_EQ(confirmations.size(), 2u);
    EXPECT_FLOAT_EQ(confirmations[0].first, 3.0f) << "ends where its note is due";
    EXPECT_EQ(confirmations[0].second->m_PlayPosition, 0);
    EXPECT_EQ(confirmations[0].second->m_Instrument, m_Game->m_CueKits[2][0].get());
    // The second would start at 3.5 s; it starts 100 samples after the first note and skips ahead.
    EXPECT_NEAR(confirmations[1].first, 4.0f, 0.01f);
    EXPECT_EQ(confirmations[1].second->m_PlayPosition, 4 * kSecond + 100 - (4 * kSecond + kSecond / 2 - kSecond));
    EXPECT_EQ(confirmations[1].second->m_SliceStart, confirmations[1].second->m_PlayPosition);
    EXPECT_FLOAT_EQ(confirmations[1].second->m_Volume, 0.4f);

    // Cue sound 9 has no reversed form: no confirmation.
    m_Game->m_AudioCueSettings[0] = 9;
    Generate(false, true);
    EXPECT_TRUE(Cues(38).empty());
}

TEST_F(CueTest, PanningSettingsSpanLeftToRight) {
    for (const auto& [setting, pan] : {std::pair{-5, -1.0f}, std::pair{0, 0.0f}, std::pair{5, 1.0f}}) {
        Music(120.0f);
        m_Game->m_GameMode = 2;
        m_Game->m_AudioCueSettings[10 + 3] = setting;
        AddButton(3, 4.0f);
        Generate();
        ASSERT_EQ(Cues(18 + 3).size(), 1u);
        EXPECT_FLOAT_EQ(Cues(18 + 3)[0].second->m_Pan, pan) << setting;
    }
}

TEST_F(CueTest, ASteeringHoldCrossingItsSectionEndIsSplit) {
    for (float speed : {1.0f, 0.5f, 2.0f}) {
        SCOPED_TRACE(speed);
        m_Game->m_PlaybackRateScale = speed;
        Music(120.0f);
        m_Game->m_GameMode = 1;
        AddButton(9, 6.0f, 0, 4.0f);  // response half 4..8, the hold runs to beat 10
        Generate();
        const SongCommand* start = At(6.0f);
        const SongCommand* rest = At(8.0f);
        ASSERT_NE(start, nullptr);
        ASSERT_NE(rest, nullptr);
        const SongNote* first = nullptr;
        const SongNote* second = nullptr;
        for (const SongNote& n : start->m_Notes)
            if (n.m_ButtonType == 9) first = &n;
        for (const SongNote& n : rest->m_Notes)
            if (n.m_ButtonType == 9) second = &n;
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr) << "the rest continues at the section end";
        EXPECT_EQ(first->m_HoldLength, kSecond) << "beats 6 to 8";
        EXPECT_TRUE(second->m_HoldContinuation);
        EXPECT_GE(second->m_HoldLength, 0);
        EXPECT_EQ(second->m_NoteTime, rest->m_Time);
    }
    m_Game->m_PlaybackRateScale = 1.0f;
}

TEST_F(CueTest, OnlyPlayerZeroGetsTheCountIn) {
    Music(120.0f);
    m_Game->m_GameMode = 2;
    m_Game->m_NumPlayers = 2;
    AddButton(0, 4.0f);
    Generate();
    const auto claps = Cues(17, 0);
    ASSERT_EQ(claps.size(), 4u);
    const float beats[] = {-4.0f, -3.0f, -2.0f, -1.0f};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(claps[i].first, beats[i]);
        EXPECT_FLOAT_EQ(claps[i].second->m_Volume, 0.3f);
        EXPECT_EQ(claps[i].second->m_Instrument, m_Game->m_ClapInstrument);
    }
    // Player 1's own notes get no claps (the alignment may add empty steps only).
    for (auto& c : Commands(1))
        for (const SongNote& n : c->m_Notes) EXPECT_NE(n.m_Voice, 17);
}

}  // namespace
