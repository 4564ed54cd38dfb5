// What a mission says about itself: its objectives before the race, a ranked
// race's line-up and the objective results afterwards.
#include <algorithm>
#include <sstream>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "library/SongData.h"
#include "story/LoadoutItem.h"

namespace {

// The count includes null entries, which the loops below skip. An empty list takes the singular
// heading.
const char* ObjectivesHeading(const RequirementList& list) {
    return list.size() >= 2 ? "MISSION OBJECTIVES, " : "MISSION OBJECTIVE, ";
}

// The bonus objectives of a tier, as the list holds them.
std::vector<const MissionRequirement*> BonusOfTier(const RequirementList& list, int tier) {
    // The pointers are borrowed from the list's shared ones, so they hold only while the list
    // keeps its objects. List order is kept, and completed objectives are included: callers that
    // want just the open ones filter again.
    std::vector<const MissionRequirement*> out;
    for (const auto& objective : list)
        if (objective && objective->m_Tier == tier) out.push_back(objective.get());
    return out;
}

}  // namespace

std::string MissionNode::NarrateObjectives() const {
    const int tier = CurrentMissionTier();
    std::string text;
    const Game* game = Game::Get();
    // Said only to a player who has already unlocked boost; without a game it is left out as well.
    if (game && game->m_UnlockedBoost && !m_BoostEnabled) text += "boost is disabled for this mission, ";
    const RequirementList& objectives = RequirementsFor(tier);
    text += ObjectivesHeading(objectives);
    for (const auto& objective : objectives)
        if (objective) text += objective->TitleText() + ", ";
    if (!m_Modifiers.empty()) {
        text += m_Modifiers.size() == 1 ? "Modifier: " : "Modifiers: ";
        for (int id : m_Modifiers) text += MissionModifierName(id) + ", ";
    }
    // Without a substitute there is no name to say: the phrase is left out.
    if (m_RandomTrack && m_SubstituteSong) text += "on track " + m_SubstituteSong->m_Name + ". ";
    if (m_RankedRivals) text += "press [helpbutton] for more info. ";
    // The open objectives are gathered before the heading is written, because their number picks
    // singular or plural: of two bonus objectives with one completed, the text says "BONUS
    // OBJECTIVE, " and names the other.
    std::vector<const MissionRequirement*> open;
    for (const MissionRequirement* objective : BonusOfTier(m_OptionalRequirements, tier))
        if (!objective->m_Completed) open.push_back(objective);
    if (!open.empty()) {
        text += open.size() == 1 ? "BONUS OBJECTIVE, " : "BONUS OBJECTIVES, ";
        for (const MissionRequirement* objective : open)
            text += objective->TitleText() + " - worth " + std::to_string(objective->m_Bounty) + " credits, ";
    }
    return text;
}

std::string MissionNode::NarratePreRace() const {
    if (!m_RankedRivals) return NarrateObjectives();
    const int tier = CurrentMissionTier();
    std::ostringstream text;
    // A random-track mission without a substitute yields null here and does not fall back to
    // m_Song, so the track phrase is dropped.
    const SongData* song = m_RandomTrack ? m_SubstituteSong : m_Song;
    if (song) text << "next track is " << song->m_Name << ". ";
    // The clamp keeps the index inside the four ranks: a tier of 5 would read m_Ranks[3].
    text << "your rating is " << m_Ranks[std::clamp(tier, 0, 3)] << ". ";
    text << "rivals: ";
    std::vector<const RankedEntry*> rivals;
    // Indices that are negative or past the end of the ladder are dropped. The pointers reach into
    // m_RankedEntries, which this const method leaves unchanged while they are in use.
    for (int32_t index : m_RankedIndices)
        if (index >= 0 && static_cast<size_t>(index) < m_RankedEntries.size())
            rivals.push_back(&m_RankedEntries[static_cast<size_t>(index)]);
    // Highest rating first. The stable sort keeps rivals of equal rating in the order of
    // m_RankedIndices: 300, 450, 300 is spoken as 450, then the two 300s as they stood.
    std::stable_sort(rivals.begin(), rivals.end(),
                     [](const RankedEntry* a, const RankedEntry* b) { return a->rating > b->rating; });
    for (const RankedEntry* rival : rivals) {
        text << rival->name << ". " << "rating " << rival->rating << ". " << "rig class " << rival->rigClass << ". "
             << "rig stats " << rival->stats[0] << " " << rival->stats[1] << " " << rival->stats[2] << " "
             << rival->stats[3] << ". ";
        if (rival->passiveItem)
            text << "equipped item " << rival->passiveItem->m_Title << " level " << rival->itemLevel << ". ";
    }
    return text.str();
}

// The two parts get their results differently: the tier's objectives are asked for a text about
// this rig, while the bonus ones report their stored m_Completed flag and ignore the rig.
std::string MissionNode::NarrateObjectiveResults(Car& rig, bool includeBonus) const {
    const int tier = CurrentMissionTier();
    const RequirementList& objectives = RequirementsFor(tier);
    std::string text = ObjectivesHeading(objectives);
    for (const auto& objective : objectives) {
        if (!objective) continue;
        text += objective->TitleText() + ", ";
        // An objective with an empty result is still named, with nothing after its title.
        const std::string result = objective->ResultText(rig);
        if (!result.empty()) text += result + ", ";
    }
    const std::vector<const MissionRequirement*> bonus = BonusOfTier(m_OptionalRequirements, tier);
    if (includeBonus && !bonus.empty()) {
        text += bonus.size() == 1 ? "BONUS OBJECTIVE, " : "BONUS OBJECTIVES, ";
        for (const MissionRequirement* objective : bonus)
            text += objective->TitleText() + ", " + (objective->m_Completed ? "complete. " : "not complete. ");
    }
    return text;
}
