#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "campaign/Campaign.h"

class GetChoiceFromUser;
class VXUpgradeUI;

// Kinds of the roguelike rewards: index order fixed, each with the key name used
// in reward keys and the progress file, and the name shown to the player.
enum UpgradeKind : int32_t { Upgrade_None, Upgrade_MoreDifficulty, Upgrade_MoreRewards, Upgrade_Count };
enum BuffKind : int32_t { Buff_None, Buff_PerfectSteering, Buff_CreditsForNotes, Buff_HealthRegeneration, Buff_Count };
enum MaterialKind : int32_t { Material_None, Material_Upgrade1, Material_Upgrade2, Material_Upgrade3, Material_Count };

struct RoguelikeKindName {
    const char* key;
    const char* display;
};
extern const RoguelikeKindName kUpgradeKindNames[Upgrade_Count];
extern const RoguelikeKindName kBuffKindNames[Buff_Count];
extern const RoguelikeKindName kMaterialKindNames[Material_Count];

// The roguelike campaign: the missions its missions.json gives form a pool from
// which each run generates a fresh grid from a seed. One health value runs from
// race to race; a wrecked rig ends the run and opens the upgrade panel.
class VelmoraDiveCampaign : public Campaign {
public:
    static constexpr int kLoadoutSlots = 5;
    static constexpr int kMaxUpgradesOwned = 5;

    VelmoraDiveCampaign();
    ~VelmoraDiveCampaign() override;

    int32_t StartingCredits() const override { return 0; }
    void InitCredits() override;
    void WriteProgress(nlohmann::json& object) override;
    void ReadProgress(const nlohmann::json& object) override;
    // A new grid when a new run is due or there is none.
    void OnMissionsLoaded() override;
    // Race start (every rig, rivals included): run health and the buff.
    void OnRigReset(Car& rig) override;
    // A finished song keeps the end health; a quit one the race-start health.
    void OnSongEnd(Car& rig) override;
    void OnSongAbandon(Car& rig) override;
    void OnMissionAwarded(MissionNode& mission) override;
    bool CanStartMission(MissionNode& mission) override;
    void OnRigDestroyed(Car& rig) override;
    void OnNoteHit(Car& rig, int judgement) override;
    void OnMissionScreenSetUp() override;
    void DrawMissionScreenOverlay() override;
    bool IsRoguelike() const override { return true; }
    void PlayMissionStartSound() override;
    bool TryApplyUnlockKey(bool reapply, const std::string& key) override;
    bool BuysStatPointsPerStat() const override { return true; }
    bool OwnsLoadoutSlotAction() const override { return true; }
    void LoadoutSlotAction(int slot) override;
    // Passive, defense and speed; no active item.
    void UsableLoadoutSlots(int& mask) const override { mask = 13; }

    // Adds the reward keys of one grid: 10t upgrades, 5t buffs, 20t materials.
    void RollRewards(const std::vector<MissionNode*>& missions, float t);
    // The whole grid of one seed, from the pool, the song list, the locked items
    // and the upgrade loadout. Takes the mission-list lock.
    void GenerateGrid(int32_t seed);
    // The exit hook of the upgrade panel: a new run on a new grid.
    void StartNewRun();

    VXUpgradeUI& UpgradePanel() { return *m_UpgradePanel; }
    GetChoiceFromUser& CraftingDialog() { return *m_CraftingDialog; }

    std::unique_ptr<VXUpgradeUI> m_UpgradePanel;
    int32_t m_UpgradesOwned[Upgrade_Count] = {};
    int32_t m_UpgradeLoadout[kLoadoutSlots] = {};
    int32_t m_MaterialsOwned[Material_Count] = {};
    int32_t m_Buff = Buff_None;
    std::vector<int32_t> m_BossKills;
    // The current grid's boss missions; the index is the boss index.
    std::vector<MissionNode*> m_Bosses;
    std::unique_ptr<GetChoiceFromUser> m_CraftingDialog;
    bool m_NewRun = false;
    bool m_PlayerDead = false;
    float m_RunHealth = 0.0f;
    float m_RaceStartHealth = 0.0f;
    int32_t m_GenerationSeed = -1;

private:
    struct Cell {
        int x;
        int y;
    };
    // Grows `count` missions from `parent` (null: the first at (10, 0)),
    // chances per direction up, down, left, right.
    void GrowBranch(int count, MissionNode* parent, const std::array<float, 4>& chances);
    // A copy of a random non-boss pool mission with its own requirements.
    std::shared_ptr<MissionNode> DrawPoolMission();
    // A fresh seed from the millisecond tick.
    void DrawSeed();

    // Generation state, valid during GenerateGrid only.
    std::vector<std::shared_ptr<MissionNode>>* m_BuildList = nullptr;
    const std::vector<std::shared_ptr<MissionNode>>* m_BuildPool = nullptr;
    std::vector<std::vector<bool>> m_Occupied;
    int32_t m_MaxDepth = 0;
};
