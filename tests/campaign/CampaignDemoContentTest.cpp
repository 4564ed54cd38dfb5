// The campaigns of the game's own content in the laid-out run folder (build/run/,
// which scripts/test fills): the base missions.json and the two packs' files, read
// by the start-up steps as the loading thread runs them, with the packs' shops.
#include "library/LibraryTestSupport.h"

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/CampaignStartup.h"
#include "core/CoreTestSupport.h"
#include "support/MissionMaps.h"
#include "campaign/MissionNode.h"
#include "campaign/MissionScreen.h"
#include "audio/Mixer.h"
#include "library/SongSelectionAssets.h"
#include "song/SongNote.h"
#include "campaign/VelmoraDiveCampaign.h"
#include "core/GameHelpers.h"
#include "library/LibraryStartup.h"
#include "story/ItemCatalogue.h"
#include "story/LoadoutItem.h"
#include "story/RigNames.h"
#include "support/LogCapture.h"

namespace fs = std::filesystem;

namespace {

fs::path CampaignRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

// Keeps the list's order, so comparing the result checks the order of the missions as well as
// their names.
std::vector<std::string> MissionNames(const MissionList& missions) {
    std::vector<std::string> names;
    for (const auto& mission : missions) names.push_back(mission->m_Name);
    return names;
}

// A game on the run folder's content with the start-up steps up to the missions
// done, and no progress file (the working folder is a fresh one).
class CampaignDemoContentTest : public LibraryTest {
protected:
    // The base fixture makes the game first, then the asset folder is pointed at the run folder
    // and the global maps are emptied before the steps fill them. If the folder is missing, the
    // assertion ends the set-up and the test body does not run.
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_TRUE(fs::is_directory(CampaignRunFolder() / "DLC")) << "the run folder is not laid out (scripts/test does)";
        m_Game->m_AssetFolder = CampaignRunFolder().string() + "/";
        m_Game->Initialize(m_Game->m_AssetFolder.c_str());
        testsupport::ClearMissionMaps();
        testsupport::LogCapture log;
        // The steps run off the test's own thread, and the join right after them means that
        // nothing below reads the campaigns, songs or maps while they are still being filled. The
        // order counts: packs are found before their songs and campaigns, and the missions come
        // last.
        std::thread([] {
            DigUpDlcFolders();
            DigUpSongDataForAllProducts();
            DigUpCampaigns();
            LoadItems();
            LoadMissions();
        }).join();
        // Copied out because the capture ends with this function, while the tests search the text
        // later.
        m_Log = log.Text();
        // Taking the messages empties the game's queue, so tests must look in m_Messages and not
        // in the queue.
        m_Messages = TakeScreenMessages(*m_Game);
    }
    // The mission maps are global and would carry this content into the next test, so they are
    // emptied before the base fixture takes the game down.
    void TearDown() override {
        testsupport::ClearMissionMaps();
        LibraryTest::TearDown();
    }
    // The bounds-checked at() throws for a campaign that was not found, so a short list fails the
    // test instead of reading past its end.
    Campaign& CampaignAt(size_t index) { return *m_Game->m_Campaigns.at(index); }

    std::string m_Log;
    std::vector<std::string> m_Messages;
};

}  // namespace

// The complaints are fragments of log lines, so one entry covers each line that contains it,
// whatever pack or mission the line names. On a failure the whole log is printed.
TEST_F(CampaignDemoContentTest, TheFilesLoadWithoutAComplaint) {
    for (const char* complaint : {"failed to load missions.json", "didn't find a missions.json", "missions.json of",
                                  "failed to load items.json", "items.json of", "items isnt array",
                                  "mission \"", "held to beginner..expert", "RubberBandingAmount is not"})
        EXPECT_EQ(m_Log.find(complaint), std::string::npos) << complaint << "\n" << m_Log;
    for (const std::string& message : m_Messages) {
        EXPECT_EQ(message.find("unknown mission requirement"), std::string::npos) << message;
        EXPECT_EQ(message.find("mission bounty problem"), std::string::npos) << message;
    }
    const size_t dive = m_Log.find("\tcampaign name VelmoraDive\n");
    ASSERT_NE(dive, std::string::npos) << m_Log;
    // The search starts at the campaign's name line, so a "creating new campaign" logged for an
    // earlier campaign does not count.
    EXPECT_NE(m_Log.find("\tcreating new campaign\n", dive), std::string::npos) << m_Log;
}

TEST_F(CampaignDemoContentTest, DefaultHasTheBaseMissionsThenThePacksAndStartsWithFiftyCredits) {
    ASSERT_EQ(m_Game->m_Campaigns.size(), 2u);
    Campaign& base = CampaignAt(0);
    EXPECT_EQ(base.m_Name, "Default");
    EXPECT_EQ(base.m_Title, "The Long Circuit");
    EXPECT_EQ(base.m_PackFolders, std::vector<std::string>{"CorvellanTrackPackA.zip"});
    EXPECT_EQ(MissionNames(g_CampaignMissions["Default"]),
              (std::vector<std::string>{"Mission1", "Mission2", "Mission3", "Mission3-2", "Mission4-1", "Mission4-2",
                                        "Mission4-3", "Mission4-4", "Corvellan1", "Corvellan2"}));
    // No progress file: the credits a campaign starts with.
    EXPECT_EQ(base.m_Credits, 50);
    EXPECT_EQ(base.m_Credits, base.StartingCredits());
    EXPECT_EQ(base.m_EconomyStartCredits, 50);
    // Indexed by difficulty tier. Entry 0 belongs to no tier and stays 0; entries 1 to 3 hold 30,
    // 26 and 26.
    EXPECT_EQ(std::vector<int32_t>(base.m_ObjectiveCounts, base.m_ObjectiveCounts + 4),
              (std::vector<int32_t>{0, 30, 26, 26}));
    EXPECT_EQ(base.m_CreditsAvailable, 5030);
    EXPECT_EQ(m_Game->m_CurrentCampaign, &base);

    std::set<std::pair<float, float>> cells;
    // Tallies of the special missions. The flags are added up as 0 or 1, and the checks after the
    // loop expect each kind exactly once among the ten missions.
    int randomTracks = 0, ranked = 0, sanity = 0, stayAhead = 0;
    for (const auto& mission : g_CampaignMissions["Default"]) {
        SCOPED_TRACE(mission->m_Name);
        EXPECT_FALSE(mission->m_Title.empty());
        // insert() reports false in .second when the pair is already in the set, so the second
        // mission on the same coordinates fails here under its own name.
        EXPECT_TRUE(cells.insert({mission->m_Coordinates[0], mission->m_Coordinates[1]}).second) << "a shared cell";
        // Every mission names a catalogue song unless it draws one at each start.
        EXPECT_EQ(mission->m_Song == nullptr, mission->m_RandomTrack);
        // beginner..hard on standard and challenge.
        for (int t = 1; t <= 2; ++t) EXPECT_TRUE(mission->m_SongDifficulty[t] >= 0 && mission->m_SongDifficulty[t] <= 3);
        // The ranked mission is judged by its rank alone: an empty list, gold at any place.
        EXPECT_EQ(mission->m_Requirements[1].empty(), mission->m_RankedRivals);
        randomTracks += mission->m_RandomTrack;
        ranked += mission->m_RankedRivals;
        sanity += mission->m_SanityMeter;
        stayAhead += mission->m_RivalType == 3;
    }
    EXPECT_EQ(randomTracks, 1);
    EXPECT_EQ(ranked, 1);
    EXPECT_EQ(sanity, 1);
    EXPECT_EQ(stayAhead, 1);

    // Subscripting the map with an unknown name would give a null pointer, so this line depends on
    // Mission1 having been loaded under that name.
    const MissionNode& first = *g_CampaignMissionsByName["Default"]["Mission1"];
    EXPECT_EQ(first.m_Song, FindSongByKey("Tutorial"));
    EXPECT_TRUE(first.m_AvailableByDefault);
    EXPECT_GT(first.m_ButtonTutorial, 0);
    EXPECT_GT(first.m_Bounty, 0);
    // Has to stop the test when it fails, because the next line reads element 0.
    ASSERT_EQ(first.m_Requirements[1].size(), 1u);
    EXPECT_EQ(first.m_Requirements[1][0]->Description(), "Finish the race");
    EXPECT_EQ(first.m_Unlocks, std::vector<std::string>{"boost"});
}

// Plays the campaign through on paper: first the links between missions, then a simulated run of
// gold medals, then the unlock keys, each looked up in the table that its prefix refers to. A
// misspelt name in the content shows up here as a key that leads nowhere.
TEST_F(CampaignDemoContentTest, EveryMissionOpensAlongItsChainAndItsUnlockKeysNameRealThings) {
    MissionList& missions = g_CampaignMissions["Default"];
    MissionsByName& byName = g_CampaignMissionsByName["Default"];
    // The chain's end waits for the whole chain.
    EXPECT_TRUE(byName["Mission1"]->IsAvailable(1));
    EXPECT_FALSE(byName["Mission2"]->IsAvailable(1));
    EXPECT_FALSE(byName["Mission4-4"]->IsAvailable(1));
    std::vector<std::string> chain;
    // Follows only the first prerequisite of each mission until one has none. Side missions such
    // as Mission3-2 and Mission4-2 are therefore not in the expected chain.
    for (const MissionNode* at = byName["Mission4-4"]; at; at = at->m_Prerequisites.empty() ? nullptr : at->m_Prerequisites[0])
        chain.push_back(at->m_Name);
    EXPECT_EQ(chain, (std::vector<std::string>{"Mission4-4", "Mission4-3", "Mission4-1", "Mission3", "Mission2", "Mission1"}));

    // Gold at standard on whatever is open, round after round, opens every mission.
    for (size_t round = 0; round < missions.size(); ++round)
        for (const auto& mission : missions)
            if (mission->IsAvailable(1)) mission->m_States[1] = 2;
    // A medal is only written to a mission that was available, so having one proves that it
    // opened. As many rounds as missions are enough: a round that opens nothing new means that
    // later rounds would not either, and ten missions need at most ten rounds.
    for (const auto& mission : missions) EXPECT_TRUE(mission->HasAnyMedal()) << mission->m_Name << " never opens";

    std::set<std::string> forms;
    for (const auto& mission : missions) {
        for (const std::string& key : mission->m_Unlocks) {
            SCOPED_TRACE(mission->m_Name + ": " + key);
            const size_t colon = key.find(':');
            // The colon stays in the form, which keeps prefixes apart from plain words.
            // "item:CoolantLoop" splits into "item:" and "CoolantLoop", while "boost" is a form
            // with an empty name.
            const std::string form = colon == std::string::npos ? key : key.substr(0, colon + 1);
            const std::string name = colon == std::string::npos ? std::string() : key.substr(colon + 1);
            forms.insert(form);
            if (form == "track:") {
                // Fatal on purpose, as the next line dereferences the same lookup.
                ASSERT_NE(FindSongByKey(name), nullptr);
                // A song that a mission unlocks has to start out locked, or the reward would
                // change nothing.
                EXPECT_TRUE(FindSongByKey(name)->m_Locked);
            } else if (form == "rigskin:") {
                bool known = false;
                // The table is keyed by index, so finding a rig by its short name means scanning
                // the values.
                for (const auto& [index, rig] : g_RigShortNames) known = known || rig == name;
                EXPECT_TRUE(known);
            } else if (form == "item:") {
                // Items are looked up in the first campaign, "Default", whose missions these are.
                EXPECT_NE(m_Game->m_Campaigns.front()->FindItemByName(name), nullptr);
            } else if (form == "badge:") {
                EXPECT_EQ(name, "BrivosRaceway");
            } else {
                const std::set<std::string> words = {"boost", "steering", "hyper", "shop", "passiveItems",
                                                     "activeItems", "class2", "class3", "class4"};
                // Keys with an unknown prefix also end up here. They fail because no word in the
                // list has a colon.
                EXPECT_TRUE(words.count(form)) << "an unknown key";
            }
        }
    }
    // Keeps the branches above from passing unused: each prefixed form must occur at least once in
    // the content.
    for (const char* form : {"track:", "item:", "rigskin:", "badge:"}) EXPECT_TRUE(forms.count(form)) << form;
}

TEST_F(CampaignDemoContentTest, VelmoraDiveIsARoguelikePoolOfSixWithTwoBosses) {
    ASSERT_EQ(m_Game->m_Campaigns.size(), 2u);
    Campaign& dive = CampaignAt(1);
    EXPECT_EQ(dive.m_Name, "VelmoraDive");
    EXPECT_EQ(dive.m_Title, "Velmora Dive");
    // Checks the object's real type, since a plain Campaign could carry the same name and title.
    EXPECT_NE(dynamic_cast<VelmoraDiveCampaign*>(&dive), nullptr);
    EXPECT_TRUE(dive.m_RandomLayout);
    EXPECT_EQ(dive.m_PackFolders, std::vector<std::string>{"VelmoraDive"});
    EXPECT_EQ(dive.m_Credits, 0);
    // A random layout's missions are the templates of its generated grids.
    const MissionList& pool = g_MissionPools["VelmoraDive"];
    ASSERT_EQ(pool.size(), 6u);
    EXPECT_EQ(g_MissionPoolsByName["VelmoraDive"].size(), 6u);
    int bosses = 0;
    for (const auto& mission : pool) {
        SCOPED_TRACE(mission->m_Name);
        EXPECT_FALSE(mission->m_Requirements[1].empty());
        // The other missions of the pool need only their standard requirements; the song check is
        // for bosses.
        if (!mission->m_Boss) continue;
        ++bosses;
        // A boss races the pack's own song.
        EXPECT_EQ(mission->m_Song, FindSongByKey("DemoDive1"));
        // Needed beside the comparison above: if the pack's song were not found, a null song would
        // equal the null lookup and pass.
        EXPECT_NE(mission->m_Song, nullptr);
    }
    EXPECT_EQ(bosses, 2);
}

TEST_F(CampaignDemoContentTest, TheShopsAreThePacksItemsThenTheirVariations) {
    ASSERT_EQ(m_Game->m_Campaigns.size(), 2u);
    std::vector<std::string> names;
    for (const auto& item : CampaignAt(0).m_Items) names.push_back(item->m_Name);
    // The archive's four, then its one speed variation.
    EXPECT_EQ(names, (std::vector<std::string>{"ReinforcedHull", "CoolantLoop", "PulseCapacitor", "SlipstreamFins",
                                               "TunedSlipstreamFins"}));
    const LoadoutItem* fins = CampaignAt(0).FindItemByName("SlipstreamFins");
    const LoadoutItem* tuned = CampaignAt(0).FindItemByName("TunedSlipstreamFins");
    ASSERT_NE(fins, nullptr);
    ASSERT_NE(tuned, nullptr);
    EXPECT_EQ(tuned->m_Title, "Tuned " + fins->m_Title);
    // Fatal, because the loop below uses the same level index for both items.
    ASSERT_EQ(tuned->m_Levels.size(), fins->m_Levels.size());
    for (size_t level = 0; level < fins->m_Levels.size(); ++level) {
        // The variation keeps each level's augments and adds one at the end, which is why back()
        // is the acceleration. A level with two augments becomes one with three.
        EXPECT_EQ(tuned->m_Levels[level].size(), fins->m_Levels[level].size() + 1);
        EXPECT_EQ(tuned->m_Levels[level].back().kind, Augment_IncreasedAcceleration);
    }
    // Each of the four prices is raised by the same 40, so a price of 100 would become 140.
    for (int entry = 0; entry < 4; ++entry) EXPECT_EQ(tuned->m_Prices[entry], fins->m_Prices[entry] + 40);
    const LoadoutItem* pulse = CampaignAt(0).FindItemByName("PulseCapacitor");
    ASSERT_NE(pulse, nullptr);
    EXPECT_FALSE(pulse->m_NeedsPurchase);

    // The roguelike pack's shop: passive items, locked until a run unlocks them.
    ASSERT_FALSE(CampaignAt(1).m_Items.empty());
    for (const auto& item : CampaignAt(1).m_Items) {
        EXPECT_EQ(item->m_Slot, ItemSlot_Passive) << item->m_Name;
        EXPECT_TRUE(item->m_Locked) << item->m_Name;
    }
}

// The mission grid plays the selected mission's preview from where its song's
// other files are, a zip pack's from inside its archive; voice 1 carries it
// while the title music in voice 2 waits.
TEST_F(CampaignDemoContentTest, TheGridPlaysMissionPreviewsFromTheirSongFolders) {
    m_Game->SetCurrentCampaign(&CampaignAt(0));
    const MissionList& missions = GetCampaignMissions("Default");
    const std::pair<std::string, std::string> cases[] = {
        {"Mission1", "Songs\\Tutorial\\preview.wav"},
        {"Corvellan1", "DLC\\CorvellanTrackPackA.zip\\Songs\\Mirevane\\preview.wav"},
    };
    for (const auto& [name, path] : cases) {
        SCOPED_TRACE(name);
        // -1 marks a mission that was not found. The assertion after the search stops the test
        // before the value is cast to size_t, where it would turn into a huge index.
        int index = -1;
        for (size_t i = 0; i < missions.size(); ++i)
            if (missions[i]->m_Name == name) index = static_cast<int>(i);
        ASSERT_NE(index, -1);
        // The selection is kept per mission difficulty and is written before the screen is made,
        // so the screen starts on this mission.
        GetSelectedMissionIndices()[static_cast<size_t>(CampaignAt(0).m_MissionDifficulty)] = index;
        auto screen = std::make_unique<MissionScreen>(false);
        screen->SetUp();
        // Drops input left in the frame's lists, so that no stray key moves the selection during
        // the updates below.
        m_Game->m_FrameEvents.clear();
        m_Game->m_FrameControllerEvents.clear();
        // A fresh campaign has only its first mission open.
        missions[static_cast<size_t>(index)]->m_AvailableByDefault = true;
        // Dates the selection change 200 ms back, so the screen sees a mission that has been
        // selected for a while and not one just reached.
        screen->m_SelectionChangeTime = m_Game->GetClockMilliseconds() - 200;
        // The preview does not start within a single call, so the screen is updated again on each
        // poll. Both conditions are needed: something must be playing, and the path must be this
        // mission's.
        const bool playing = testsupport::WaitFor([&] {
            screen->Update();
            return screen->m_PreviewPlayer.IsPlaying() && screen->m_PreviewPlayer.m_WantedPath == path;
        });
        EXPECT_TRUE(playing) << screen->m_PreviewPlayer.m_WantedPath;
        EXPECT_FALSE(screen->m_PreviewPlayer.LoadFailed());
        bool inVoiceOne = false;
        // Runs until the queue is empty, even after a match, so that no note of this case is left
        // to satisfy the next one. A match needs voice 1, the player's current instrument and -1
        // loops left, all in the same note.
        for (SongNote note; g_NoteQueue.try_dequeue(note);)
            inVoiceOne = inVoiceOne || (note.m_Voice == 1 && note.m_Instrument == screen->m_PreviewPlayer.m_Current &&
                                        note.m_LoopsLeft == -1);
        EXPECT_TRUE(inVoiceOne);
        EXPECT_FLOAT_EQ(m_Game->m_Voices[2].m_Volume, 0.0f);
        // The screen goes before the next case builds its own, and before the last draining of the
        // queue below.
        screen.reset();
    }
    // The queue is global. Whatever the screens posted while closing is thrown away here, so it
    // does not reach a later test.
    for (SongNote note; g_NoteQueue.try_dequeue(note);) {
    }
}
