/*
 * Plays short tones through the mixer and measures the floats that come out, to pin down what
 * boost, the music settings, a finished course song, the channel count, volumes and speech do to
 * the level. The path is the same throughout: set fields on m_Game, put a note in g_NoteQueue,
 * mix, then compare sums over many frames, or single frames, with the expected level. Game fields
 * have to be set after SetUp, since it builds a new game, and several tests run TearDown and SetUp
 * again to start a case afresh.
 */
#include "audio/MixerTestSupport.h"

#include <cmath>
#include <numbers>

#include "campaign/Campaign.h"
#include "library/Course.h"
#include "platform/Time.h"

namespace {

using MixerEffectsTest = MixerHarness;

// A period lasts 882 frames at 50 Hz and 44.1 at 1000 Hz, so the 4410 frames that the tests sum
// hold whole periods: 5 and 100.
int Bass(uint32_t i) { return static_cast<int>(3000.0 * std::sin(2.0 * std::numbers::pi * 50.0 * i / 44100.0)); }
int Middle(uint32_t i) { return static_cast<int>(3000.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * i / 44100.0)); }
int Treble(uint32_t i) { return static_cast<int>(3000.0 * std::sin(2.0 * std::numbers::pi * 8000.0 * i / 44100.0)); }

// Sum of |left + right| and of |left| over the frames from `from`.
std::pair<double, double> SumAndLeft(const std::vector<float>& out, size_t from) {
    // Where the sides cancel, |left + right| is near 0; where they are equal it is 2 * |left|.
    double sum = 0.0, left = 0.0;
    for (size_t f = from; f < out.size() / 2; ++f) {
        sum += std::fabs(out[2 * f] + out[2 * f + 1]);
        left += std::fabs(out[2 * f]);
    }
    return {sum, left};
}

}  // namespace

TEST_F(MixerEffectsTest, BoostingInvertsTheRightBass) {
    struct Case {
        float gauge;
        bool inverted;
    };
    // The two gauges straddle the switch: 0.01 itself still leaves the bass alone, 0.011 inverts
    // it.
    for (const Case& c : {Case{0.01f, false}, Case{0.011f, true}}) {
        TearDown();
        SetUp();
        m_Game->m_PlayerRigs[0].m_BoostGauge = c.gauge;
        g_NoteQueue.enqueue(Note(MakeInstrument("bass", 44100, Bass, Bass), 0));
        const auto out = Mix(8820);
        const auto [sum, left] = SumAndLeft(out, 4410);
        // Silence would make both sums 0 and pass the case that is not inverted, so the tone has
        // to be there first.
        ASSERT_GT(left, 10.0);
        if (c.inverted)
            EXPECT_LT(sum, left * 0.01) << c.gauge;  // right = -left
        else
            EXPECT_NEAR(sum, 2.0 * left, 1e-9 * left) << c.gauge;  // right = left
    }
}

// Each music setting against the same tone without it: how much of each side is
// left. A tone of one band shows what a setting does to that band.
TEST_F(MixerEffectsTest, TheMusicSettingsScaleTheirBandsAndSides) {
    Campaign airCampaign;
    airCampaign.m_EnableAirSupply = true;
    struct Case {
        const char* name;
        int (*tone)(uint32_t);
        // A plain function pointer takes only lambdas without captures, which is why the campaign
        // comes in as an argument.
        void (*set)(Game&, Campaign&);
        double left;
        double right;
    };
    // Balance takes away up to half of the far side: 1 - 0.5 * 1.0 = 0.5 at full right, 1 - 0.5 *
    // 0.5 = 0.75 at half left.
    const Case cases[] = {
        {"balance to the right", Middle, [](Game& g, Campaign&) { g.m_MusicBalance = 1.0f; }, 0.5, 1.0},
        {"balance half left", Middle, [](Game& g, Campaign&) { g.m_MusicBalance = -0.5f; }, 1.0, 0.75},
        {"beat ducking", Middle, [](Game& g, Campaign&) { g.m_BeatDucking = true; }, 0.5, 0.5},
        {"half the air, middle", Middle,
         [](Game& g, Campaign& c) {
             g.m_CurrentCampaign = &c;
             g.m_PlayerRigs[0].m_SubmergedGauge = 0.5f;
         },
         0.75, 0.75},
        {"half the air, treble", Treble,
         [](Game& g, Campaign& c) {
             g.m_CurrentCampaign = &c;
             g.m_PlayerRigs[0].m_SubmergedGauge = 0.5f;
         },
         0.5, 0.5},
        {"half the air, bass", Bass,
         [](Game& g, Campaign& c) {
             g.m_CurrentCampaign = &c;
             g.m_PlayerRigs[0].m_SubmergedGauge = 0.5f;
         },
         1.0, 1.0},
        {"half a boost, middle", Middle, [](Game& g, Campaign&) { g.m_PlayerRigs[0].m_BoostGauge = 0.5f; }, 0.85,
         0.85},
    };
    // Sums of |left| and |right| once the filters have settled. 8820 is 1260
    // blocks of 7.
    const auto sides = [this](int (*tone)(uint32_t), void (*set)(Game&, Campaign&), Campaign* campaign) {
        TearDown();
        SetUp();
        // The plain run passes null for both set and campaign; the campaign is dereferenced only
        // when there is a setting to apply.
        if (set) set(*m_Game, *campaign);
        g_NoteQueue.enqueue(Note(MakeInstrument("tone", 44100, tone, tone), 0));
        // Blocks of 7: the mixer takes some frames four at a time and the rest
        // one by one, and both must do it.
        std::vector<float> out(8820 * 2);
        for (size_t done = 0; done < 8820; done += 7)
            g_AudioCallbacks[2](nullptr, out.data() + done * 2, 7 * 4 * 2, false);
        double left = 0.0, right = 0.0;
        for (size_t f = 4410; f < 8820; ++f) {
            left += std::fabs(out[2 * f]);
            right += std::fabs(out[2 * f + 1]);
        }
        // The campaign is a local of the test body and dies before the fixture's game does, so the
        // game must not keep the pointer.
        m_Game->m_CurrentCampaign = nullptr;
        return std::pair{left, right};
    };
    for (const Case& c : cases) {
        const auto [plainLeft, plainRight] = sides(c.tone, nullptr, nullptr);
        const auto [left, right] = sides(c.tone, c.set, &airCampaign);
        ASSERT_GT(plainLeft, 100.0) << c.name;
        EXPECT_NEAR(left / plainLeft, c.left, 1e-3) << c.name;
        EXPECT_NEAR(right / plainRight, c.right, 1e-3) << c.name;
    }
}

TEST_F(MixerEffectsTest, ACourseSongFadesAfterItsFinish) {
    platform::FakeClock clock(1'000'000'000);
    platform::ScopedClockSource scoped(&clock);
    TearDown();
    SetUp();  // a game on the fake clock
    m_Game->m_GameMode = 1;
    Course course;
    course.m_Songs.resize(2);
    struct Case {
        int sinceFinishMs;
        size_t songs;
        float level;
    };
    // Full level up to 2000 ms after the finish, then down to silence at 3000 ms: at 2500 ms,
    // (3000 - 2500) / 1000 = 0.5. The last case has a single song in the course and stays at full
    // level even after 4000 ms.
    const Case cases[] = {{0, 2, 1.0f},    {2000, 2, 1.0f}, {2500, 2, 0.5f},
                          {3000, 2, 0.0f}, {4000, 2, 0.0f}, {4000, 1, 1.0f}};
    Instrument* steady = Constant("steady", 100000, 1000);
    g_NoteQueue.enqueue(CueNote(steady, 0));
    m_Game->m_PlayerRigs[0].m_Active = true;
    m_Game->m_CurrentCourse = &course;
    m_Game->m_SongFinished = true;
    for (const Case& c : cases) {
        course.m_Songs.resize(c.songs);
        // The test never advances the clock; it moves the finish back in time instead.
        m_Game->m_SongFinishedMs = m_Game->GetClockMilliseconds() - c.sinceFinishMs;
        const auto out = Mix(1);
        EXPECT_NEAR(out[0], c.level * 1000.0f / 32768.0f, 1e-6f) << c.sinceFinishMs << " " << c.songs;
    }
    // Without an active rig in the race it does not fade.
    course.m_Songs.resize(2);
    m_Game->m_SongFinishedMs = m_Game->GetClockMilliseconds() - 4000;
    m_Game->m_PlayerRigs[0].m_Active = false;
    EXPECT_NEAR(Mix(1)[0], 1000.0f / 32768.0f, 1e-6f);
}

TEST_F(MixerEffectsTest, EveryChannelCountCarriesTheSameStereo) {
    m_Game->m_GameMode = 1;
    auto run = [this](int channels) {
        TearDown();
        SetUp();
        m_Game->m_GameMode = 1;
        Instrument* bass = MakeInstrument("bass", 44100, Bass, Bass);
        g_NoteQueue.enqueue(Note(bass, 0));
        SongNote cue = CueNote(Constant("cue", 44100, 800), 1);
        // The pan makes the two sides differ. With equal sides, swapped channels or a mono mix of
        // one side alone would pass the comparisons below.
        cue.m_Pan = -0.5f;
        g_NoteQueue.enqueue(cue);
        return Mix(1000, channels);
    };
    const auto stereo = run(2);
    const auto eight = run(8);
    const auto mono = run(1);
    for (size_t f = 0; f < 1000; ++f) {
        ASSERT_EQ(eight[8 * f], stereo[2 * f]) << f;
        ASSERT_EQ(eight[8 * f + 1], stereo[2 * f + 1]) << f;
        for (int c = 2; c < 8; ++c) ASSERT_EQ(eight[8 * f + c], 0.0f) << f;
        ASSERT_FLOAT_EQ(mono[f], (stereo[2 * f] + stereo[2 * f + 1]) * 0.5f) << f;
    }
    // Confirms that the cue's pan did reach the mix.
    EXPECT_NE(stereo[2 * 500], stereo[2 * 500 + 1]);
}

TEST_F(MixerEffectsTest, VolumesAreSquaredAndSpeechDucks) {
    m_Game->m_GameMode = 1;
    m_Game->m_MasterVolume = 0.5f;
    m_Game->m_AudioCuesVolume = 0.5f;
    g_NoteQueue.enqueue(CueNote(Constant("steady", 100000, 1000), 0));
    const float unit = 1000.0f / 32768.0f;
    // Master and cue volume are both 0.5 and both squared: 0.25 * 0.25 = 0.0625. The note holds a
    // constant value, so the later one-frame mixes of the same voice can be compared with this
    // one.
    EXPECT_NEAR(Mix(1)[0], unit * 0.25f * 0.25f, 1e-7f);
    Narrator::Get().m_Speaking = true;
    EXPECT_NEAR(Mix(1)[0], unit * 0.0625f * 0.6f, 1e-7f);
    Narrator::Get().m_Polite = true;
    EXPECT_NEAR(Mix(1)[0], unit * 0.0625f * 0.8f, 1e-7f);
    // The narrator is shared through Get() and is not part of m_Game, so its flags have to be put
    // back by hand.
    Narrator::Get().m_Speaking = false;
    Narrator::Get().m_Polite = false;
    // The main thread's fade of a voice takes effect from the next frame.
    m_Game->SetPlayerValue(0, 0.5f);
    m_Game->SetVoiceVolume(64, 0.0f);  // no such voice
    EXPECT_NEAR(Mix(1)[0], unit * 0.0625f * 0.5f, 1e-7f);
}
