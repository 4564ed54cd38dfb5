/*
 * Builds a tree of missions on a cell grid from a random seed and carries one run's health, buff
 * and rewards between races, the mission screen and the progress file. OnMissionsLoaded decides
 * whether GenerateGrid must run; that clones pool missions through GrowBranch, then gives them
 * songs, modifiers, bounties and rewards, and finally lays bosses over some of the leaves. The
 * race hooks update the run, and a destroyed rig marks it dead, so the next mission screen opens
 * the upgrade panel, whose exit calls StartNewRun. Grid building depends on the order and number
 * of random draws: an extra or moved draw gives a saved seed a different grid.
 */
#include "campaign/VelmoraDiveCampaign.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>

#include <nlohmann/json.hpp>

#include "campaign/MissionNode.h"
#include "campaign/MissionRequirement.h"
#include "campaign/Progress.h"
#include "campaign/VXUpgradeUI.h"
#include "core/Game.h"
#include "core/JsonHelpers.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"
#include "library/SongSelectionAssets.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "race/Car.h"
#include "race/RaceEffects.h"
#include "story/LoadoutItem.h"
#include "ui/GetChoiceFromUser.h"

// Each table is indexed by its kind number, so its order must follow the enum. The key is the text
// found in progress files and unlock keys, and the display text is what the player sees; renaming
// a key makes older saved entries unrecognised.
const RoguelikeKindName kUpgradeKindNames[Upgrade_Count] = {
    {"None", "None"}, {"MoreDifficulty", "More Difficulty"}, {"MoreRewards", "More Rewards"}};
const RoguelikeKindName kBuffKindNames[Buff_Count] = {{"None", "None"},
                                                      {"PerfectSteering", "Perfect Steering"},
                                                      {"CreditsForNotes", "Performance Incentive Program"},
                                                      {"HealthRegeneration", "Health Regeneration"}};
const RoguelikeKindName kMaterialKindNames[Material_Count] = {{"None", "None"},
                                                              {"Upgrade1", "Upgrade To Rank 2"},
                                                              {"Upgrade2", "Upgrade To Rank 3"},
                                                              {"Upgrade3", "Upgrade To Rank 4"}};

namespace {

constexpr int kGridWidth = 19;
constexpr int kGridHeight = 99;
// The collecting loops stop only once the size exceeds this, so the list ends at 151 entries at
// most.
constexpr size_t kMaxCandidates = 150;
// Up, down, left, right: the order directions are tried in.
constexpr int kDirections[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};

// Gives the position in the table, which is the kind number. A key of "None" gives 0, which
// callers must keep apart from -1 for an unknown key.
template <size_t N>
int FindKind(const RoguelikeKindName (&table)[N], const std::string& key) {
    for (size_t i = 0; i < N; ++i)
        if (key == table[i].key) return static_cast<int>(i);
    return -1;
}

// A count of a progress entry: a number, else 0.
int32_t CountOf(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? JsonNumberToInt(*it) : 0;
}

// The seed's 32 bits whatever sign or width the file's number has.
std::optional<int32_t> SeedOf(const nlohmann::json& value) {
    // The narrowing keeps the low 32 bits, so a seed stored as 4294967295 comes back as -1, the
    // same bits in a signed number.
    if (value.is_number_unsigned()) return static_cast<int32_t>(static_cast<uint32_t>(value.get<uint64_t>()));
    if (value.is_number_integer()) return static_cast<int32_t>(static_cast<uint32_t>(value.get<int64_t>()));
    if (value.is_number_float()) return JsonNumberToInt(value);
    return std::nullopt;
}

// One song at one difficulty, with its rating there. The same song can appear several times with
// different difficulties; the pointer does not own the song.
struct Candidate {
    SongData* song;
    int difficulty;
    float rating;
};

}  // namespace

VelmoraDiveCampaign::VelmoraDiveCampaign()
    : m_UpgradePanel(std::make_unique<VXUpgradeUI>()), m_CraftingDialog(std::make_unique<GetChoiceFromUser>()) {
    m_UpgradePanel->m_Owner = this;
}

// Defined here because destroying the two unique_ptr members needs the complete panel and dialog
// types.
VelmoraDiveCampaign::~VelmoraDiveCampaign() = default;

// Besides the credits, this connects the panel's exit row to StartNewRun; until it has run, "exit"
// merely closes the panel. The hook may capture this because the campaign owns the panel.
void VelmoraDiveCampaign::InitCredits() {
    m_Credits = StartingCredits();
    m_UpgradePanel->m_ExitHook = [this] { StartNewRun(); };
}

void VelmoraDiveCampaign::DrawSeed() { m_GenerationSeed = static_cast<int32_t>(platform::TickCount32()); }

// A pending new run gets a fresh seed. Otherwise a grid is built only if none exists, from the
// seed already held, where -1 means none was drawn yet. With a grid in place nothing happens, so
// coming back to the mission screen keeps it.
void VelmoraDiveCampaign::OnMissionsLoaded() {
    if (m_NewRun) {
        m_NewRun = false;
        DrawSeed();
        GenerateGrid(m_GenerationSeed);
    } else if (GetCampaignMissions(m_Name).empty()) {
        if (m_GenerationSeed == -1) DrawSeed();
        GenerateGrid(m_GenerationSeed);
    }
}

// Restores full health and forces a new seed through m_NewRun. Owned upgrades, the loadout,
// materials and credits stay, so GenerateGrid sees the loadout just chosen in the panel.
void VelmoraDiveCampaign::StartNewRun() {
    m_PlayerDead = false;
    if (Game* game = Game::Get()) m_RunHealth = game->m_PlayerCars[0].GetMaxHealth();
    m_NewRun = true;
    OnMissionsLoaded();
}

// Draws again until it hits a mission that is not a boss, so the pool must hold at least one;
// GenerateGrid checks that before any call. Rejected draws also use up random numbers.
std::shared_ptr<MissionNode> VelmoraDiveCampaign::DrawPoolMission() {
    const MissionList& pool = *m_BuildPool;
    const MissionNode* picked = nullptr;
    do {
        picked = pool[static_cast<size_t>(platform::Rand()) % pool.size()].get();
    } while (!picked || picked->m_Boss);
    auto mission = std::make_shared<MissionNode>(*picked);
    mission->CloneRequirements();
    // The pool mission's links point at other missions of the pool. The copy starts unlinked, and
    // GrowBranch ties it into the grid.
    mission->m_Prerequisites.clear();
    mission->m_Dependents.clear();
    return mission;
}

// Grows a chain in which every placed mission becomes the parent of the next. The count is a
// number of attempts, not of missions, and chances follow the order of kDirections. A null parent
// is meant for the first call, on an empty list, and places the root at column 10, row 0.
void VelmoraDiveCampaign::GrowBranch(int count, MissionNode* parent, const std::array<float, 4>& chances) {
    MissionList& list = *m_BuildList;
    for (int repetition = 0; repetition < count; ++repetition) {
        // Drawn before a cell is looked for, so a mission that is then dropped still uses its
        // random numbers. Moving this below the search would change the grid of every seed.
        std::shared_ptr<MissionNode> mission = DrawPoolMission();
        Cell cell{10, 0};
        if (!list.empty() && parent) {
            Cell accepted[4];
            int acceptedCount = 0;
            for (int d = 0; d < 4; ++d) {
                const Cell c{parent->m_LayoutColumn + kDirections[d][0], parent->m_LayoutRow + kDirections[d][1]};
                if (c.x < 0 || c.x >= kGridWidth || c.y < 0 || c.y >= kGridHeight) continue;
                if (m_Occupied[static_cast<size_t>(c.x)][static_cast<size_t>(c.y)]) continue;
                // A zero chance must be skipped before the draw: a draw of 0 would pass the
                // comparison below, since 0 <= 0. It also means that a barred direction uses no
                // random number.
                if (chances[static_cast<size_t>(d)] == 0.0f) continue;
                const int r = platform::Rand();
                // With a chance of 0.3, draws up to 9830 are accepted, since 0.3 * 32767 is about
                // 9830.1.
                if (static_cast<float>(r) / 32767.0f <= chances[static_cast<size_t>(d)]) accepted[acceptedCount++] = c;
            }
            // No free accepted neighbour: this mission is dropped, the parent stays.
            if (acceptedCount == 0) continue;
            // One of the accepted cells is taken with no further weighting; the chances only
            // decided which cells got this far.
            cell = accepted[platform::Rand() % acceptedCount];
        }
        m_Occupied[static_cast<size_t>(cell.x)][static_cast<size_t>(cell.y)] = true;
        mission->m_LayoutColumn = cell.x;
        mission->m_LayoutRow = cell.y;
        mission->m_LayoutPlaced = true;
        if (parent) {
            // Links are raw pointers in both directions. They hold while the list owns the nodes
            // through shared_ptr, even when the list grows or is sorted.
            mission->m_Prerequisites = {parent};
            parent->m_Dependents.push_back(mission.get());
            mission->m_LayoutDepth = parent->m_LayoutDepth + 1;
            m_MaxDepth = std::max(m_MaxDepth, mission->m_LayoutDepth);
        } else {
            mission->m_LayoutDepth = 0;
        }
        // Cells are spread out for drawing: column 10, row 4 becomes 20, 12.
        mission->m_Coordinates[0] = static_cast<float>(2 * cell.x);
        mission->m_Coordinates[1] = static_cast<float>(3 * cell.y);
        list.push_back(mission);
        parent = mission.get();
    }
}

// Hands out upgrades, buffs and materials as unlock keys, in numbers scaled by t. Missions are
// drawn with repetition, so one may collect several rewards and another none.
void VelmoraDiveCampaign::RollRewards(const std::vector<MissionNode*>& missions, float t) {
    if (missions.empty()) return;
    const int n = static_cast<int>(missions.size());
    // The counter is compared with a fractional limit, so the number of grants rounds up: t = 1.1
    // gives a limit of 5.5 for buffs and six grants. Each grant draws the mission first, then the
    // name.
    auto grant = [&](float limit, const char* prefix, const char* const* names, int nameCount) {
        for (int k = 0; static_cast<float>(k) < limit; ++k) {
            MissionNode* mission = missions[static_cast<size_t>(platform::Rand() % n)];
            const char* name = names[platform::Rand() % nameCount];
            mission->m_Unlocks.push_back(std::string(prefix) + name);
        }
    };
    // These names must equal the keys in the kind tables, and the prefixes below must equal those
    // in TryApplyUnlockKey, or the award grants nothing.
    static constexpr const char* kUpgrades[] = {"MoreDifficulty", "MoreRewards"};
    static constexpr const char* kBuffs[] = {"PerfectSteering", "CreditsForNotes", "HealthRegeneration"};
    static constexpr const char* kMaterials[] = {"Upgrade1", "Upgrade2", "Upgrade3"};
    grant(10.0f * t, "VXUpgrade:", kUpgrades, 2);
    grant(5.0f * t, "VXBuff:", kBuffs, 3);
    grant(20.0f * t, "VXMaterial:", kMaterials, 3);
}

// The same seed gives the same grid only while the pool, the song library, the upgrade loadout and
// the set of locked items are also the same, since all of them steer the draws or their results.
void VelmoraDiveCampaign::GenerateGrid(int32_t seed) {
    Game* game = Game::Get();
    // Before the lock: making no mission current waits for the render thread,
    // which may be drawing the mission screen under that lock.
    if (game && t_CurrentMission) game->SetCurrentMission(nullptr);
    // Held until the function returns, so a thread that takes this lock meets either the old grid
    // or the finished one.
    std::lock_guard<std::recursive_mutex> lock(GlobalMissionMutex());
    g_LastPreviewedSong.store(nullptr);
    g_MissionGrid.clear();
    // Indices chosen in the old grid mean nothing in the new one.
    GetSelectedMissionIndices(m_Name) = {0, 0, 0, 0};
    // Seeding comes before the first draw; from here on every random number counts towards the
    // grid's shape or contents.
    platform::Srand(static_cast<uint32_t>(seed));

    const MissionList& pool = GetMissionPool(m_Name);
    MissionList& list = g_CampaignMissions[m_Name];
    MissionsByName& byName = g_CampaignMissionsByName[m_Name];
    // The lookup points into the old grid: emptied before the grid goes.
    byName.clear();
    list.clear();
    // These are raw pointers into the list that was just cleared.
    m_Bosses.clear();

    // Base values that each loadout slot adds to, so equal upgrades stack. Two MoreDifficulty
    // slots and one MoreRewards slot give a minimum rating of 31, accuracies from 0.2 to 0.92 and
    // t = 1.5.
    int32_t minimumRating = 25;
    float lowAccuracy = 0.1f;
    float highAccuracy = 0.9f;
    float t = 1.0f;
    for (int32_t kind : m_UpgradeLoadout) {
        if (kind == Upgrade_MoreDifficulty) {
            minimumRating += 3;
            lowAccuracy += 0.05f;
            highAccuracy += 0.01f;
            t += 0.2f;
        } else if (kind == Upgrade_MoreRewards) {
            t += 0.1f;
        }
    }

    // Songs used by bosses are collected so that the candidate loop can leave them out, keeping
    // them for the boss missions. That loop applies it only to songs whose pack carries this
    // campaign's name.
    std::set<const SongData*> bossSongs;
    bool hasRacer = false;
    for (const auto& mission : pool) {
        if (!mission) continue;
        if (mission->m_Boss && mission->m_Song) bossSongs.insert(mission->m_Song);
        if (!mission->m_Boss) hasRacer = true;
    }
    // Without this exit DrawPoolMission would loop forever on a pool of bosses, or divide by zero
    // on an empty one.
    if (!hasRacer) {
        Logger::Get() << "VelmoraDiveCampaign::GenerateGrid(): the pool of " << m_Name
                      << " holds no mission that is not a boss; the grid is the entrance alone\n";
        auto entrance = std::make_shared<MissionNode>();
        entrance->m_Name = entrance->m_Title = "Entrance";
        entrance->m_IsEntrance = true;
        entrance->m_LayoutColumn = 10;
        entrance->m_LayoutPlaced = true;
        entrance->m_Coordinates[0] = 20.0f;
        entrance->m_DeadEnd = true;
        list.push_back(entrance);
        byName["Entrance"] = entrance.get();
        if (game && game->m_CurrentCampaign == this) RefreshMissionGrid();
        return;
    }

    // Difficulties are gathered from 2 upwards, so a large library can fill the list before the
    // higher ones are reached.
    std::vector<Candidate> candidates;
    for (int d = 2; d <= 4 && candidates.size() <= kMaxCandidates; ++d) {
        for (const auto& song : g_SongList) {
            if (!song || song->IsHidden() || song->IsUserTrack() || song->IsLocked()) continue;
            if (song->m_PackName == m_Name && bossSongs.count(song.get())) continue;
            const float rating = song->GetRating(d);
            if (rating >= static_cast<float>(minimumRating) && rating < 80.0f)
                candidates.push_back({song.get(), d, rating});
            if (candidates.size() > kMaxCandidates) break;
        }
    }
    // Rising rating lets a list position stand for hardness in the pick below. The stable sort
    // keeps equal ratings in gathering order, which the seed needs to give the same songs again.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.rating < b.rating; });
    // Picks erase from candidates; this copy refills it once all are used, after which songs can
    // repeat.
    const std::vector<Candidate> keptCandidates = candidates;

    // Indexed by column first, then row. All GrowBranch calls below share it, which keeps branches
    // from overlapping.
    m_Occupied.assign(kGridWidth, std::vector<bool>(kGridHeight, false));
    m_MaxDepth = 0;
    m_BuildList = &list;
    m_BuildPool = &pool;

    // The trunk, starting with the entrance. Up has chance 0, so it only moves down or sideways
    // and cannot turn back towards the entrance.
    GrowBranch(24, nullptr, {0.0f, 1.0f, 0.3f, 0.3f});
    {
        // Six starting points spread evenly along the trunk: 24 missions give indices 0, 4, 8, 12,
        // 16 and 20. They are picked before any side branch grows, because GrowBranch appends to
        // the same list.
        const size_t n = list.size();
        std::vector<MissionNode*> anchors;
        for (int i = 0; i < 6; ++i) {
            int index = static_cast<int>(static_cast<float>(n) * (static_cast<float>(i) / 6.0f));
            index = std::clamp(index, 0, static_cast<int>(n) - 1);
            anchors.push_back(list[static_cast<size_t>(index)].get());
        }
        for (MissionNode* anchor : anchors) GrowBranch(3 + platform::Rand() % 3, anchor, {0.2f, 1.0f, 0.5f, 0.5f});
    }
    {
        // A snapshot, for two reasons: GrowBranch appends to the list, which would invalidate a
        // loop over it, and missions added in this pass must not sprout twigs of their own.
        std::vector<MissionNode*> all;
        for (const auto& mission : list) all.push_back(mission.get());
        for (MissionNode* mission : all) GrowBranch(1 + platform::Rand() % 2, mission, {0.2f, 1.0f, 0.5f, 0.5f});
    }
    m_BuildList = nullptr;
    m_BuildPool = nullptr;
    m_Occupied.clear();
    GetDebugChannel() << "missions created: " + std::to_string(list.size());

    // The first mission placed is the root, and it is at the front only because nothing has been
    // sorted yet or inserted before it.
    MissionNode& entrance = *list.front();
    entrance.m_Name = entrance.m_Title = "Entrance";
    entrance.m_Song = nullptr;
    entrance.m_RandomTrack = false;
    entrance.m_IsEntrance = true;
    // Every mission but the entrance has a parent and so a depth of at least 1. The entrance
    // therefore stays at index 0, and the loop below can start at 1.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a->m_LayoutDepth < b->m_LayoutDepth; });

    const float deepest = static_cast<float>(m_MaxDepth);
    bool lackedCandidate = false;
    for (size_t i = 1; i < list.size(); ++i) {
        MissionNode& m = *list[i];
        // Depth as a share of the deepest mission, up to 1. It drives the song, accuracy,
        // modifiers and bounty below.
        const float f = m_MaxDepth > 0 ? static_cast<float>(m.m_LayoutDepth) / deepest : 0.0f;
        // The same pool mission can be cloned many times; the index tells the copies apart in the
        // lookup by name.
        m.m_Name += "-" + std::to_string(i);
        bool mayRandom = true;
        for (const auto& requirement : m.m_Requirements[2])
            if (requirement && !requirement->AllowsRandomTrack()) mayRandom = false;
        const int randomDifficulty = f > 0.66f ? 4 : f > 0.33f ? 3 : 2;
        int a = 2;
        // A song set in the pool is kept, at difficulty 2. Otherwise one mission in 15 that allows
        // it gets a random track, and the rest pick a candidate. The draw is skipped when a random
        // track is not allowed.
        if (m.m_Song) {
            a = 2;
        } else if (mayRandom && platform::Rand() % 15 == 0) {
            m.m_RandomTrack = true;
            m.m_Song = nullptr;
            a = randomDifficulty;
        } else {
            // Still empty after the refill means that no song passed the rating filter at all.
            if (candidates.empty()) candidates = keptCandidates;
            if (candidates.empty()) {
                lackedCandidate = true;
                // A random track needs no candidate; any other mission stays without a song.
                if (mayRandom) {
                    m.m_RandomTrack = true;
                    a = randomDifficulty;
                }
            } else {
                const int c = static_cast<int>(candidates.size());
                // A window around the depth's place in the sorted list, narrowing from 11 entries
                // to 6 with depth. With 100 candidates and f = 0.5 the spread is 8, the offset
                // runs from -4 to 3 and k from 46 to 53. At f = 1 the window can pass the end,
                // hence the clamp.
                const int spread = static_cast<int>(std::floor(11.0f - 5.0f * f));
                int k = static_cast<int>(static_cast<float>(platform::Rand() % spread - spread / 2) +
                                         static_cast<float>(c) * f);
                k = std::clamp(k, 0, c - 1);
                m.m_Song = candidates[static_cast<size_t>(k)].song;
                a = candidates[static_cast<size_t>(k)].difficulty;
                candidates.erase(candidates.begin() + k);
            }
        }
        // The chosen difficulty goes to index 3 and the lower ones step down to no less than 0: 4
        // gives 4, 3, 2, and 2 gives 2, 1, 0.
        m.m_SongDifficulty[3] = a;
        m.m_SongDifficulty[2] = std::max(a - 1, 0);
        m.m_SongDifficulty[1] = std::max(a - 2, 0);
        // Rises linearly with depth between the two accuracies; without upgrades the halfway depth
        // gives 0.5.
        m.m_DifficultyRating = lowAccuracy + (highAccuracy - lowAccuracy) * f;

        const int r = platform::Rand();
        // The number of modifiers. In the first third two come up in 1 of 10 draws, in the middle
        // in 3 of 10. In the last third a second draw gives three in 1 of 10, and otherwise the
        // first draw splits evenly between two and one.
        int b = 1;
        if (f < 0.333f) {
            b = r % 10 == 0 ? 2 : 1;
        } else if (f < 0.666f) {
            b = r % 10 <= 2 ? 2 : 1;
        } else {
            const int r2 = platform::Rand();
            b = r2 % 10 == 0 ? 3 : r % 10 <= 4 ? 2 : 1;
        }
        // Drawn with repetition from 0 to 15, so a mission may hold the same modifier twice.
        for (int j = 0; j < b; ++j) m.m_Modifiers.push_back(platform::Rand() % 16);

        // For f = 0.5 and b = 2: first 70, then 35 * 2 + 70 = 140, doubled to 280 if the bounty is
        // not paid for each medal, and at last multiplied by t.
        int bounty = static_cast<int>(100.0f * f + 20.0f);
        bounty = static_cast<int>((50.0f * f + 10.0f) * static_cast<float>(b) + static_cast<float>(bounty));
        if (!m.m_BountyForEachMedal) bounty *= 2;
        m.m_Bounty = static_cast<int32_t>(static_cast<float>(bounty) * t);
        // Must come after the modifiers are rolled, since it depends on them.
        if (m.HasModifier(4)) m.m_CorruptedRhythm = true;
        m.InitRequirementDefaults();
    }
    if (lackedCandidate)
        Logger::Get() << "VelmoraDiveCampaign::GenerateGrid(): no song rates from " << minimumRating
                      << " to below 80; missions that cannot take a random track have no song\n";

    // Leaves can be told only now that growing has ended and no mission will gain another
    // dependent.
    std::vector<MissionNode*> missions;
    std::vector<MissionNode*> leaves;
    for (const auto& mission : list) {
        missions.push_back(mission.get());
        mission->m_DeadEnd = mission->m_Dependents.empty();
        if (mission->m_DeadEnd) leaves.push_back(mission.get());
    }

    std::vector<LoadoutItem*> lockedItems;
    for (const auto& item : m_Items)
        if (item && item->m_Locked) lockedItems.push_back(item.get());
    {
        // Both lists shrink with each grant, so an item is offered once in a grid and a leaf gets
        // at most one. The loop ends early when either runs out.
        std::vector<MissionNode*> openLeaves = leaves;
        const int itemUnlocks = static_cast<int>(20.0f * t);
        for (int u = 0; u < itemUnlocks && !lockedItems.empty() && !openLeaves.empty(); ++u) {
            const size_t itemIndex = static_cast<size_t>(platform::Rand()) % lockedItems.size();
            const size_t leafIndex = static_cast<size_t>(platform::Rand()) % openLeaves.size();
            MissionNode* leaf = openLeaves[leafIndex];
            leaf->m_Unlocks.push_back("item:" + lockedItems[itemIndex]->m_Name);
            leaf->m_UnlocksItem = true;
            lockedItems.erase(lockedItems.begin() + static_cast<std::ptrdiff_t>(itemIndex));
            openLeaves.erase(openLeaves.begin() + static_cast<std::ptrdiff_t>(leafIndex));
        }
    }

    RollRewards(missions, t);

    // Depth order makes the index below put later bosses of the pool deeper in the tree.
    std::stable_sort(leaves.begin(), leaves.end(),
                     [](const MissionNode* a, const MissionNode* b) { return a->m_LayoutDepth < b->m_LayoutDepth; });
    std::vector<const MissionNode*> bosses;
    for (const auto& mission : pool)
        if (mission && mission->m_Boss) bosses.push_back(mission.get());
    const int L = static_cast<int>(leaves.size());
    const int B = static_cast<int>(bosses.size());
    for (int j = 0; j < B && L > 0; ++j) {
        // Spreads the bosses over the leaves, the last one on the deepest: 4 bosses and 10 leaves
        // give 2, 5, 7 and 9. With more bosses than leaves some share an index, and the later one
        // overwrites the earlier.
        const int index = std::min(
            static_cast<int>((static_cast<float>(j + 1) / static_cast<float>(B)) * static_cast<float>(L)), L - 1);
        MissionNode& leaf = *leaves[static_cast<size_t>(index)];
        // The boss's every field, in the leaf's place in the tree.
        const int32_t column = leaf.m_LayoutColumn;
        const int32_t row = leaf.m_LayoutRow;
        const int32_t depth = leaf.m_LayoutDepth;
        const float coordinates[2] = {leaf.m_Coordinates[0], leaf.m_Coordinates[1]};
        // Saved before the assignment below replaces them with the boss's own links from the pool.
        std::vector<MissionNode*> prerequisites = leaf.m_Prerequisites;
        std::vector<MissionNode*> dependents = leaf.m_Dependents;
        // Assigned into the existing node rather than replacing it, so its address stays the same
        // and the parent's m_Dependents still points at it.
        leaf = *bosses[static_cast<size_t>(j)];
        leaf.CloneRequirements();
        leaf.m_Modifiers.clear();
        leaf.m_LayoutColumn = column;
        leaf.m_LayoutRow = row;
        leaf.m_LayoutDepth = depth;
        leaf.m_LayoutPlaced = true;
        leaf.m_Coordinates[0] = coordinates[0];
        leaf.m_Coordinates[1] = coordinates[1];
        leaf.m_Prerequisites = std::move(prerequisites);
        leaf.m_Dependents = std::move(dependents);
        leaf.m_DeadEnd = true;
        leaf.m_IsEntrance = false;
        m_Bosses.push_back(&leaf);
    }

    // Filled last because the names change until here: by the index suffix, and by a boss taking
    // over a leaf.
    for (const auto& mission : list) byName[mission->m_Name] = mission.get();
    if (game && game->m_CurrentCampaign == this) RefreshMissionGrid();
    Logger::Get() << "VelmoraDiveCampaign::GenerateGrid() seed " + std::to_string(seed) + ": " +
                         std::to_string(list.size()) + " missions, " + std::to_string(m_Bosses.size()) + " bosses\n";
}

// ---- The run ----

void VelmoraDiveCampaign::OnRigReset(Car& rig) {
    // Damage carries over from race to race; only a dead or spent run starts at full health. The
    // starting value is kept so that OnSongAbandon can go back to it.
    if (m_PlayerDead || m_RunHealth <= 0.0f) m_RunHealth = rig.GetMaxHealth();
    m_RaceStartHealth = m_RunHealth;
    rig.m_Health = m_RunHealth;
    rig.m_HealthShown = m_RunHealth;
    // Regeneration is added to what the rig already has, while the steering buff replaces its
    // handling value.
    if (m_Buff == Buff_HealthRegeneration) rig.m_HealthRegeneration += 10.0f;
    if (m_Buff == Buff_PerfectSteering) rig.m_Handling = 0.2f;
}

void VelmoraDiveCampaign::OnSongEnd(Car& rig) { m_RunHealth = rig.m_Health; }

void VelmoraDiveCampaign::OnSongAbandon(Car& rig) {
    (void)rig;
    // An abandoned race leaves the run's health as it was when the rig was reset.
    m_RunHealth = m_RaceStartHealth;
}

void VelmoraDiveCampaign::OnRigDestroyed(Car& rig) {
    (void)rig;
    Logger::Get() << "VelmoraDiveCampaign::OnRigDestroyed() after PlayerDied: the run ends\n";
    // The two flags act separately: m_PlayerDead opens the upgrade panel, and m_NewRun makes the
    // next OnMissionsLoaded draw a new seed. Both, and the lost buff, are set before the save so
    // that it records the ended run.
    m_NewRun = true;
    m_PlayerDead = true;
    m_Buff = Buff_None;
    // A failed race saves nothing else: without this, quitting now would bring
    // the run back to life on the same grid at the next start.
    if (Game* game = Game::Get(); game && game->m_CurrentCampaign == this) SaveProgress(false);
}

namespace {
// The boss index of a mission: the last entry, since a leaf several bosses
// landed on is a copy of the last of them.
int BossIndexOf(const std::vector<MissionNode*>& bosses, const MissionNode& mission) {
    for (int i = static_cast<int>(bosses.size()) - 1; i >= 0; --i)
        if (bosses[static_cast<size_t>(i)] == &mission) return i;
    return -1;
}
}  // namespace

void VelmoraDiveCampaign::OnMissionAwarded(MissionNode& mission) {
    const int index = BossIndexOf(m_Bosses, mission);
    if (index < 0) return;
    // The counts grow on demand, with zeros for bosses not beaten yet. Bosses are numbered in pool
    // order, so a count can carry over from one grid to the next.
    if (m_BossKills.size() <= static_cast<size_t>(index)) m_BossKills.resize(static_cast<size_t>(index) + 1, 0);
    int32_t& kills = m_BossKills[static_cast<size_t>(index)];
    // Stops at the largest value, since going past it would be signed overflow.
    if (kills < std::numeric_limits<int32_t>::max()) ++kills;
}

// Missions other than bosses can be started at once. A boss needs a rig class above its index:
// class 2 opens bosses 0 and 1, and class 4 or higher opens all.
bool VelmoraDiveCampaign::CanStartMission(MissionNode& mission) {
    const int index = BossIndexOf(m_Bosses, mission);
    if (index < 0) return true;
    const int32_t rigClass = HighestUnlockedRigClass();
    return rigClass >= 4 || index < rigClass;
}

void VelmoraDiveCampaign::OnNoteHit(Car& rig, int judgement) {
    (void)rig;
    if (m_Buff != Buff_CreditsForNotes || judgement != 1) return;
    Game* game = Game::Get();
    // One credit for a note of judgement 1, two in game mode 1.
    m_Credits += 1;
    if (game && game->m_GameMode == 1) m_Credits += 1;
    race::PlaySound("CoinCollect", -1, 0.15f, 1.0f, 0.0f);
}

void VelmoraDiveCampaign::PlayMissionStartSound() {
    // This uses the same random source as the grid, which does no harm because GenerateGrid seeds
    // it anew.
    const bool splash = platform::Rand() % 2 == 0;
    Logger::Get() << "VelmoraDiveCampaign::PlayMissionStartSound() "
                  << (splash ? "Sounds\\Splash_submerge.wav" : "Sounds\\Water_submerge.wav") << "\n";
    race::PlaySound(splash ? "Splash_submerge" : "Water_submerge", -1, 1.0f, 1.0f, 0.0f);
}

// True means that the key belongs to this campaign, even if the name after the prefix is unknown
// and nothing is granted. A reapplied key is refused first, so that no reward is counted twice.
bool VelmoraDiveCampaign::TryApplyUnlockKey(bool reapply, const std::string& key) {
    if (reapply) return false;
    auto nameAfter = [&key](const char* prefix) -> std::optional<std::string> {
        const size_t length = std::char_traits<char>::length(prefix);
        if (key.compare(0, length, prefix) != 0) return std::nullopt;
        return key.substr(length);
    };
    if (const auto name = nameAfter("VXUpgrade:")) {
        const int kind = FindKind(kUpgradeKindNames, *name);
        if (kind >= 0) {
            m_UpgradesOwned[kind] = std::min(m_UpgradesOwned[kind] + 1, kMaxUpgradesOwned);
            GetNarratedChannel() << std::string("GOT A GRID UPGRADE: ") + kUpgradeKindNames[kind].display;
        }
        return true;
    }
    if (const auto name = nameAfter("VXBuff:")) {
        const int kind = FindKind(kBuffKindNames, *name);
        if (kind >= 0) {
            // There is one buff at a time; a new one replaces the old.
            m_Buff = kind;
            GetNarratedChannel() << std::string("GOT A BUFF: ") + kBuffKindNames[kind].display;
        }
        return true;
    }
    if (const auto name = nameAfter("VXMaterial:")) {
        const int kind = FindKind(kMaterialKindNames, *name);
        if (kind >= 0) {
            ++m_MaterialsOwned[kind];
            GetNarratedChannel() << std::string("GOT A Material: ") + kMaterialKindNames[kind].display;
        }
        return true;
    }
    return false;
}

void VelmoraDiveCampaign::LoadoutSlotAction(int slot) {
    Game* game = Game::Get();
    if (!game || slot < 0 || slot >= 4) return;
    const LoadoutItem* item = game->m_PlayerCars[0].m_EquippedItems[slot];
    // The dialog opens only for a slot that holds a purchased item.
    if (!item || !item->m_Purchased) return;
    std::vector<std::string> choices;
    // Only materials in stock are listed, with their count, as in "Upgrade To Rank 2 (3)".
    for (int k = 0; k < Material_Count; ++k)
        if (m_MaterialsOwned[k] > 0)
            choices.push_back(std::string(kMaterialKindNames[k].display) + " (" + std::to_string(m_MaterialsOwned[k]) +
                              ")");
    choices.push_back("destroy item");
    // The crafting itself is not built: a choice changes nothing.
    m_CraftingDialog->Open("crafting", choices, 0, true, [](std::optional<int>) {});
}

void VelmoraDiveCampaign::OnMissionScreenSetUp() {
    m_UpgradePanel->m_Owner = this;
    m_UpgradePanel->InvokeSetUp();
    if (m_PlayerDead) {
        Logger::Get() << "VelmoraDiveCampaign: the run is over; the upgrade panel opens\n";
        SetModalFocus(m_UpgradePanel.get(), true);
    }
    // Runs even when the panel has just opened. After a death this already builds a new grid
    // behind it, and leaving the panel builds another, with the loadout chosen there.
    OnMissionsLoaded();
}

void VelmoraDiveCampaign::DrawMissionScreenOverlay() {
    m_UpgradePanel->Draw();
    m_CraftingDialog->Draw();
}

// ---- The progress file ----

void VelmoraDiveCampaign::WriteProgress(nlohmann::json& object) {
    // The car's current health replaces m_RunHealth, so saving also changes the run's own value.
    if (Game* game = Game::Get()) m_RunHealth = game->m_PlayerCars[0].m_Health;
    object["PlayerHealth"] = m_RunHealth;
    object["GenerationSeed"] = m_GenerationSeed;
    object["PlayerIsDead"] = m_PlayerDead;
    // The buff indexes the name table, so a value outside it is written as "None".
    const int buff = m_Buff >= 0 && m_Buff < Buff_Count ? m_Buff : Buff_None;
    object["Buff"] = kBuffKindNames[buff].key;
    nlohmann::json owned = nlohmann::json::object();
    nlohmann::json materials = nlohmann::json::object();
    nlohmann::json loadout = nlohmann::json::object();
    // All three objects borrow the upgrade names as keys, whatever they hold: in "UpgradeLoadout"
    // the value under "MoreRewards" is the kind in slot index 2.
    for (int k = 0; k < Upgrade_Count; ++k) {
        owned[kUpgradeKindNames[k].key] = m_UpgradesOwned[k];
        materials[kUpgradeKindNames[k].key] = m_MaterialsOwned[k];
        loadout[kUpgradeKindNames[k].key] = m_UpgradeLoadout[k];
    }
    object["UpgradesOwned"] = std::move(owned);
    object["MaterialsOwned"] = std::move(materials);
    object["UpgradeLoadout"] = std::move(loadout);
    // The keys above lose the fourth material and the last two slots; these
    // keep them, so a restart regenerates the same grid.
    nlohmann::json byKind = nlohmann::json::object();
    for (int k = 0; k < Material_Count; ++k) byKind[kMaterialKindNames[k].key] = m_MaterialsOwned[k];
    object["MaterialsOwnedByKind"] = std::move(byKind);
    object["UpgradeLoadoutSlots"] = m_UpgradeLoadout;
    object["BossKills"] = m_BossKills;
    m_Started = true;
}

void VelmoraDiveCampaign::ReadProgress(const nlohmann::json& object) {
    Campaign::ReadProgress(object);
    if (!object.is_object()) return;
    m_RunHealth = JsonGetFloatOr(object, "PlayerHealth", 1.0f);
    // An absent or non-numeric seed leaves the current one in place, so a campaign still at -1
    // draws one when its grid is built.
    if (const auto it = object.find("GenerationSeed"); it != object.end())
        if (const auto seed = SeedOf(*it)) m_GenerationSeed = *seed;
    m_PlayerDead = JsonGetBoolOr(object, "PlayerIsDead", false);
    if (const auto buff = JsonGetOptionalString(object, "Buff")) {
        const int kind = FindKind(kBuffKindNames, *buff);
        if (kind >= 0) m_Buff = kind;
    }
    // A missing object leaves the fields untouched, but a name missing inside a present object
    // sets its field to 0.
    auto readThree = [&object](const char* key, int32_t* fields) {
        const auto it = object.find(key);
        if (it == object.end() || !it->is_object()) return;
        for (int k = 0; k < Upgrade_Count; ++k) fields[k] = CountOf(*it, kUpgradeKindNames[k].key);
    };
    readThree("UpgradesOwned", m_UpgradesOwned);
    readThree("MaterialsOwned", m_MaterialsOwned);
    readThree("UpgradeLoadout", m_UpgradeLoadout);
    // Read after the three-name objects, so these fuller entries win when the file has both.
    if (const auto it = object.find("MaterialsOwnedByKind"); it != object.end() && it->is_object())
        for (int k = 0; k < Material_Count; ++k) m_MaterialsOwned[k] = CountOf(*it, kMaterialKindNames[k].key);
    if (const auto it = object.find("UpgradeLoadoutSlots"); it != object.end() && it->is_array())
        for (size_t s = 0; s < static_cast<size_t>(kLoadoutSlots); ++s)
            m_UpgradeLoadout[s] = s < it->size() && (*it)[s].is_number() ? JsonNumberToInt((*it)[s]) : 0;
    // Values a hand-edited file could hold that no game writes: the panel
    // indexes the kind tables with the slots.
    for (int32_t& owned : m_UpgradesOwned) owned = std::clamp(owned, 0, kMaxUpgradesOwned);
    for (int32_t& slot : m_UpgradeLoadout)
        if (slot < 0 || slot >= Upgrade_Count) slot = Upgrade_None;
    for (int32_t& count : m_MaterialsOwned) count = std::max(count, 0);
    // Cleared first, so that a second read replaces the counts instead of appending to them.
    m_BossKills.clear();
    if (const auto it = object.find("BossKills"); it != object.end() && it->is_array())
        for (const auto& kills : *it)
            if (kills.is_number()) m_BossKills.push_back(JsonNumberToInt(kills));
}
