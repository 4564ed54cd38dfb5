/*
 * Builds a complete roguelike campaign in the global song list, mission pools and campaign list,
 * and gives tests a way to read back what a generation made of it. SetUp runs in a fixed order:
 * the campaign first, then the songs, then the pool, whose bosses look up their song by key, and
 * last the items. Tests then generate a grid through m_Dive and compare two Dump() results or
 * count reward keys. The song list is shared by the whole program, so it is emptied before and
 * after a test.
 */
#pragma once
// A roguelike campaign on fixture content: a pool of four racers (one with a
// time objective, which refuses random tracks) and two bosses on the pack's own
// song, a song list with ratings around the generation's window, and a catalogue
// of locked passive items.
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "CampaignTestFixture.h"
#include "campaign/VelmoraDiveCampaign.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"

namespace campaigntest {

class RoguelikeFixture : public CampaignFixture {
protected:
    void SetUp() override {
        CampaignFixture::SetUp();
        g_SongList.clear();
        // AddCampaign takes the ownership and returns a reference. The cast is valid because the
        // object just handed over has this type.
        m_Dive = static_cast<VelmoraDiveCampaign*>(
            &AddCampaign(std::make_unique<VelmoraDiveCampaign>(), "VelmoraDive"));
        m_Dive->InitCredits();
        AddSongs();
        AddPool(true);
        for (int i = 0; i < 30; ++i) AddItem(*m_Dive, "Item" + std::to_string(i), 2).m_Locked = true;
    }
    void TearDown() override {
        g_SongList.clear();
        CampaignFixture::TearDown();
    }

    // Songs rated 20..90 in steps at medium, hard and expert; one hidden, one
    // locked, one user track and the pack's boss song in the window too.
    void AddSongs() {
        for (int i = 0; i < 40; ++i) {
            auto song = std::make_unique<SongData>();
            song->m_Key = "Song" + std::to_string(i);
            song->m_Name = song->m_Key;
            // Ratings rise by 1.7 per song and 6 per difficulty, with index 2 in the middle.
            // Song10 has 18 + 17 = 35 at index 2, 29 at index 1 and 41 at index 3.
            for (int d = 0; d < 5; ++d) song->m_Rating[d] = 18.0f + 1.7f * static_cast<float>(i) + 6.0f * (d - 2);
            g_SongList.push_back(std::move(song));
        }
        // These four have the same rating of 50 at all five difficulties, so only their flags and
        // pack name set them apart.
        for (const char* key : {"Hidden", "Locked", "User", "PackBoss"}) {
            auto song = std::make_unique<SongData>();
            song->m_Key = song->m_Name = key;
            for (float& rating : song->m_Rating) rating = 50.0f;
            song->m_Hidden = std::string(key) == "Hidden";
            song->m_Locked = std::string(key) == "Locked";
            song->m_IsUgc = std::string(key) == "User";
            if (std::string(key) == "PackBoss") song->m_PackName = "VelmoraDive";
            g_SongList.push_back(std::move(song));
        }
    }
    // Returns null for an unknown key. The list keeps the ownership, so the pointer is valid only
    // until the list is cleared.
    SongData* Song(const std::string& key) {
        for (const auto& song : g_SongList)
            if (song->m_Key == key) return song.get();
        return nullptr;
    }
    // The pool shares ownership of the mission, while the by-name map and the returned reference
    // merely point at it, so neither may outlive the pool's entry. Requirement set 1 is always
    // "survive", and the caller's challenge becomes set 2.
    MissionNode& AddPoolMission(const std::string& name, const nlohmann::json& challenge, bool boss) {
        auto mission = std::make_shared<MissionNode>();
        mission->m_Name = name;
        mission->m_Title = "The " + name;
        mission->m_Boss = boss;
        mission->m_Bounty = 20;
        mission->m_SongDifficulty[0] = 1;
        // The nested braces matter: the inner pair list becomes an object, so the array holds one
        // object with a type.
        mission->AddRequirements(1, nlohmann::json::array({{{"type", "survive"}}}), mission->m_Requirements[1], false);
        mission->AddRequirements(2, challenge, mission->m_Requirements[2], false);
        g_MissionPools["VelmoraDive"].push_back(mission);
        g_MissionPoolsByName["VelmoraDive"][name] = mission.get();
        return *mission;
    }
    void AddPool(bool withBosses) {
        using nlohmann::json;
        AddPoolMission("Shallows", json::array({{{"type", "survive"}}}), false);
        AddPoolMission("Timed", json::array({{{"type", "time"}}}), false);
        // The one racer with this flag off, changed through the returned reference.
        AddPoolMission("Reef", json::array({{{"type", "survive"}}}), false).m_BountyForEachMedal = false;
        AddPoolMission("Drop", json::array({{{"type", "survive"}}}), false);
        if (!withBosses) return;
        for (const char* name : {"Warden", "Abyss"}) {
            MissionNode& boss = AddPoolMission(name, json::array({{{"type", "survive"}}}), true);
            boss.m_Song = Song("PackBoss");
            boss.m_Unlocks = {std::string("badge:") + name};
            boss.m_Modifiers = {7};
        }
    }

    // Everything a generation decides, in grid order.
    nlohmann::json Dump() const {
        using nlohmann::json;
        // Missions, songs and prerequisites are written by name or key and not by pointer. Two
        // generations create different nodes, so only then can equal grids compare equal.
        json missions = json::array();
        for (const auto& m : g_CampaignMissions["VelmoraDive"]) {
            json prerequisites = json::array();
            for (const MissionNode* p : m->m_Prerequisites) prerequisites.push_back(p->m_Name);
            missions.push_back({{"name", m->m_Name},
                                {"title", m->m_Title},
                                {"cell", {m->m_LayoutColumn, m->m_LayoutRow}},
                                {"coordinates", {m->m_Coordinates[0], m->m_Coordinates[1]}},
                                {"depth", m->m_LayoutDepth},
                                {"song", m->m_Song ? json(m->m_Song->m_Key) : json()},
                                {"randomTrack", m->m_RandomTrack},
                                {"difficulties", m->m_SongDifficulty},
                                {"rating", m->m_DifficultyRating},
                                {"modifiers", m->m_Modifiers},
                                {"bounty", m->m_Bounty},
                                {"corruptedRhythm", m->m_CorruptedRhythm},
                                {"unlocks", m->m_Unlocks},
                                {"unlocksItem", m->m_UnlocksItem},
                                {"deadEnd", m->m_DeadEnd},
                                {"boss", m->m_Boss},
                                {"entrance", m->m_IsEntrance},
                                {"prerequisites", prerequisites}});
        }
        json bosses = json::array();
        for (const MissionNode* boss : m_Dive->m_Bosses) bosses.push_back(boss->m_Name);
        return {{"missions", missions}, {"bosses", bosses}};
    }
    int CountKeys(const std::string& prefix) const {
        int count = 0;
        // rfind with position 0 matches only at the start of the key, and the comparison adds 1 or
        // 0. A key that occurs in two missions counts twice.
        for (const auto& m : g_CampaignMissions["VelmoraDive"])
            for (const std::string& key : m->m_Unlocks) count += key.rfind(prefix, 0) == 0;
        return count;
    }

    // Not owned, and null until SetUp has run.
    VelmoraDiveCampaign* m_Dive = nullptr;
};

}  // namespace campaigntest
