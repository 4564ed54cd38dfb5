/*
 * Tests how announcer packs are loaded, how a clip is chosen, and how chosen clips play and are
 * shut down. The fixture gives each test a fresh Game over a temporary folder and clears the
 * global packs and the effect player, which would otherwise carry over. Loading tests write
 * announcer.json files and call Announcer::LoadAll. Choice tests build packs in memory and call
 * Choose, with a seeded random generator or a fake clock. The playing test waits for clip threads
 * and steps the player by hand with MixOneFrame, and the last two go through Game.
 */
#include "audio/Announcer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/SoundEffect.h"
#include "audio/SoundEffectPlayer.h"
#include "contentgen/AudioWriters.h"
#include "core/Game.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "support/TestSupport.h"

using testsupport::WaitFor;

namespace {

// Writes a quiet stereo sine at 44100 Hz, so 441 frames last 10 ms and 44100 last a second. The
// pcm holds two samples per frame.
void WriteClip(const std::string& path, size_t frames) {
    contentgen::Pcm pcm(frames * 2);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(2000.0 * std::sin(0.03 * i));
    ASSERT_TRUE(contentgen::WriteBytes(path, contentgen::MakeWav(pcm, 2, 44100)));
}

// "E=w,w;F=w" over the pack's events, in name order.
std::string EventsText(const Announcer& pack) {
    std::string out;
    for (const auto& [event, entries] : pack.m_Events) {
        if (!out.empty()) out += ";";
        out += event + "=";
        for (size_t i = 0; i < entries.size(); ++i) {
            char weight[32];
            // %g drops trailing zeros, so a weight of 3 reads "3" and the expected texts stay
            // short.
            std::snprintf(weight, sizeof weight, "%g", entries[i].second);
            out += (i ? "," : "") + std::string(weight);
        }
    }
    return out;
}

// A pack whose clips answer events with weights, without files (choice only).
std::unique_ptr<Announcer> PackOf(const std::vector<std::pair<std::string, float>>& entries) {
    auto pack = std::make_unique<Announcer>("T");
    for (const auto& [event, weight] : entries) {
        auto clip = std::make_unique<AnnouncerClip>();
        clip->m_Path = event + std::to_string(pack->m_Clips.size());
        clip->m_EventWeights = {{event, weight}};
        // The event list holds a plain pointer to the clip. Moving the unique_ptr into m_Clips
        // afterwards does not move the clip itself, so the pointer stays good for as long as the
        // pack lives.
        pack->m_Events[event].emplace_back(clip.get(), weight);
        pack->m_Clips.push_back(std::move(clip));
    }
    return pack;
}

// Applies the effect player's pending commands on this thread, as the audio thread would.
void MixOneFrame() {
    // Zero frames are asked for, so commands are applied without any sound being advanced.
    int16_t frame[2] = {0, 0};
    SoundEffectPlayer::Get().Mix(frame, 0);
}

class AnnouncerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Game = std::make_unique<Game>();
        g_Game = m_Game.get();
        m_Game->m_AssetFolder = m_Dir.Str() + "/";
        g_Announcers.clear();
        // The player is a singleton whose voices outlast a test. StopAll needs the mix after it to
        // take effect.
        SoundEffectPlayer::Get().StopAll();
        MixOneFrame();
    }
    void TearDown() override {
        // Clip threads are stopped first, while the packs and the game still exist.
        Announcer::StopClipThreads();
        g_Announcers.clear();
        g_EditorOpen = false;
        g_Game = nullptr;
    }
    void WritePack(const std::string& folder, const std::string& text) {
        testsupport::WriteFile(m_Dir.Path() / folder / "announcer.json", text);
        WriteClip((m_Dir.Path() / folder / "a.wav").string(), 441);
    }

    testsupport::TempDir m_Dir;
    std::unique_ptr<Game> m_Game;
};

}  // namespace

TEST_F(AnnouncerTest, PackFilesAndTheirEvents) {
    struct Case {
        const char* json;
        const char* name;  // "" when no pack is made
        const char* title;
        const char* events;
        size_t clips;
    };
    // The weights case shows the rules: a weight that is missing, not a number, infinite or as
    // tiny as 1e-45 becomes 1, "2x" reads as 2, zero and negative weights are kept, and the entry
    // 7, not being a string, is skipped. A clip whose file is missing or lies outside the pack's
    // folder is dropped but the pack stays. A missing name, a name with a path in it, broken JSON
    // or a root that is no object gives no pack.
    const Case cases[] = {
        {R"({"name":"V","clips":[{"file":"a.wav","events":["TrackStart:3","HitNote"]}]})", "V", "V",
         "HitNote=1;TrackStart=3", 1},
        {R"({"name":"V","title":"Voice","clips":[{"file":"a.wav","events":"TrackStart"}]})", "V", "Voice",
         "TrackStart=1", 1},
        {R"({"name":"V","clips":[{"file":"a.wav","events":["Speed250:abc","A:inf","B:nan","C:1e-45","D:0",
            "F:-2","G:0.5","H:",7,"I:2x"]}]})",
         "V", "V", "A=1;B=1;C=1;D=0;F=-2;G=0.5;H=1;I=2;Speed250=1", 1},
        {R"({"name":"V","clips":{"k":{"file":"a.wav","events":{"x":"E:2"}},"m":{"file":"a.wav","events":"E"}}})",
         "V", "V", "E=2,1", 2},
        {R"({"name":"V","clips":[{"file":"gone.wav","events":"E"},{"file":7,"events":"E"}]})", "V", "V", "", 0},
        {R"({"name":"V","clips":[{"file":"..\\..\\a.wav","events":"E"},{"file":"/a.wav","events":"E"}]})", "V",
         "V", "", 0},
        {R"({"title":"No name","clips":[{"file":"a.wav","events":"E"}]})", "", "", "", 0},
        {R"({"name":"..\\up","clips":[]})", "", "", "", 0},
        {R"({"name":"V", broken)", "", "", "", 0},
        {R"(["name","V"])", "", "", "", 0},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        g_Announcers.clear();
        const std::string folder = "Announcers/P" + std::to_string(i++);
        WritePack(folder, c.json);
        Announcer::LoadAll();
        // Removed at once, so that the next case's LoadAll finds its own pack alone; the checks
        // below use what is already in memory.
        std::filesystem::remove_all(m_Dir.Path() / folder);
        if (*c.name == '\0') {
            EXPECT_TRUE(g_Announcers.empty());
            continue;
        }
        Announcer* pack = Announcer::Find(c.name);
        ASSERT_NE(pack, nullptr);
        EXPECT_EQ(g_Announcers.size(), 1u);
        EXPECT_EQ(pack->m_Title, c.title);
        EXPECT_EQ(EventsText(*pack), c.events);
        EXPECT_EQ(pack->m_Clips.size(), c.clips);
        // "Announcers/" has 11 characters, so "Announcers/P0" leaves "P0". Clip paths are expected
        // with backslashes after the asset folder, although the folder was written with slashes.
        for (const auto& clip : pack->m_Clips)
            EXPECT_EQ(clip->m_Path, m_Game->m_AssetFolder + "Announcers\\" + folder.substr(11) + "\\a.wav");
    }
}

TEST_F(AnnouncerTest, ALaterRootsPackOfTheSameNameWins) {
    WritePack("Announcers/One", R"({"name":"Same","title":"Base","clips":[]})");
    WritePack("DLC/PackB/Announcers/Two", R"({"name":"Same","title":"Pack","clips":[]})");
    WritePack("Announcers/Other", R"({"name":"Other","clips":[]})");
    // The empty root is the base content and "PackB" is read from DLC/PackB. The pack named
    // "Other" shows that a later root replaces packs by name and leaves the rest.
    m_Game->m_ContentRoots = {"", "PackB"};
    Announcer::LoadAll();
    ASSERT_NE(Announcer::Find("Same"), nullptr);
    EXPECT_EQ(Announcer::Find("Same")->m_Title, "Pack");
    EXPECT_NE(Announcer::Find("Other"), nullptr);
    EXPECT_EQ(Announcer::Find("Missing"), nullptr);
}

TEST_F(AnnouncerTest, WeightsOneAndThreePickTheFirstAboutOneTimeInFour) {
    auto pack = PackOf({{"E", 1.0f}, {"E", 3.0f}});
    auto count = [&](uint32_t seed) {
        platform::Srand(seed);
        int first = 0;
        // Forced with an interval of 0, so that the timing rules do not refuse any of the 4000
        // draws and the weights alone decide.
        for (int i = 0; i < 4000; ++i) first += pack->Choose("E", 0.0f, true) == pack->m_Clips[0].get();
        return first;
    };
    const int first = count(1234);
    // Weight 1 of 4 gives 1000 expected picks in 4000. The spread is about 27, so the limits of
    // 120 either way leave ample room, and the same seed must give the same count again.
    EXPECT_GT(first, 880);
    EXPECT_LT(first, 1120);
    EXPECT_EQ(count(1234), first);
    EXPECT_EQ(pack->Choose("Unknown", 0.0f, true), nullptr);
}

// An unforced announcement needs 1.5 s since the last one: 1499 ms is refused and 1500 ms plays.
// Forcing lifts that spacing but not the event's own interval, so a forced post with a 5 s
// interval is refused after 4 s and plays after 5 s.
TEST_F(AnnouncerTest, IntervalAndSpacingRules) {
    struct Post {
        int64_t ms;  // from the start of the case
        const char* event;
        float interval;
        bool forced;
        bool plays;
    };
    struct Case {
        const char* name;
        uint64_t startMs;
        std::vector<Post> posts;
    };
    std::vector<Post> hitNotes;
    for (int64_t t = 0; t <= 40000; t += 2000) {
        // Another announcement at 19.5 s spaces out the one at 20 s, which has
        // renewed its interval all the same; so the next is at 30 s.
        if (t == 20000) hitNotes.push_back({19500, "Other", 0.0f, false, true});
        // A post refused by its interval does not renew it, or the one at 10 s would be silent
        // too.
        const bool plays = t == 0 || t == 10000 || t == 30000 || t == 40000;
        hitNotes.push_back({t, "HitNote", 10.0f, false, plays});
    }
    // The first post falls 700 ms before the wrap, so the one at 1000 ms has tick 300 and the one
    // at 1500 ms has tick 800. Elapsed time must still come out as 1000 and 1500.
    const uint64_t nearWrap = (1ull << 32) - 700;  // the 32-bit tick wraps between the posts
    const std::vector<Case> cases = {
        {"unforced 1 s apart: the second drops", 5000, {{0, "A", 0, false, true}, {1000, "Other", 0, false, false}}},
        {"forced 1 s apart: both play", 5000, {{0, "A", 0, false, true}, {1000, "Other", 0, true, true}}},
        {"the first announcement plays even at tick 0", 0, {{0, "A", 0, false, true}, {1499, "A", 0, false, false}}},
        {"HitNote every 2 s with a 10 s interval", 3000, hitNotes},
        {"across the tick's wrap", nearWrap,
         {{0, "A", 0, false, true}, {1000, "A", 0, false, false}, {1500, "A", 0, false, true},
          {2000, "Other", 5.0f, true, true}, {6000, "Other", 5.0f, true, false}, {7000, "Other", 5.0f, true, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::FakeClock clock(c.startMs * 1000);
        platform::ScopedClockSource source(&clock);
        auto pack = PackOf({{"A", 1.0f}, {"HitNote", 1.0f}, {"Other", 1.0f}});
        for (const Post& p : c.posts) {
            // The clock counts microseconds, hence the factor of 1000, and is set from the start
            // of the case rather than advanced step by step.
            clock.SetNowUs((c.startMs + static_cast<uint64_t>(p.ms)) * 1000);
            EXPECT_EQ(pack->Choose(p.event, p.interval, p.forced) != nullptr, p.plays) << p.event << " at " << p.ms;
        }
    }
}

TEST_F(AnnouncerTest, AForcedClipStopsThePreviousOneAndShutdownReleasesClips) {
    WriteClip((m_Dir.Path() / "Announcers/V/one.wav").string(), 44100);
    WriteClip((m_Dir.Path() / "Announcers/V/two.wav").string(), 44100);
    testsupport::WriteFile(m_Dir.Path() / "Announcers/V/announcer.json",
                           R"({"name":"V","clips":[{"file":"one.wav","events":"One"},
                               {"file":"two.wav","events":"Two"}]})");
    Announcer::LoadAll();
    Announcer* pack = Announcer::Find("V");
    ASSERT_NE(pack, nullptr);

    const int32_t before = g_LastAnnouncerPlayId.load();
    pack->Play("One", 0.0f, true);
    // Play returns before the clip has started on its thread, so the test waits for the play id to
    // change.
    ASSERT_TRUE(WaitFor([&] { return g_LastAnnouncerPlayId.load() != before; }));
    const int32_t first = g_LastAnnouncerPlayId.load();
    // Gives the first clip a voice before the second is posted; otherwise there would be nothing
    // for the second to stop.
    MixOneFrame();
    pack->Play("Two", 0.0f, true);
    ASSERT_TRUE(WaitFor([&] { return g_LastAnnouncerPlayId.load() != first; }));
    const int32_t second = g_LastAnnouncerPlayId.load();
    MixOneFrame();

    int busy = 0;
    for (const auto& voice : SoundEffectPlayer::Get().m_Voices) {
        if (!voice.m_Effect) continue;
        ++busy;
        EXPECT_EQ(voice.m_PlayId, second);
        EXPECT_NE(voice.m_Effect->m_Name.find("two.wav"), std::string::npos);
    }
    // One busy voice, carrying the second id, means that the first clip was stopped and not merely
    // joined by the second.
    EXPECT_EQ(busy, 1);
    EXPECT_GE(Announcer::ClipThreadCount(), 1u);

    // Shutdown with the second clip still sounding: its thread frees it and ends.
    Announcer::StopClipThreads();
    EXPECT_EQ(Announcer::ClipThreadCount(), 0u);
    for (const auto& voice : SoundEffectPlayer::Get().m_Voices) EXPECT_EQ(voice.m_Effect, nullptr);
    EXPECT_EQ(SoundEffectPlayer::Get().m_Commands.size_approx(), 0u);

    // Without any mixer, a clip waiting at shutdown is released all the same.
    pack->Play("One", 0.0f, true);
    ASSERT_TRUE(WaitFor([&] { return g_LastAnnouncerPlayId.load() != second; }));
    Announcer::StopClipThreads();
    EXPECT_EQ(Announcer::ClipThreadCount(), 0u);
    EXPECT_EQ(SoundEffectPlayer::Get().m_Commands.size_approx(), 0u);
}

TEST_F(AnnouncerTest, TheRaceEntryPointNeedsASelectedPackAndNoEditor) {
    class Recording : public Announcer {
    public:
        using Announcer::Announcer;
        // Records a call as text, so that "HitNote!10" stands for a forced HitNote with an
        // interval of 10.
        void Play(const std::string& event, float interval, bool force) override {
            played.push_back(event + (force ? "!" : "") + std::to_string(static_cast<int>(interval)));
        }
        std::vector<std::string> played;
    };
    auto owned = std::make_unique<Recording>("Race");
    // The plain pointer is taken before ownership moves to g_Announcers, which keeps the pack
    // alive until TearDown.
    Recording* race = owned.get();
    g_Announcers["Race"] = std::move(owned);
    struct Case {
        bool set;
        const char* selected;
        bool editorOpen;
        bool plays;
    };
    // The first four cases each break one condition: no choice set, an empty name, a name without
    // a pack, and the editor open. The last meets them all and is the one that plays.
    const Case cases[] = {
        {false, "Race", false, false}, {true, "", false, false}, {true, "Gone", false, false},
        {true, "Race", true, false},   {true, "Race", false, true},
    };
    for (const Case& c : cases) {
        race->played.clear();
        m_Game->m_GameAnnouncerSet = c.set;
        m_Game->m_GameAnnouncer = c.selected;
        g_EditorOpen = c.editorOpen;
        m_Game->PlayAnnouncerEvent("HitNote", 10.0f, true);
        EXPECT_EQ(race->played, c.plays ? std::vector<std::string>{"HitNote!10"} : std::vector<std::string>{})
            << c.selected << " " << c.editorOpen;
    }
}

TEST_F(AnnouncerTest, SettingsKeepTheChosenPacksOnceAnyPackIsLoaded) {
    m_Game->m_GameAnnouncer = "Race";
    m_Game->m_GameAnnouncerSet = true;
    // SetUp has cleared the packs, so this save happens with none loaded and must leave the key
    // out. The second save, with a pack present, writes it.
    m_Game->SaveSettings(false);
    EXPECT_EQ(nlohmann::json::parse(testsupport::ReadFile("settings.json")).count("GameAnnouncer"), 0u);
    g_Announcers["Race"] = std::make_unique<Announcer>("Race");
    m_Game->SaveSettings(false);
    EXPECT_EQ(nlohmann::json::parse(testsupport::ReadFile("settings.json"))["GameAnnouncer"], "Race");
}
