/*
 * Drives SoundEffectPlayer one output frame at a time and checks both the mixed 16-bit pair and
 * the player's voices. Tests build effects in memory, or load them from a temp folder, start them
 * with Play or PlayEffect, and steer them through the returned play id. Wherever voices are
 * inspected, at least one Mix has run since the last play or control call. An effect's finished
 * count tells how many of its voices or plays have ended, including plays that never got a voice.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "audio/SoundEffect.h"
#include "audio/SoundEffectPlayer.h"
#include "contentgen/AudioWriters.h"
#include "platform/Random.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

// Each side goes through uint16_t so that a negative left value does not spread its sign bits into
// the right half: Frame(-1, 0) is 0x0000FFFF.
uint32_t Frame(int left, int right) {
    return static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(left))) |
           (static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(right))) << 16);
}

// An effect whose frame i holds i on the left and 2i (wrapping) on the right, or
// a constant frame.
std::unique_ptr<SoundEffect> Ramp(uint32_t frames) {
    auto effect = std::make_unique<SoundEffect>();
    effect->m_Data.reset(new uint32_t[frames]);
    // The left value is the frame's own index, so a mixed sample shows which frame was read. The
    // modulo keeps it within 16 bits.
    for (uint32_t i = 0; i < frames; ++i) effect->m_Data[i] = Frame(static_cast<int>(i % 30000), 0);
    effect->m_FrameCount = frames;
    return effect;
}
// The test keeps ownership while a voice holds only a raw pointer, so the effect must outlive the
// mixing that uses it.
std::unique_ptr<SoundEffect> Constant(uint32_t frames, int left, int right) {
    auto effect = std::make_unique<SoundEffect>();
    effect->m_Data.reset(new uint32_t[frames]);
    std::fill(effect->m_Data.get(), effect->m_Data.get() + frames, Frame(left, right));
    effect->m_FrameCount = frames;
    return effect;
}

class SoundEffectPlayerTest : public ::testing::Test {
protected:
    // One mixed frame.
    std::pair<int, int> Mix() {
        // The buffer starts with junk so that a Mix which skips writing during silence shows up as
        // 1234 instead of 0. The clock advances by one for each frame.
        int16_t out[2] = {1234, 1234};
        m_Player.Mix(out, m_Now++);
        return {out[0], out[1]};
    }
    // A voice counts as busy by its effect pointer, since its play id stays behind after the
    // effect has ended.
    int BusyVoices() const {
        return static_cast<int>(std::count_if(std::begin(m_Player.m_Voices), std::end(m_Player.m_Voices),
                                              [](const auto& v) { return v.m_Effect != nullptr; }));
    }
    Transform At(float x, float y, float z) {
        Transform t;
        t.position = math::Vec3(x, y, z);
        return t;
    }

    SoundEffectPlayer m_Player;
    int64_t m_Now = 0;
};

}  // namespace

TEST_F(SoundEffectPlayerTest, TwoCopiesShareAPlayIdAndVaryTheirRates) {
    // A fixed seed repeats the same random rates on each run, so the check that the two differ
    // cannot fail by chance.
    platform::Srand(7);
    auto effect = Constant(100000, 100, 100);
    effect->m_CopiesPerPlay = 2;
    // A variation of 0.05 around rate 1 allows 0.95 to 1.05.
    effect->m_RateVariation = 0.05f;
    const int id = m_Player.Play(effect, -1, 1.0f, 0, 1.0f, 0.0f);
    Mix();
    ASSERT_EQ(BusyVoices(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(m_Player.m_Voices[i].m_PlayId, id);
        EXPECT_GE(m_Player.m_Voices[i].m_Rate, 0.95f);
        EXPECT_LE(m_Player.m_Voices[i].m_Rate, 1.05f);
    }
    EXPECT_NE(m_Player.m_Voices[0].m_Rate, m_Player.m_Voices[1].m_Rate);

    // A volume change reaches only the first voice with the id, whereas Stop below ends both
    // copies.
    m_Player.SetVolume(id, 0.5f);
    Mix();
    EXPECT_EQ(m_Player.m_Voices[0].m_Volume, 0.5f);
    EXPECT_EQ(m_Player.m_Voices[1].m_Volume, 1.0f);

    m_Player.Stop(id);
    Mix();
    EXPECT_EQ(BusyVoices(), 0);
    // Each copy counts its own finish, so one play of two copies gives 2.
    EXPECT_EQ(effect->m_FinishedCount.load(), 2);
}

TEST_F(SoundEffectPlayerTest, SourcesTakeGainAndBalanceFromTheListeners) {
    struct Case {
        const char* name;
        int listeners;
        Transform listener[2];
        Transform source;
        float gain, left, right;
    };
    // Gain falls in a line to zero at 200 units: 10 units give 1 - 10 / 200 = 0.95. With two
    // listeners the nearer one decides, so distances 50 and 150 give 0.75, not an average. Balance
    // depends on the x offset: a source at +0.5 halves the right side, and one at +10 silences it.
    // Without listeners nothing is attenuated.
    const Case cases[] = {
        {"100 units away", 1, {At(0, 0, 0)}, At(0, 0, 100), 0.5f, 1.0f, 1.0f},
        {"200 units away", 1, {At(0, 0, 0)}, At(0, 0, 200), 0.0f, 1.0f, 1.0f},
        {"300 units away", 1, {At(0, 0, 0)}, At(0, 0, -300), 0.0f, 1.0f, 1.0f},
        {"at the listener", 1, {At(5, 5, 5)}, At(5, 5, 5), 1.0f, 1.0f, 1.0f},
        {"along +x", 1, {At(0, 0, 0)}, At(10, 0, 0), 0.95f, 1.0f, 0.0f},
        {"along -x", 1, {At(0, 0, 0)}, At(-10, 0, 0), 0.95f, 0.0f, 1.0f},
        {"half a unit along +x", 1, {At(0, 0, 0)}, At(0.5f, 0, 0), 0.9975f, 1.0f, 0.5f},
        {"two listeners", 2, {At(0, 0, 50), At(0, 0, 150)}, At(0, 0, 0), 0.75f, 1.0f, 1.0f},
        {"no listeners", 0, {At(0, 0, 150)}, At(0, 0, 0), 1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        // A new player for each case keeps listeners and gains of the previous one out of the
        // result.
        SoundEffectPlayer player;
        int owner = 0;
        const int s = player.AcquireSource(&owner);
        player.SetSourcePosition(s, c.source);
        player.SetListenerCount(c.listeners);
        for (int k = 0; k < c.listeners; ++k) player.SetListener(c.listener[k], k);
        // Gains are read only after Update and one Mix have both run on the new positions.
        player.Update();
        int16_t out[2];
        player.Mix(out, 0);
        const auto& g = player.m_SourceGains[s];
        EXPECT_NEAR(g.gain, c.gain, 1e-5f) << c.name;
        EXPECT_NEAR(g.left, c.left, 1e-5f) << c.name;
        EXPECT_NEAR(g.right, c.right, 1e-5f) << c.name;
    }
}

TEST_F(SoundEffectPlayerTest, OutOfRangeSlotsAndCountsAreIgnored) {
    int owner = 0;
    // Slots are handed out from 0 upwards, and -1 tells the caller that all are taken.
    for (int i = 0; i < SoundEffectPlayer::kSourceCount; ++i) EXPECT_EQ(m_Player.AcquireSource(&owner), i);
    EXPECT_EQ(m_Player.AcquireSource(&owner), -1);
    m_Player.ReleaseSource(32);
    m_Player.ReleaseSource(-1);
    m_Player.SetSourcePosition(40, At(1, 2, 3));
    m_Player.SetListenerCount(3);
    // A refused count leaves the old one, which is 1 from the start.
    EXPECT_EQ(m_Player.m_ListenerCount, 1);
    m_Player.SetListener(At(9, 9, 9), 2);
    // Checking slot 1 shows that the bad index 2 was not clamped to the neighbouring slot.
    EXPECT_EQ(m_Player.m_Listeners[1].position.x, 0.0f);
    m_Player.ReleaseSource(3);
    // Slot 3 comes back because it is the only free one. Had the out-of-range releases freed a
    // lower slot, that one would be returned first.
    EXPECT_EQ(m_Player.AcquireSource(&owner), 3);
}

TEST_F(SoundEffectPlayerTest, ReadPositionsFollowRateAndLoop) {
    auto ramp = Ramp(5000);
    const int id = m_Player.Play(ramp, -1, 1.0f, 0, 1.0f, 0.0f);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(Mix().first, i);
    // The new rate takes over from the current position: frame 1000 still comes next, and the step
    // of 2 shows from 1002 on.
    m_Player.SetRate(id, 2.0f);
    EXPECT_EQ(Mix().first, 1000);
    EXPECT_EQ(Mix().first, 1002);
    m_Player.SetRate(id, 2.0f);  // the same rate changes nothing
    EXPECT_EQ(Mix().first, 1004);
    // The stop is followed by a Mix so that the old ramp is gone before the looping one is heard.
    m_Player.StopAll();
    Mix();

    auto loop = Ramp(100);
    loop->m_Loop = true;
    m_Player.Play(loop, -1, 1.0f, 0, 1.0f, 0.0f);
    int last = -1;
    // This mixes 251 frames, the last with index 250; in a loop of 100 frames that reads frame 50.
    for (int i = 0; i <= 250; ++i) last = Mix().first;
    EXPECT_EQ(last, 50);
}

TEST_F(SoundEffectPlayerTest, PanLowersTheOtherSide) {
    auto effect = Constant(1000, 1000, 1000);
    const int id = m_Player.Play(effect, -1, 1.0f, 0, 1.0f, 1.0f);
    EXPECT_EQ(Mix(), std::make_pair(0, 1000));
    // Only the side panned away from is scaled: -0.5 keeps left at 1000 and takes right to 1000 *
    // 0.5 = 500.
    m_Player.SetPan(id, -0.5f);
    EXPECT_EQ(Mix(), std::make_pair(1000, 500));
}

TEST_F(SoundEffectPlayerTest, AFullPlayerDropsPlaysOfUnstealableEffects) {
    auto effect = Constant(100000, 1, 1);
    effect->m_Stealable = false;
    // One play more than the 64 voices. The one that finds no room still counts as finished, so
    // plays and finishes stay balanced.
    for (int i = 0; i < 65; ++i) m_Player.Play(effect, -1, 1.0f, 0, 1.0f, 0.0f);
    Mix();
    EXPECT_EQ(BusyVoices(), 64);
    EXPECT_EQ(effect->m_FinishedCount.load(), 1);

    // A stealable effect gives its voice up and counts one finish.
    SoundEffectPlayer player;
    auto stealable = Constant(100000, 1, 1);
    for (int i = 0; i < 65; ++i) player.Play(stealable, -1, 1.0f, 0, 1.0f, 0.0f);
    int16_t out[2];
    player.Mix(out, 0);
    EXPECT_EQ(stealable->m_FinishedCount.load(), 1);
    // Ids of this new player start at 0, so the 65th play has id 64, and finding it in voice 0
    // shows which voice was taken.
    EXPECT_EQ(player.m_Voices[0].m_PlayId, 64);
}

TEST_F(SoundEffectPlayerTest, ControlsOfAnEndedPlayChangeNothing) {
    auto shortOne = Constant(3, 100, 100);
    const int id = m_Player.Play(shortOne, -1, 1.0f, 0, 1.0f, 0.0f);
    // Five frames outlast the three-frame effect, so its id is stale from here on.
    for (int i = 0; i < 5; ++i) Mix();
    ASSERT_EQ(shortOne->m_FinishedCount.load(), 1);
    // The voice keeps its play id without an effect; a new play takes another voice.
    auto other = Constant(1000, 10, 10);
    const int otherId = m_Player.Play(other, -1, 1.0f, 0, 1.0f, 0.0f);
    Mix();
    m_Player.Stop(id);
    m_Player.SetRate(id, 3.0f);
    m_Player.SetVolume(id, 0.1f);
    m_Player.SetPan(id, 1.0f);
    EXPECT_EQ(Mix(), std::make_pair(10, 10));
    // Stopping a play that has already ended must not count a second finish.
    EXPECT_EQ(shortOne->m_FinishedCount.load(), 1);
    EXPECT_EQ(other->m_FinishedCount.load(), 0);
    EXPECT_NE(id, otherId);
}

TEST_F(SoundEffectPlayerTest, AnEffectWithoutFramesEndsAtOnce) {
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    SoundEffect missing;
    missing.Load((dir.Str() + "/nothing.wav").c_str(), 1.0f, true);
    EXPECT_EQ(missing.m_FrameCount, 0u);
    EXPECT_EQ(testsupport::CountOf(log.Text(), "could not load"), 1);
    // A looping effect with no frames has nowhere to wrap to; it must end like any other instead
    // of holding its voice.
    missing.m_Loop = true;
    m_Player.PlayEffect(&missing, -1, 1.0f, 0, 1.0f, 0.0f);
    m_Player.PlayEffect(&missing, -1, 1.0f, 0, 1.0f, 0.0f);
    EXPECT_EQ(Mix(), std::make_pair(0, 0));
    // Both plays report their finish although neither produced a sound.
    EXPECT_EQ(missing.m_FinishedCount.load(), 2);
    EXPECT_EQ(BusyVoices(), 0);
}

TEST_F(SoundEffectPlayerTest, AMissingWavFallsBackToItsOggAndGarbageLoadsNothing) {
    testsupport::TempDir dir;
    // 2000 interleaved values make 1000 stereo frames.
    contentgen::Pcm pcm(2 * 1000, 1000);
    ASSERT_TRUE(contentgen::WriteBytes(dir.Str() + "/hum.ogg", contentgen::MakeOgg(pcm, 2, 44100, 3)));
    SoundEffect hum;
    hum.Load((dir.Str() + "/hum.wav").c_str(), 0.5f, true);
    EXPECT_EQ(hum.m_FrameCount, 1000u);
    EXPECT_EQ(hum.m_Volume, 0.5f);
    // The name stays the one asked for, even though the frames came from the .ogg.
    EXPECT_EQ(hum.m_Name, dir.Str() + "/hum.wav");

    // Both endings exist with unusable contents, so the fallback fails too, and the whole load
    // logs a single line.
    testsupport::WriteFile(dir.Path() / "junk.wav", "RIFF but not really");
    testsupport::WriteFile(dir.Path() / "junk.ogg", "OggS but not really");
    testsupport::LogCapture log;
    SoundEffect junk;
    junk.Load((dir.Str() + "/junk.wav").c_str(), 1.0f, true);
    EXPECT_EQ(junk.m_FrameCount, 0u);
    EXPECT_EQ(junk.m_Data, nullptr);
    EXPECT_EQ(testsupport::CountOf(log.Text(), "could not load"), 1);
}

TEST_F(SoundEffectPlayerTest, ChainsSaturateAndLimit) {
    auto loud = Constant(1000, 30000, -30000);
    m_Player.Play(loud, -1, 1.0f, 0, 1.0f, 0.0f);
    m_Player.Play(loud, -1, 1.0f, 0, 1.0f, 0.0f);
    // Two plays sum to 60000 and -60000, which must clamp to the 16-bit limits and not wrap
    // around.
    EXPECT_EQ(Mix(), std::make_pair(32767, -32768));
    m_Player.StopAll();
    Mix();
    // Chain 1 limits to 0.2 of full scale once its attack has passed.
    m_Player.Play(loud, -1, 1.0f, 1, 1.0f, 0.0f);
    std::pair<int, int> last;
    // The first frames are still louder while the limiter's gain comes down, so only the last of
    // 500 is compared: 0.2 * 32767 is about 6553.
    for (int i = 0; i < 500; ++i) last = Mix();
    EXPECT_NEAR(last.first, 6553, 2);
    EXPECT_NEAR(last.second, -6553, 2);
}

TEST_F(SoundEffectPlayerTest, PlaysFromTwoThreadsGetDistinctIds) {
    auto effect = Constant(10, 1, 1);
    std::vector<int> ids[2];
    std::thread threads[2];
    for (int t = 0; t < 2; ++t)
        threads[t] = std::thread([&, t] {
            // Each thread appends to its own vector, so Play is the only thing the two share. A
            // duplicate id would let one caller's Stop hit the other's sound.
            for (int i = 0; i < 10000; ++i) ids[t].push_back(m_Player.Play(effect, -1, 1.0f, 0, 1.0f, 0.0f));
        });
    for (auto& t : threads) t.join();
    std::set<int> all(ids[0].begin(), ids[0].end());
    all.insert(ids[1].begin(), ids[1].end());
    // The set drops duplicates, so 20000 entries mean that no id was given twice.
    EXPECT_EQ(all.size(), 20000u);
}

TEST_F(SoundEffectPlayerTest, AnEffectBehindEndedOnesKeepsPlayingAndTheirVoicesAreReused) {
    // Three plays take voices 0, 1 and 2; the first two end long before the third.
    auto shortLeft = Constant(3, 100, 0);
    auto shortRight = Constant(5, 0, 200);
    auto longOne = Constant(1000, 7, 9);
    m_Player.Play(shortLeft, -1, 1.0f, 0, 1.0f, 0.0f);
    m_Player.Play(shortRight, -1, 1.0f, 0, 1.0f, 0.0f);
    m_Player.Play(longOne, -1, 1.0f, 0, 1.0f, 0.0f);
    // All three voices add up: 100 + 7 on the left and 200 + 9 on the right.
    EXPECT_EQ(Mix(), std::make_pair(107, 209));
    for (int i = 0; i < 10; ++i) Mix();
    EXPECT_EQ(BusyVoices(), 1);
    // The long effect stays in voice 2 and is not moved down, so mixing has to look past the idle
    // voices 0 and 1.
    EXPECT_EQ(m_Player.m_Voices[2].m_Effect, longOne.get());
    EXPECT_EQ(Mix(), std::make_pair(7, 9));
    // A new play takes the first idle voice, in front of the one still playing.
    m_Player.Play(shortLeft, -1, 1.0f, 0, 1.0f, 0.0f);
    EXPECT_EQ(Mix(), std::make_pair(107, 9));
    EXPECT_EQ(m_Player.m_Voices[0].m_Effect, shortLeft.get());
    // Once everything has ended the player is silent, until the next play.
    m_Player.Stop(m_Player.m_Voices[2].m_PlayId);
    // Five frames also outlast what is left of the short effect in voice 0.
    for (int i = 0; i < 5; ++i) Mix();
    EXPECT_EQ(BusyVoices(), 0);
    EXPECT_EQ(Mix(), std::make_pair(0, 0));
    // Having gone silent must not keep the player from picking up a later play.
    m_Player.Play(longOne, -1, 1.0f, 0, 1.0f, 0.0f);
    EXPECT_EQ(Mix(), std::make_pair(7, 9));
}

TEST_F(SoundEffectPlayerTest, APlayWithALengthStopsItselfAndLeavesOtherPlaysAlone) {
    auto loop = Constant(1000, 100, 100);
    loop->m_Loop = true;
    // The last argument is a length in output frames. At rate 2 this play reads 600 source frames
    // in its 300; counting source frames would end it after 150.
    const int timed = m_Player.PlayEffect(loop.get(), -1, 1.0f, 0, 2.0f, 0.0f, 300);
    const int second = m_Player.PlayEffect(loop.get(), -1, 1.0f, 0, 1.0f, 0.0f, 500);
    const int untimed = m_Player.PlayEffect(loop.get(), -1, 1.0f, 0, 1.0f, 0.0f);
    ASSERT_NE(timed, second);
    for (int i = 0; i < 299; ++i) Mix();
    EXPECT_EQ(BusyVoices(), 3) << "a length counts output frames, whatever the rate";
    // The 300th frame ends the first play alone, although all three share one effect; the finish
    // counter goes up by one.
    Mix();
    EXPECT_EQ(BusyVoices(), 2);
    EXPECT_EQ(loop->m_FinishedCount.load(), 1);
    // 300 + 200 frames reach the second play's length of 500.
    for (int i = 0; i < 200; ++i) Mix();
    EXPECT_EQ(BusyVoices(), 1) << "the second preview ends on its own count";
    // 5000 frames are five rounds of the 1000-frame loop, so only the explicit Stop ends this
    // play.
    for (int i = 0; i < 5000; ++i) Mix();
    EXPECT_EQ(BusyVoices(), 1) << "a play without a length loops on";
    m_Player.Stop(untimed);
    Mix();
    EXPECT_EQ(BusyVoices(), 0);
}
