// The race's sound effects started by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "audio/RaceSoundEffects.h"
#include "audio/SoundEffect.h"
#include "audio/SoundEffectPlayer.h"
#include "core/Game.h"
#include "race/RaceEffects.h"

namespace {

class RaceSoundsTest : public ::testing::Test {
protected:
    // A game with the race's effects, and an empty player whose ids start again
    // at 0, as in a fresh run.
    void Start() {
        m_Player.StopAll();
        MixFrame();
        m_Player.m_NextPlayId = 0;
        m_Game = std::make_unique<Game>();
        g_Game = m_Game.get();
        m_Game->m_RaceSoundEffects = std::make_unique<RaceSoundEffects>();
        SoundEffect* loop = m_Game->m_RaceSoundEffects->Find("fireLoop");
        loop->m_Data.reset(new uint32_t[1000]);
        std::fill(loop->m_Data.get(), loop->m_Data.get() + 1000, 0x01000100u);
        loop->m_FrameCount = 1000;
    }
    void TearDown() override { Finish(); }
    void Finish() {
        m_Player.StopAll();
        MixFrame();
        m_Game.reset();
        m_SetAside.reset();
        g_Game = nullptr;
    }
    void MixFrame() {
        int16_t out[2] = {0, 0};
        m_Player.Mix(out, 0);
    }
    bool Playing(int32_t id) const {
        return std::any_of(std::begin(m_Player.m_Voices), std::end(m_Player.m_Voices),
                           [id](const auto& v) { return v.m_Effect && v.m_PlayId == id; });
    }

    SoundEffectPlayer& m_Player = SoundEffectPlayer::Get();
    std::unique_ptr<Game> m_Game;
    std::unique_ptr<RaceSoundEffects> m_SetAside;
};

}  // namespace

// A sound that cannot start answers "none", so the rig's later stop of it
// leaves alone the first sound of the run, whose id is 0.
TEST_F(RaceSoundsTest, ASoundThatCannotStartIsNoneAndItsStopSparesTheFirstSound) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* name;
    };
    const Case cases[] = {
        {"a name the table does not have", [] {}, "noSuchSound"},
        // Kept aside, not freed: the first sound still plays from it.
        {"no effect table yet", [this] { m_SetAside = std::move(m_Game->m_RaceSoundEffects); }, "fireLoop"},
        {"no game", [] { g_Game = nullptr; }, "fireLoop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        const int32_t first = race::PlaySound("fireLoop", -1, 1.0f, 1.0f, 0.0f);
        ASSERT_EQ(first, 0);
        MixFrame();
        ASSERT_TRUE(Playing(first));

        c.arrange();
        const int32_t none = race::PlaySound(c.name, -1, 1.0f, 1.0f, 0.0f);
        EXPECT_EQ(none, -1);
        m_Player.Stop(none);
        MixFrame();
        EXPECT_TRUE(Playing(first));
        Finish();
    }
}
