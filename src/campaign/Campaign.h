#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "core/RelaxedValue.h"

class Car;
class LoadoutItem;

// A campaign's rules and running state. Subclasses (the roguelike campaign) override
// the virtual operations.
class Campaign {
public:
    Campaign();
    virtual ~Campaign();

    // Starts the campaign afresh: the credits become the starting credits.
    virtual void Initialize();
    // Captures the game state the campaign needs when it becomes current.
    virtual void CaptureGameState();
    // Whether the shop is open whatever the missions unlocked.
    virtual bool IsShopAlwaysOpen() const;
    // A player's rig was wrecked; the base campaign ignores it.
    virtual void OnRigDestroyed(Car& rig) { (void)rig; }
    // A player's rig hit a note with judgement 1..4; the base campaign ignores it.
    virtual void OnNoteHit(Car& rig, int judgement) {
        (void)rig;
        (void)judgement;
    }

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

    // A rig's per-race reset: the roguelike campaign sets its stored health and
    // buffs; the base campaign does nothing.
    virtual void OnRigReset(Car& rig) { (void)rig; }
    // A song ended after its finish, or was abandoned, with player 1's rig.
    virtual void OnSongEnd(Car& rig) { (void)rig; }
    virtual void OnSongAbandon(Car& rig) { (void)rig; }
    // Health carries from one race to the next (roguelike).
    virtual bool CarriesHealthBetweenRaces() const { return false; }
    // The highest rig class the player has unlocked (the rig tier of a mission race).
    virtual int32_t HighestUnlockedRigClass() const { return m_RigTier; }

    // The options screen's resets. Each makes this campaign current and saves a
    // backup first, then saves again. ResetProgress: credits back to the start,
    // no saved progress, no purchases or levels. ResetPurchases: no purchases or
    // levels, credits back to the start (re-awarded missions come with the
    // campaign's mission list).
    void ResetProgress();
    void ResetPurchases();

    // The campaign's item of that name, or null.
    LoadoutItem* FindItemByName(const std::string& name) const;

    std::string m_Name;
    // "CampaignTitle": shown instead of the name when not empty.
    std::string m_Title;
    // The campaign has saved progress (its progress was read or saved since).
    bool m_Started = false;
    bool m_RandomLayout = false;
    bool m_HardHealthBar = false;
    int32_t m_MissionDifficulty = 1;
    int32_t m_RigTier = -1;
    int32_t m_Credits = 0;
    int32_t m_StartingCredits = 50;
    uint8_t m_RigValues[3][16] = {};
    // Set when the campaign becomes current; the screens' backgrounds and the
    // HUD read it on the render thread.
    RelaxedValue<bool> m_Active = false;
    bool m_HasState = false;
    // "EnableAirSupply": under water the rigs run on air, and the music muffles
    // as it runs out.
    bool m_EnableAirSupply = false;
    // "rigStatPoints": the loadout's stat-point budget; a tenth of it rates the rivals.
    static constexpr int32_t kDefaultRigStatPoints = 10;
    int32_t m_RigStatPoints = kDefaultRigStatPoints;
    // The items of the campaign's shop and missions.
    std::vector<std::unique_ptr<LoadoutItem>> m_Items;
};
