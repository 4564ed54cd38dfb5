// What the current mission does to its race: the modifiers' hooks, the lane
// objects it adds while its song loads and the requirement passes of a race.
#include <algorithm>
#include <array>
#include <string>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/ProtectedObjectAccess.h"
#include "core/RelaxedAccess.h"
#include "library/SongData.h"
#include "platform/Random.h"
#include "race/Car.h"
#include "race/RaceEffects.h"
#include "song/LaneObject.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

// One step below the float nearest 1/2000: about 3 % of the health a second.
constexpr float kHealthDrainShare = 0.00049999997f;
// A third of the health share, so at the same update rate about 1 % of the boost capacity a
// second.
constexpr float kBoostDrainShare = 0.00016666666f;
constexpr std::size_t kRecentSongsKept = 20;

}  // namespace

// The position in the table is the modifier's id, and the hooks below compare against those
// numbers directly. Reordering or inserting a name would separate the names from their effects. An
// id outside the table gives an empty string.
std::string MissionModifierName(int id) {
    static const std::array<const char*, 16> kNames = {
        "Health Drain",        "Exploding Notes",   "Boost Power Drain", "Speed Boost Feedback",
        "Corrupted Rhythm",    "Misses Cost Credits", "No Speed Boost",  "No Hyper Drift",
        "Hyper Drift Feedback", "Slippery Track",   "Electrified Walls", "Stricter Timing",
        "Change Game Speed",   "Shuffled Columns",  "Shuffled Notes",    "Swap ZigZags and Column notes"};
    if (id < 0 || id >= static_cast<int>(kNames.size())) return std::string();
    return kNames[static_cast<size_t>(id)];
}

// Resets the lists of all tiers, not just the current one, so nothing carries over when the
// difficulty changes between races.
void MissionNode::ResetRequirements() {
    for (RequirementList& list : m_Requirements)
        for (const auto& requirement : list) requirement->Reset();
    for (const auto& requirement : m_OptionalRequirements) requirement->Reset();
}

void MissionNode::SetUpTrackObjects(Song* song, Track* track) {
    if (m_SanityMeter && song && track) {
        // One template serves for all pickups; only its sideways place changes from note to note.
        LaneObject pickup;
        pickup.m_Type = 2;
        pickup.m_Width = 4.0f;
        pickup.m_Armed = true;
        pickup.m_Value = 0;
        for (const auto& command : song->m_PlayerCommands[0]) {
            for (const SongNote& note : command->m_Notes) {
                int lane = note.m_ButtonType;
                // Button types 5 to 8 share the lanes of 0 to 3, so 7 becomes lane 2. Type 4 stays
                // as it is and is placed in the centre.
                if (lane >= 5 && lane <= 8) lane -= 5;
                if (lane < 0 || lane > 8) continue;
                // Lanes 0 to 3 are spread evenly about the centre, at -4.0, -1.334, 1.332 and
                // 3.998.
                pickup.m_X = lane == 4 ? 0.0f : static_cast<float>(lane) * 2.666f - 4.0f;
                // One lock per object: the render thread draws from the same list.
                ProtectedObjectAccess lanes(track->m_LaneObjectMutex, track->m_LaneObjects);
                lanes->SetValue(command->m_Position, pickup, 0);
            }
        }
    }
    if (m_RandomTrack && song && song->m_SongData) {
        m_RecentSongs.push_back(song->m_SongData->GetKey());
        // Drops the oldest entries from the front: with 21 songs the first one goes and the newest
        // 20 stay.
        if (m_RecentSongs.size() > kRecentSongsKept)
            m_RecentSongs.erase(m_RecentSongs.begin(),
                                m_RecentSongs.begin() + static_cast<std::ptrdiff_t>(m_RecentSongs.size() - kRecentSongsKept));
    }
    // Runs after the pickups are placed, so a requirement finds them already in the track. Song
    // and track are passed on even when null.
    for (const auto& requirement : RequirementsFor(CurrentMissionTier())) requirement->SetUpTrack(song, track, this);
}

void MissionNode::UpdateRace(Car& rig, int64_t t) {
    // Requirements are updated before the time check, so they also see the moments before the song
    // starts and after it ends. The optional ones are updated at every tier, whereas
    // ForwardBarrierImpact filters them.
    for (const auto& requirement : RequirementsFor(CurrentMissionTier())) requirement->Update(rig, t);
    for (const auto& requirement : m_OptionalRequirements) requirement->Update(rig, t);
    const Game* game = Game::Get();
    // The drains below apply only from sample 0 up to and including the song's end.
    if (t < 0 || (game && t > game->m_SongEndSample)) return;
    for (int id : m_Modifiers) {
        if (id == 0) {
            // Takes a share of the maximum, not of the health left, so the drain is steady: a
            // maximum of 1000 loses about 0.5 per update.
            rig.TakeDamage(rig.GetMaxHealth() * kHealthDrainShare, true, true);
        } else if (id == 2) {
            // Held at zero, so a nearly empty boost does not go negative.
            const float power = std::max(0.0f, rig.m_BoostPower - rig.GetBoostCapacity() * kBoostDrainShare);
            RelaxedStore(rig.m_BoostPower, power);
        }
    }
}

// Works through the list entry by entry, so a modifier listed twice hits twice for one miss.
// Credits stop at zero, but the sound is played even when there is nothing left to take.
void MissionNode::ApplyMissModifiers(Car& rig) const {
    for (int id : m_Modifiers) {
        if (id == 1) {
            rig.TakeDamage(rig.GetClassSpeed(), true, true);
            race::PlaySound("rigDeath", rig.m_SoundSource, 0.75f, 1.0f, 0.0f);
        } else if (id == 5) {
            if (Game* game = Game::Get())
                if (int32_t* credits = game->CurrentCampaignCredits()) *credits = std::max(0, *credits - 1);
            race::PlaySound("CoinFail", rig.m_SoundSource, 1.0f, 1.0f, 0.0f);
        }
    }
}

// Damage is half the amount, and half of that again for hyper drift in game mode 1: an amount of
// 10 costs 5, or 2.5 there. Boost feedback is not reduced by the mode.
void MissionNode::ApplyFeedbackModifiers(Car& rig, float amount, bool fromBoost) {
    if (m_Modifiers.empty()) return;
    float x = amount * 0.5f;
    const Game* game = Game::Get();
    if (!fromBoost && game && game->m_GameMode == 1) x *= 0.5f;
    const int id = fromBoost ? 3 : 8;
    for (int modifier : m_Modifiers)
        if (modifier == id) rig.TakeDamage(x, true, true);
}

void MissionNode::OnBarrierImpact(Car& rig) {
    // Once per impact, however often the modifier is listed.
    if (!HasModifier(10)) return;
    rig.TakeDamage(rig.GetClassSpeed(), true, true);
    race::PlaySound(platform::Rand() % 2 == 0 ? "staticGain1" : "staticGain2", rig.m_SoundSource, 1.0f, 1.0f, 0.0f);
    const race::Rgba yellow{1.0f, 1.0f, 0.0f, 1.0f};
    race::SpawnParticle("BarrierImpact", rig.m_SharedTransform, {}, &yellow);
}

// Offers the impact to the current tier's requirements first, then to the optional ones of that
// tier. The first to return true ends the search, so later ones do not see the impact; false means
// none claimed it.
bool MissionNode::ForwardBarrierImpact(Car& rig, LaneObject& object, const Position& at) {
    const int tier = CurrentMissionTier();
    for (const auto& requirement : RequirementsFor(tier))
        if (requirement->OnBarrierImpact(rig, object, at)) return true;
    for (const auto& requirement : m_OptionalRequirements)
        if (requirement->m_Tier == tier && requirement->OnBarrierImpact(rig, object, at)) return true;
    return false;
}
