// A rig's stats before a race: class, stat points and items.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "campaign/MissionRequirement.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"
#include "race/RivalStatPoints.h"
#include "story/Loadout.h"
#include "story/LoadoutItem.h"
#include "ui/Narrator.h"

namespace {

// The class a rig level stands for outside missions.
float ClassOfLevel(int32_t level) {
    // Levels 3 and 4 share class 4. The clamp keeps the index inside the table, so -1 gives 1.0
    // and 7 gives 4.0.
    static constexpr float kClass[5] = {1.0f, 2.0f, 3.0f, 4.0f, 4.0f};
    return kClass[std::clamp(level, 0, 4)];
}

// A missing item or a level without effects changes nothing. Otherwise the effects add up on the
// rig in list order.
void ApplyLevel(Car& car, const LoadoutItem* item, int32_t level) {
    if (!item) return;
    const std::vector<ItemAugment>* effects = item->Level(level);
    if (!effects) return;
    for (const ItemAugment& effect : *effects) car.ApplyItemEffect(effect);
}

// The level of the mission's passive item at the campaign's mission difficulty:
// level 0 at difficulty 0, the listed level at 1..3, none otherwise.
int32_t PassiveItemLevel(const MissionNode& mission, const int32_t* difficulty) {
    // -1 tells the caller to apply no item. The list is indexed from difficulty 1, so difficulty 2
    // reads entry 1, and it must hold at least three entries even for difficulty 1.
    if (!difficulty) return -1;
    const int32_t d = *difficulty;
    if (d == 0) return 0;
    if (d < 1 || d > 3 || mission.m_PlayerPassiveItemLevel.size() < 3) return -1;
    return mission.m_PlayerPassiveItemLevel[static_cast<size_t>(d - 1)];
}

}  // namespace

// Settles class and points, assigns the stats from them, adds the items, saves the baselines and
// then applies mission modifiers. Every stat that items add to is assigned anew first, so repeated
// calls do not pile up. The exception is m_CollisionRadius, which is only raised here and is put
// back to 2.0 by ResetForRace.
void Car::SetUpStats() {
    Game* game = Game::Get();
    const MissionNode* mission = t_CurrentMission;
    const bool isPlayer = m_PlayerIndex >= 0;
    // The clamp protects the division below and the index into m_PlayerRigs.
    const int32_t players = game ? std::clamp(game->m_NumPlayers, 1, 2) : 1;
    Campaign* campaign = game ? game->m_CurrentCampaign : nullptr;

    // ---- Class e and stat points P ----
    float e = 1.0f;
    // Index 0 feeds health, 1 turning and handling, 2 top speed and 3 acceleration, the same order
    // as m_StatPoints.
    float P[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (mission) {
        const int32_t* tier = game ? game->CurrentRigTier() : nullptr;
        e = tier ? static_cast<float>(*tier) : 1.0f;
    } else if (game) {
        // Without a mission the class is the players' average: levels 0 and 3 give (1 + 4) / 2 =
        // 2.5.
        float sum = 0.0f;
        for (int i = 0; i < players; ++i) sum += ClassOfLevel(game->m_PlayerRigs[i].m_RigLevel);
        e = sum / static_cast<float>(players);
    }
    const bool scoreRace = game && game->m_RaceMode == 1;
    if (scoreRace) {
        e = 4.0f;
        // Level 4 gives 5 x 0.8 = 4 health points; the other three stay 0.
        P[0] = static_cast<float>(m_RigLevel + 1) * 0.8f;
    } else {
        bool supplied = false;
        if (game) {
            for (const MissionRequirement* requirement : game->m_ActiveRequirements) {
                if (!requirement) continue;
                // The first requirement that returns a setup decides both points and class, and
                // the later ones are not asked.
                if (std::optional<RigSetup> setup = requirement->SetupForRig(*this, e)) {
                    std::copy(std::begin(setup->points), std::end(setup->points), P);
                    e = setup->rigClass;
                    supplied = true;
                    break;
                }
            }
        }
        if (!supplied && isPlayer) {
            for (int i = 0; i < 4; ++i) P[i] = static_cast<float>(m_StatPoints[i]);
        } else if (!supplied) {
            const int32_t budget = campaign ? campaign->m_StatPointsBought : 0;
            // 25 points bought give a rating of 2.5; without a campaign it is 0.
            const float rating = static_cast<float>(budget) / 10.0f;
            if (mission) {
                const RigSetup setup = mission->GetRivalSetup(*this, rating, e);
                std::copy(std::begin(setup.points), std::end(setup.points), P);
                e = setup.rigClass;
            } else if (m_IsPaceCar) {
                // The bonus grows from 1 at level 0 to 3 at level 4; level 2 gives 1 + 2 x 0.5 =
                // 2. A requirement can replace it.
                float bonus = 1.0f + 2.0f * std::clamp(static_cast<float>(m_RigLevel) * 0.25f, 0.0f, 1.0f);
                if (game) {
                    for (const MissionRequirement* requirement : game->m_ActiveRequirements) {
                        if (!requirement) continue;
                        if (std::optional<float> b = requirement->PaceCarBonus()) {
                            bonus = *b;
                            break;
                        }
                    }
                    for (int i = 0; i < players; ++i) {
                        const int32_t* points = game->m_PlayerRigs[i].m_StatPoints;
                        // Takes the better player in each stat and adds the bonus: points 3 and 1
                        // with bonus 2 give 5. Starting at 1 leaves the health points at 0.
                        for (int k = 1; k < 4; ++k) P[k] = std::max(P[k], static_cast<float>(points[k]) + bonus);
                    }
                }
            } else {
                const std::array<float, 4> points = RivalStatPointsForTrack(rating);
                std::copy(points.begin(), points.end(), P);
            }
            // Each step of the ordinal costs two percent, so ordinal 5 keeps 0.9 of the points.
            // Supplied setups and players are not scaled.
            if (m_Ranked)
                for (float& p : P) p *= 1.0f - 0.02f * static_cast<float>(m_RivalOrdinal);
        }
    }
    // Uses the class after any setup has changed it: class 2 allows at most 3 points per stat.
    if (mission)
        for (float& p : P) p = std::min(p, e + 1.0f);

    // ---- Stats ----
    m_TurnSlowWhileSteering = 1.0f;
    // Class 3 with 2 points gives 10 + 30 + 20 = 60.
    m_MaxHealth = (e - 1.0f) * 5.0f + 30.0f + P[0] * 10.0f;
    m_TurnSlow = 1.0f - 0.0125f * P[1];
    // Only whole classes count here: 2.5 is cut to 2 and gives 1.38 before points, while health
    // and acceleration use the fraction.
    RelaxedStore(m_TopSpeed, (std::trunc(e) - 1.0f) * 0.38f + 1.0f + 0.2f * P[2]);
    // Class 4 with 5 points gives 3.0 + 0.94998 = 3.94998, the ceiling DecideRace clamps to.
    m_Acceleration = P[3] * 0.6f + (e - 1.0f) * 0.31666f;
    m_HealthRegeneration = 0.0f;
    m_BoostChargeRegeneration = 0.0f;
    m_BoostTopSpeed = 1.0f;
    m_BoostAcceleration = 1.0f;
    m_HyperDuration = 1.0f;
    m_MissDamage = 1.0f;
    m_MissSpeedLoss = 1.0f;
    m_BoostCapacity = 1.0f;
    m_BoostPowerOnFullBoost = 1.0f;
    m_BoostCharges = 1;
    m_ChargeResetOnMiss = true;
    m_SpeedFromButtons = 0.0f;
    RelaxedStore(m_MaxShield, 0.0f);
    m_LeechedBoostPower = 0.0f;
    m_LeechedHealth = 0.0f;
    m_LeechedSpeed = 0.0f;
    m_BatteringRam = 0.0f;
    m_DraftingBonus = 1.0f;
    // FLT_MAX stands for "no such effect"; ApplyItemEffect tests for exactly this value.
    m_MissEvasionCooldown = FLT_MAX;
    m_SpawnCoins = 0;
    // No points give 0.9 and 5 points give 0.3. The inner max is needed above 5 points, where pow
    // would get a negative base and return NaN.
    m_Handling =
        std::clamp(std::pow(std::max(0.0f, 1.0f - 0.2f * P[1]), 1.5f), 0.0f, 1.0f) * 0.59999996f + 0.3f;

    if (!scoreRace) {
        if (isPlayer && mission && campaign && !mission->m_PlayerPassiveItem.empty()) {
            const LoadoutItem* passive = campaign->FindItemByName(mission->m_PlayerPassiveItem);
            // game needs no check of its own, because campaign is set only when game exists.
            const int32_t level = PassiveItemLevel(*mission, game->CurrentMissionDifficulty());
            if (passive && level >= 0) ApplyLevel(*this, passive, level);
        }
        for (int slot = 0; slot < 4; ++slot) {
            const LoadoutItem* item = m_EquippedItems[slot];
            if (!item) continue;
            // Rivals carry the item level on the rig; players use the item's own level, and only
            // once it is purchased.
            if (!isPlayer) ApplyLevel(*this, item, m_EquippedItemLevels[slot]);
            else if (item->m_Purchased) ApplyLevel(*this, item, item->m_Level);
        }
    }
    // Saved after the items so that their gains are included. DecideRace recomputes the live
    // values from these baselines at each step; working from the live values would let the rubber
    // band add up. A later change to the live value alone would be lost there.
    m_BaseTopSpeed = m_TopSpeed;
    m_BaseAcceleration = m_Acceleration;
    m_BaseTurnSlow = m_TurnSlow;
    // Replaces the value from the points, which never exceeds 0.9.
    if (mission && mission->HasModifier(9)) m_Handling = 1.5f;
    if (isPlayer && mission) {
        // The shield bonuses stack with each other and with items: both flags add 15.
        if (mission->m_DamageShieldTest) RelaxedStore(m_MaxShield, m_MaxShield + 5.0f);
        if (mission->m_StaticElectricity) RelaxedStore(m_MaxShield, m_MaxShield + 10.0f);
        // These are assigned, not added, so they replace what items gave.
        if (mission->m_BatteringRam) {
            m_BatteringRam = 1.0f;
            m_DraftingBonus = 1.2f;
            m_CollisionRadius = 2.5f;
        }
    }
}

// Adjusts stats that must already hold their start values. Some kinds subtract, and unknown kinds
// are ignored.
void Car::ApplyItemEffect(const ItemAugment& effect) {
    const float amount = effect.value;
    switch (effect.kind) {
        case 0: m_MaxHealth += amount; break;
        case 1: m_HealthRegeneration += amount; break;
        case 2: m_BoostChargeRegeneration += amount; break;
        case 3: RelaxedStore(m_TopSpeed, m_TopSpeed + amount); break;
        case 4: m_Acceleration += amount; break;
        case 5: m_BoostAcceleration += amount; break;
        case 6: m_HyperDuration += amount; break;
        case 7: m_BoostTopSpeed += amount; break;
        case 8: m_MissDamage -= amount; break;
        case 9: m_MissSpeedLoss -= amount; break;
        case 10: RelaxedStore(m_MaxShield, m_MaxShield + amount); break;
        // The fraction is cut off: 1.9 adds one charge and 0.9 adds none.
        case 11: m_BoostCharges += static_cast<int32_t>(amount); break;
        case 12: m_ChargeResetOnMiss = false; break;
        case 13: m_BoostCapacity -= amount; break;
        case 14: m_TurnSlow -= amount; break;
        case 15: m_TurnSlowWhileSteering -= amount; break;
        case 16: m_BoostPowerOnFullBoost += amount; break;
        case 17: m_LeechedBoostPower += amount; break;
        case 18: m_LeechedHealth += amount; break;
        case 19: m_LeechedSpeed += amount; break;
        case 20:
            m_MissDamage -= amount;
            m_MissSpeedLoss -= amount;
            break;
        case 21: m_SpeedFromButtons += amount; break;
        case 22:
            // The marker must become 0 first, as an ordinary amount added to FLT_MAX would vanish
            // in rounding.
            if (m_MissEvasionCooldown == FLT_MAX) m_MissEvasionCooldown = 0.0f;
            m_MissEvasionCooldown += amount;
            break;
        case 23: m_DraftingBonus += amount; break;
        case 24:
            m_BatteringRam += amount;
            if (m_PlayerIndex >= 0) m_CollisionRadius = 2.5f;
            break;
        case 25: break;  // the dedicated burst; no stat
        // The sum is truncated after each effect, so two effects of 0.6 starting from 0 still give
        // 0.
        case 26: m_SpawnCoins = static_cast<int32_t>(static_cast<float>(m_SpawnCoins) + amount); break;
        default: break;
    }
}

// Returns true only if a point was moved. It changes m_StatPoints alone; the stats follow at the
// next SetUpStats.
bool Car::AllocateStatPoint(int stat, bool increase) {
    if (stat < 0 || stat > 3) return false;
    Game* game = Game::Get();
    const Campaign* campaign = game ? game->m_CurrentCampaign : nullptr;
    const int32_t* tierPointer = game ? game->CurrentRigTier() : nullptr;
    const int32_t tier = tierPointer ? *tierPointer : 1;
    int32_t& points = m_StatPoints[stat];
    if (increase) {
        // Adding needs a point left in the budget and room under the cap: tier 2 allows 3 per
        // stat. Taking one away only needs a point to be there.
        if (Loadout::PointsRemaining(m_StatPoints, campaign) < 1 || points >= tier + 1) return false;
        ++points;
        Logger::Get() << "LOADOUT: increase stat: " << stat << " to: " << points << "\n";
    } else {
        if (points < 1) return false;
        --points;
        Logger::Get() << "LOADOUT: DECREASE stat: " << stat << " to: " << points << "\n";
    }
    // The order must match the indices of m_StatPoints.
    static const char* const kNames[4] = {"HEALTH", "GRIP", "TOP SPEED", "ACCELERATION"};
    Narrator::Get().Narrate("allocated " + std::to_string(points) + " out of " + std::to_string(tier + 1) +
                                " possible points in " + kNames[stat],
                            false, true, false);
    return true;
}
