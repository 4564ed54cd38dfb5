#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include "core/RelaxedValue.h"

class Car;
class LoadoutItem;
class MissionNode;

// One line of play: its missions (kept in the global mission maps by name), its
// economy and saved state. The roguelike campaign overrides the operations.
class Campaign {
public:
    Campaign();
    virtual ~Campaign();

    // ---- Operations; unless noted, called on the current campaign ----
    // The credits a campaign starts (and restarts) with.
    virtual int32_t StartingCredits() const;
    virtual void InitCredits();
    // Player 1's stat allocations and equipped items into the saved loadout.
    virtual void CaptureRigState();
    // The campaign's own keys of its progress object.
    virtual void WriteProgress(nlohmann::json& object);
    virtual void ReadProgress(const nlohmann::json& object);
    virtual void OnMissionsLoaded() {}
    // A rig's per-race reset, rivals included: the roguelike campaign sets its
    // stored health and buffs.
    virtual void OnRigReset(Car& rig) { (void)rig; }
    // A song ended after its finish with player 1's rig.
    virtual void OnSongEnd(Car& rig) { (void)rig; }
    virtual void OnMissionAwarded(MissionNode& mission) { (void)mission; }
    virtual bool CanStartMission(MissionNode& mission) {
        (void)mission;
        return true;
    }
    // A song was abandoned with player 1's rig.
    virtual void OnSongAbandon(Car& rig) { (void)rig; }
    // A player's rig was wrecked.
    virtual void OnRigDestroyed(Car& rig) { (void)rig; }
    // A player's rig hit a note with judgement 1..4.
    virtual void OnNoteHit(Car& rig, int judgement) {
        (void)rig;
        (void)judgement;
    }
    virtual void OnMissionScreenSetUp() {}
    // True when the campaign took the mission screen's frame.
    virtual bool HandleMissionScreenUpdate() { return false; }
    virtual void DrawMissionScreenOverlay() {}
    virtual bool IsRoguelike() const { return false; }
    virtual void PlayMissionStartSound();
    // A hook no campaign fills.
    virtual void UnusedHook() {}
    // Offered every unlock key first (again at every title screen with
    // reapply); true when the campaign handled it.
    virtual bool TryApplyUnlockKey(bool reapply, const std::string& key) {
        (void)reapply;
        (void)key;
        return false;
    }
    virtual float CreditMultiplier() const { return 1.0f; }
    // Stat points bought per stat rather than from one pool.
    virtual bool BuysStatPointsPerStat() const { return false; }
    // The campaign performs the loadout panel's slot action itself.
    virtual bool OwnsLoadoutSlotAction() const { return false; }
    virtual void LoadoutSlotAction(int slot) { (void)slot; }
    // Bit i set: loadout slot i can be used.
    virtual void UsableLoadoutSlots(int& mask) const { mask = 1; }

    // HUD hooks; the base campaign answers nothing. The health bar's background
    // colour (true when it changed it), whether it draws its own background
    // instead of the waveform, its special events at a pixel rectangle (the
    // height taken), and its mark beside a rival's HUD marker.
    virtual bool HealthBarColor(glm::vec4& colour) const {
        (void)colour;
        return false;
    }
    virtual bool OverridesBackground() const { return false; }
    virtual float DrawSpecialEvents(float x, float y, float w, float h, float alpha) {
        (void)x;
        (void)y;
        (void)w;
        (void)h;
        (void)alpha;
        return 0.0f;
    }
    virtual void DrawRivalMarker(Car& rig, float x, float y, float alpha) {
        (void)rig;
        (void)x;
        (void)y;
        (void)alpha;
    }

    // Health carries from one race to the next (roguelike).
    virtual bool CarriesHealthBetweenRaces() const { return false; }
    // The highest rig class the player has unlocked (the rig class of a mission race).
    virtual int32_t HighestUnlockedRigClass() const { return m_RigClassUnlocked; }

    // The options screen's resets. Each makes this campaign current and saves a
    // backup first, then saves again. ResetProgress: no results, purchases,
    // unlocked items or stat points, credits back to the start. ResetPurchases:
    // no purchases or stat points, credits back to the start, then every
    // result paid again (the mission difficulty ends at ultra).
    void ResetProgress();
    void ResetPurchases();

    // The campaign's item of that name, or null.
    LoadoutItem* FindItemByName(const std::string& name) const;

    // The key of the campaign's missions and of its progress object.
    std::string m_Name = "Default";
    // "CampaignTitle": shown instead of the name when not empty.
    std::string m_Title;
    // The folders of the packs whose missions.json named the campaign; its items
    // come from these.
    std::vector<std::string> m_PackFolders;
    // The campaign has saved progress; while clear the title screen asks for
    // the mission difficulty first.
    bool m_Started = false;
    bool m_RandomLayout = false;
    bool m_HardHealthBar = false;
    bool m_FixedMissionDifficulty = false;
    bool m_ReplayableMissions = true;
    // "EnableAirSupply": under water the rigs run on air, and the music muffles
    // as it runs out. The mixer reads it: written by RelaxedStore.
    bool m_EnableAirSupply = false;
    // The current tier: 0 casual, 1 standard, 2 challenge, 3 ultra. The render
    // thread reads it (grid, hints, camera): written by RelaxedStore while it draws.
    int32_t m_MissionDifficulty = 1;
    // "rigStatPoints": stat points bought, 0..10; a tenth of them rates the rivals.
    int32_t m_StatPointsBought = 0;
    // Points on health, cornering, top speed and acceleration, each 0..5.
    int32_t m_StatAllocations[4] = {};
    // Set when the campaign becomes current after its progress was read; the
    // screens' backgrounds and the HUD read it on the render thread.
    RelaxedValue<bool> m_Active = false;
    // Set by ReadProgress only.
    bool m_ProgressRead = false;
    // "missionRigClass": the highest rig class unlocked, 1..4.
    int32_t m_RigClassUnlocked = 1;
    // The rig class in use; -1 none chosen yet.
    int32_t m_RigClass = -1;
    // The items of the campaign's shop and missions.
    std::vector<std::unique_ptr<LoadoutItem>> m_Items;
    // The equipped item per slot (passive, active, defense, speed), into m_Items.
    LoadoutItem* m_Loadout[4] = {};
    int32_t m_Credits = 0;
    // Objectives per tier (counted at load) and achieved (counted by the mission screen).
    int32_t m_ObjectiveCounts[4] = {};
    int32_t m_CompletedObjectiveCounts[4] = {};
    // The credits the missions can pay in all, plus the economy's start.
    int32_t m_CreditsAvailable = 0;
    int32_t m_EconomyStartCredits = 50;
};
