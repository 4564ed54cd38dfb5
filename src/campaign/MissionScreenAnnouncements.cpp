// The mission grid's unlock announcements and their spoken texts, the preview
// music, the search by name, the selected mission's info texts and the counts
// of completed objectives.
#include <SFML/Window/Event.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>

#include "audio/PlayInstrument.h"
#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "core/RelaxedAccess.h"
#include "campaign/MissionScreen.h"
#include "campaign/MissionScreenTexts.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "library/SongData.h"
#include "library/SongSelectionAssets.h"
#include "library/TrackInfoTexts.h"
#include "story/DialogBase.h"
#include "story/LoadoutItem.h"
#include "story/RigNames.h"
#include "ui/Narrator.h"

namespace {

// Both numbers are player slots that UpdatePreview passes to SetPlayerValue, so the preview and
// the title music can be faded against each other.
constexpr int kMissionPreviewSlot = 1;
constexpr int kMissionTitleMusicSlot = 2;

// Title and body per announced key, in the order of the screen's texts:
// "boost", "steering", "hyper", "freeplay", "challenge", "casual", "boostcharge",
// "shop", "passiveItems", "activeItems", then the prefixes "track:", "item:", "rigskin:".
struct AnnouncementText {
    const char* title;
    const char* body;
};

// The position in this table is also the index into m_AnnouncementTitles and m_AnnouncementBodies,
// and entry 0 is laid out differently from the rest, so a new or moved entry must change all of
// these together. Double-bracketed names such as [[BOOST]] are placeholders, replaced when the
// texts are set up.
constexpr AnnouncementText kAnnouncementTexts[13] = {
    {"SPEED BOOST UNLOCKED",
     "The SPEED BOOST ability allows you to accelerate and skip over notes,\nat the cost of boost power.  Hold "
     "[[BOOST]] to boost.\nSPEED BOOST works well on straight sections of track."},
    {"STEERING UNLOCKED",
     "You can now move freely on the track while boosting.\nSteer into rival rig's slipstreams for more speed."},
    {"HYPER DRIFT UNLOCKED",
     "HYPER DRIFT increases the speed and health that you get from notes.\nIt also allows you to go around sharp "
     "turns without losing speed.\nIt works well on turns, and areas with many notes.\nGain boost power, then tap "
     "[[BOOST]] to enter HYPER DRIFT."},
    {"FREE PLAY UNLOCKED", "FREE PLAY is now available on the title screen."},
    {"CHALLENGE MODE UNLOCKED", ""},
    {"EASIER MODE UNLOCKED", "An easier mission difficulty has been unlocked."},
    {"BOOST CHARGE UNLOCKED", "Stay in sync to charge up a more powerful SPEED BOOST."},
    {"UPGRADES UNLOCKED", "Spend your credits on rig upgrades."},
    {"ITEM SLOT UNLOCKED", "Equip items in the upgrades screen."},
    {"ACTIVE ITEM SLOT UNLOCKED", "Equip items in the upgrades screen."},
    {"NEW TRACK UNLOCKED", ""},
    {"NEW ITEM UNLOCKED", "PURCHASE IT IN RIG UPGRADES"},
    {"NEW RIG SKIN UNLOCKED", "PURCHASE IT IN RIG UPGRADES"},
};

// Searching backwards from position 0 can match only at the very start, so the rest of the key is
// never scanned: "item:x" matches "item:", while "myitem:x" does not.
bool KeyStartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The cast to unsigned char is required because toupper is undefined for negative values, which a
// plain char can hold for bytes outside ASCII. The text is taken by value, so the caller's string
// stays as it was.
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Falls back to tier 1 when there is no game or no difficulty to read. The clamp keeps the result
// within 0 to 3, so callers can index per-tier arrays with it directly.
int MissionTier() {
    Game* game = Game::Get();
    const int32_t* tier = game ? game->CurrentMissionDifficulty() : nullptr;
    return tier ? std::clamp(RelaxedLoad(*tier), 0, 3) : 1;
}

}  // namespace

// Placeholders are expanded once, at set-up, so the stored text is already final when it is drawn.
// An empty body skips the expansion and stays empty.
void MissionScreen::SetUpAnnouncementBody(int index, const std::string& text) {
    m_AnnouncementBodies[index].SetString(text.empty() ? text : ExpandControlPlaceholders(text));
}

void MissionScreen::SetUpAnnouncementTexts() {
    Game& game = *Game::Get();
    for (int i = 0; i < 13; ++i) {
        m_AnnouncementTitles[i].SetFont(&game.m_FontRajdhaniBold, 0.05f, 1);
        m_AnnouncementTitles[i].SetString(kAnnouncementTexts[i].title);
        m_AnnouncementBodies[i].SetFont(&game.m_FontRajdhaniRegular, 0.025f, 1);
        SetUpAnnouncementBody(i, kAnnouncementTexts[i].body);
    }
    m_EquipItemBody.SetFont(&game.m_FontRajdhaniRegular, 0.025f, 1);
    m_EquipItemBody.SetString(ExpandControlPlaceholders("EQUIP IT IN RIG UPGRADES"));
    m_ContinueText.SetFont(&game.m_FontRobotoMonoLight, 0.02f, 1);
    m_ContinueText.SetString("PRESS ANY BUTTON TO CONTINUE");
    m_ShopContinueText.SetFont(&game.m_FontRobotoMonoLight, 0.02f, 1);
    m_ShopContinueText.SetString(ExpandControlPlaceholders("PRESS [[SHOP]] NOW TO OPEN UPGRADES"));
    // The class and completion texts get only their fonts here; their strings are not set in this
    // method.
    m_ClassTitle.SetFont(&game.m_FontRajdhaniBold, 0.05f, 1);
    m_ClassBody.SetFont(&game.m_FontRajdhaniRegular, 0.025f, 1);
    m_CompletionText.SetFont(&game.m_FontRobotoMonoLight, 0.015f, 1);
    // x 0 centres them on the window; the boost body alone is left-aligned.
    for (RenderText* text : {&m_EquipItemBody, &m_ContinueText, &m_ShopContinueText, &m_ClassTitle, &m_ClassBody})
        text->m_Centered = true;
    for (int i = 0; i < 13; ++i) {
        m_AnnouncementTitles[i].m_Centered = true;
        m_AnnouncementBodies[i].m_Centered = i != 0;
    }
}

// Handles at most one announcement per frame. The result tells whether the queue was empty on
// entry, so the frame that dismisses the last announcement still returns false and reports the
// press through dismissed. The shop mutex is held to the end, which is why the helpers called
// below must be those that expect it held: std::mutex cannot be locked twice by one thread.
bool MissionScreen::UpdateAnnouncements(bool& dismissed) {
    Game& game = *Game::Get();
    dismissed = false;
    std::lock_guard<std::mutex> lock(game.m_ShopMutex);
    const bool empty = game.m_PendingUnlocks.empty();
    const int32_t now = game.GetClockMilliseconds();
    if (empty) return empty;
    // The limit itself still counts as too early: with the time stored at 10000, a press at 12500
    // is only logged and one at 12501 is accepted. An early press is not remembered, so the player
    // has to press again.
    if (now - m_AnnouncementTime.load() <= kAnnouncementMinimumMs) {
        bool pressed = false;
        for (const sf::Event& event : game.m_FrameEvents)
            pressed = pressed || event.type == sf::Event::KeyPressed || event.type == sf::Event::MouseButtonPressed;
        for (const ControllerEvent& event : game.m_FrameControllerEvents) pressed = pressed || !event.released;
        if (pressed) Logger::Get() << "MissionScreen: too early to dismiss " << game.m_PendingUnlocks.front() << "\n";
        return empty;
    }
    if (!m_DismissableLogged) {
        m_DismissableLogged = true;
        Logger::Get() << "MissionScreen: " << game.m_PendingUnlocks.front() << " can be dismissed\n";
    }
    // The shop announcement ignores ordinary presses. Only Space or pad button 5 closes it, and
    // both also request the upgrades screen, whereas other announcements close on any key, mouse
    // button or pad press.
    const bool shopKey = game.m_PendingUnlocks.front() == "shop";
    // The loops set a flag instead of removing entries, so several presses in one frame still
    // dismiss a single announcement.
    for (const sf::Event& event : game.m_FrameEvents) {
        if (shopKey) {
            if (event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::Space) {
                dismissed = true;
                m_OpenUpgradesRequested = true;
            }
        } else if (event.type == sf::Event::KeyPressed || event.type == sf::Event::MouseButtonPressed) {
            dismissed = true;
        }
    }
    for (const ControllerEvent& event : game.m_FrameControllerEvents) {
        // Pad events also report releases; without this skip, letting go of a button held from
        // before would dismiss the announcement.
        if (event.released) continue;
        if (!shopKey) {
            dismissed = true;
        } else if (event.button == 5) {
            dismissed = true;
            m_OpenUpgradesRequested = true;
        }
    }
    if (!dismissed) return empty;
    PlayInstrument(&game.m_MenuSelectionInstrument, 0, 1.0f, 0, false);
    // Restarting the time here gives the next queued announcement its own full minimum display
    // time.
    m_AnnouncementTime.store(now);
    m_DismissableLogged = false;
    Logger::Get() << "MissionScreen: dismissed " << game.m_PendingUnlocks.front() << "\n";
    // The front key is erased only after it has been logged, and everything below sees the next
    // key as the front.
    game.m_PendingUnlocks.erase(game.m_PendingUnlocks.begin());
    // With the queue drained, the reveal of the grid starts now and the screen announces itself.
    // The narration below then finds no key and stays silent; otherwise it speaks the announcement
    // that has moved to the front.
    if (game.m_PendingUnlocks.empty()) {
        m_RevealStart.store(now);
        AnnounceHeld();
    }
    if (const std::optional<std::string> text = UnlockNarration())
        Narrator::Get().Narrate(*text, false, true, false);
    return empty;
}

// Whole keys are compared first, then the prefixes that carry a name after the colon. Keys such as
// "freeplay" or "boostcharge" have an on-screen text but no entry here, so they give nothing to
// speak. The texts are returned with their single-bracketed names, such as [BOOST], still in
// place.
std::optional<std::string> UnlockNarrationFor(const std::string& key) {
    static const std::pair<const char*, const char*> kFixed[] = {
        {"boost",
         "SPEED BOOST unlocked. The SPEED BOOST ability allows you to accelerate and skip over notes, at the cost of "
         "boost power.  Hold [BOOST] to boost. SPEED BOOST works well on straight sections of track.  press any button "
         "to continue."},
        {"steering",
         "STEERING unlocked. You can now move freely on the track while holding boost, using [STEERING]. Steer into "
         "rival rig's slipstreams for more speed. press any button to continue."},
        {"passiveItems", "Item slot unlocked.  Equip items in the upgrades screen. press any button to continue."},
        {"activeItems", "Active item slot unlocked.  Equip items in the upgrades screen. press any button to continue."},
        {"shop", "Rig upgrades unlocked.  PRESS [SHOP] NOW TO OPEN UPGRADES."},
        {"hyper",
         "hyper drift unlocked. HYPER DRIFT increases the speed and health that you get from notes. It also allows you "
         "to go around turns without losing speed. It works well on turns, and areas with many notes. Gain boost "
         "power, then tap [BOOST] to enter HYPER DRIFT. press any button to continue."},
        {"class2",
         "Ruzezi's rig has been upgraded to class 2. Hard difficulty is available in arcade mode. press any button to "
         "continue."},
        {"class3",
         "Ruzezi's rig has been upgraded to class 3. Extreme difficulty is available in arcade mode. press any button "
         "to continue."},
        {"class4", "Ruzezi's rig has been upgraded to class 4. press any button to continue."},
    };
    for (const auto& [name, text] : kFixed)
        if (key == name) return std::string(text);
    if (KeyStartsWith(key, "track:"))
        return std::string("new track unlocked. It is available in arcade mode. press any button to continue.");
    // The item's name starts after the five characters of the prefix. When there is no campaign or
    // the item is not found, the sentence is still spoken, just without a title.
    if (KeyStartsWith(key, "item:")) {
        std::string text = "new item unlocked. ";
        Game* game = Game::Get();
        if (Campaign* campaign = game ? game->m_CurrentCampaign : nullptr)
            if (const LoadoutItem* item = campaign->FindItemByName(key.substr(5))) text += item->m_Title;
        return text + " It is available in rig upgrades. press any button to continue.";
    }
    if (KeyStartsWith(key, "rigskin:")) {
        // Eight is the length of "rigskin:", so the rest is the rig's name. Unlike an item, a name
        // that gives no index or has no display name yields no text at all.
        const std::string name = key.substr(8);
        const int index = GetRigIndexByName(name.data(), name.size());
        const auto display = g_RigDisplayNames.find(index);
        if (index == -1 || display == g_RigDisplayNames.end()) return std::nullopt;
        return "new rig skin unlocked. " + display->second + ". " +
               " Select it in rig upgrades. press any button to continue.";
    }
    return std::nullopt;
}

// Reads the queue without locking, relying on the caller's lock. An empty queue and an empty text
// both come back as nothing, so callers need only one check.
std::optional<std::string> MissionScreen::UnlockNarration() const {
    const Game* game = Game::Get();
    if (!game || game->m_PendingUnlocks.empty()) return std::nullopt;
    std::optional<std::string> text = UnlockNarrationFor(game->m_PendingUnlocks.front());
    if (text && text->empty()) return std::nullopt;
    return text;
}

// Runs the preview and its cross-fade with the title music. Both volumes are recomputed from the
// time since the preview started, so no fade state is kept between calls.
void MissionScreen::UpdatePreview(MissionNode& mission) {
    Game& game = *Game::Get();
    SongData* song = mission.m_Song;
    const int32_t now = game.GetClockMilliseconds();
    // The selection must rest for more than 100 ms, so moving quickly across the grid does not
    // start a preview for each mission passed. Comparing songs rather than missions lets a preview
    // carry on when the next mission uses the same song.
    if (now - m_SelectionChangeTime > 100 && song != g_LastPreviewedSong.load()) {
        // A null song is remembered too, so moving to a mission without one stops the player once
        // instead of on each call.
        g_LastPreviewedSong.store(song);
        m_PreviewStartTime.store(now);
        if (song) {
            // The pack's folder or archive, so an expansion song's preview is found where its other files are.
            bool userTrack = false;
            const std::string path = song->GetFolderPath(&userTrack, false) + "\\preview.wav";
            m_PreviewPlayer.Play(path, kMissionPreviewSlot, song->m_PreviewVolume + 0.05f, -1, userTrack);
        } else {
            m_PreviewPlayer.Stop();
        }
    }
    const float t = static_cast<float>(now - m_PreviewStartTime.load()) / 1000.0f;
    // With no preview playing, the title music fades in over the first second after the start
    // time.
    float u = t;
    if (m_PreviewPlayer.IsPlaying() && song) {
        const float pv = song->m_PreviewVolume + 0.05f;
        // The preview holds its volume for 25 seconds, then falls linearly to silence at 30: at
        // 27.5 seconds it is at half.
        game.SetPlayerValue(kMissionPreviewSlot, pv + std::clamp((t - 25.0f) / 5.0f, 0.0f, 1.0f) * (0.0f - pv));
        // Before 28 seconds this is negative and clamps to zero, keeping the title music silent
        // under the preview. It then rises until 38 seconds, overlapping the preview's last two:
        // at 33 seconds it is 0.5, giving a volume of 0.2975.
        u = (t - 28.0f) / 10.0f;
    }
    game.SetPlayerValue(kMissionTitleMusicSlot, std::clamp(u, 0.0f, 1.0f) * 0.595f);
}

// Looks for the first match at or after the search's start index, among missions available at the
// current tier. The start index is left alone, so each change of the text searches again from the
// same place. Empty text counts as success; no match plays a sound and returns false.
bool MissionScreen::SearchFromStart() {
    const std::string text = m_SearchBox.GetText();
    if (text.empty()) return true;
    const int n = static_cast<int>(g_MissionGrid.size());
    const int tier = MissionTier();
    for (int i = 0; i < n; ++i) {
        // Wraps round the grid once: with 8 entries and a start of 6 the order is 6, 7, 0 and so
        // on to 5. Adding n before the second modulo keeps a negative start in range, so -1
        // becomes 7. An empty grid never reaches the division.
        const int k = ((m_SearchStartIndex + i) % n + n) % n;
        const MissionNode* m = g_MissionGrid[static_cast<size_t>(k)];
        if (!m || !m->IsAvailable(tier) || !m->MatchesSearch(text)) continue;
        // A match on the mission already selected is a success but raises no selection change.
        if (k != SelectedIndex()) {
            RelaxedStore(SelectedIndex(), static_cast<int32_t>(k));
            OnSelectionChanged();
        }
        return true;
    }
    Game::Get()->PlayHyperEndSound();
    return false;
}

// Steps to the next match after the selected mission. The selected mission is itself tested last,
// so when it is the only match the search succeeds without moving.
bool MissionScreen::SearchNext() {
    const std::string text = m_SearchBox.GetText();
    if (text.empty()) return true;
    const int n = static_cast<int>(g_MissionGrid.size());
    for (int i = 0; i < n; ++i) {
        const int k = ((SelectedIndex() + 1 + i) % n + n) % n;
        const MissionNode* m = g_MissionGrid[static_cast<size_t>(k)];
        if (!m || !m->MatchesSearch(text)) continue;
        if (k != SelectedIndex()) {
            RelaxedStore(SelectedIndex(), static_cast<int32_t>(k));
            // The start index follows the selection here, so text typed afterwards is searched
            // from this mission onwards.
            m_SearchStartIndex = k;
            OnSelectionChanged();
        }
        return true;
    }
    Game::Get()->PlayHyperEndSound();
    return false;
}

// Copies the selected mission into the shared texts. With no mission at the selected index it
// returns early and the previous texts stay.
void MissionScreen::RefreshSelectedMissionInfo() {
    const MissionNode* m = SelectedMission();
    if (!m) return;
    Game& game = *Game::Get();
    MessageChannel& debug = GetDebugChannel();
    debug << "mission: " << m->m_Name << " objectives: " << m->m_ObjectiveCount
          << " completed: " << m->m_CompletedObjectiveCount << "\n";
    if (m->m_ObjectiveCount < m->m_CompletedObjectiveCount) debug << "\tThis mission is broken!\n";
    MissionScreenTexts& texts = g_MissionScreenTexts;
    const int tier = MissionTier();
    // Clamped because it indexes the difficulty colours further down; the shared m_SongDifficulty
    // below receives the unclamped value.
    const int difficulty = std::clamp(m->m_SongDifficulty[tier], 0, 4);
    texts.m_RandomTrack.store(m->m_RandomTrack);
    texts.m_MissionTitle.SetString(Upper(m->m_Title));
    texts.m_SongDifficulty.store(m->m_SongDifficulty[tier]);
    const float highest = game.m_HighestSongRating.load(std::memory_order_relaxed);
    if (const SongData* song = m->m_Song) {
        texts.m_TrackName.SetString(Upper(song->m_Name));
        texts.m_Artist.SetString(song->m_Artist);
        std::string address = GetArtistWebsite(song);
        // Commas separate several addresses, so each one gets its own line on the button. Without
        // an address the button is made inactive.
        std::replace(address.begin(), address.end(), ',', '\n');
        m_ArtistLinkButton.SetLabel(address);
        m_ArtistLinkButton.m_Active = !address.empty();
        const int rating = static_cast<int>(std::lround(song->GetRating(difficulty)));
        texts.m_RatingValue.store(rating);
        texts.m_Rating.SetString(std::to_string(rating));
    } else {
        texts.m_TrackName.SetString(m->m_RandomTrack ? "RANDOM" : "");
        texts.m_Artist.SetString("");
        texts.m_Rating.SetString("");
        m_ArtistLinkButton.SetLabel("");
        m_ArtistLinkButton.m_Active = false;
        // With no song there is no rating to show, so the text stays blank and the value is a
        // share of the highest song rating: at tier 2 a highest rating of 50 gives 25.
        const float share = tier <= 1 ? 0.2f : tier == 2 ? 0.5f : 0.8f;
        texts.m_RatingValue.store(static_cast<int>(highest * share));
    }
    texts.m_DifficultyName.SetString(Upper(DifficultyName(difficulty)));
    // Only the fill colour follows the difficulty; the current outline colour is passed back in to
    // keep it.
    texts.m_DifficultyName.SetColors(game.m_DifficultyColors[difficulty], texts.m_DifficultyName.m_OutlineColor);
    texts.m_RatingSuffix.SetString("  / " + std::to_string(static_cast<int>(std::floor(highest))));
    game.StartHighlightFade(game.m_DifficultyColors[difficulty], game.GetClockMilliseconds());
}

// Rebuilds the counts from the mission states instead of adding to them, so it can be called again
// at any time without counting twice. Does nothing without a current campaign.
void CountCompletedObjectives() {
    Game* game = Game::Get();
    Campaign* campaign = game ? game->m_CurrentCampaign : nullptr;
    if (!campaign) return;
    std::fill(std::begin(campaign->m_CompletedObjectiveCounts), std::end(campaign->m_CompletedObjectiveCounts), 0);
    for (const auto& m : GetCampaignMissions()) {
        // Random-track missions add nothing to the campaign's totals, and their own count is not
        // touched.
        if (!m || m->m_RandomTrack) continue;
        m->m_CompletedObjectiveCount = 0;
        for (int t = 1; t <= 3; ++t) {
            // A mission limited to the standard difficulty is counted at tier 1 only, whatever its
            // states hold for tiers 2 and 3.
            if (t > 1 && m->m_StandardDifficultyOnly) break;
            const int v = m->m_States[t];
            if (!IsMedalState(v)) continue;
            // With a bounty for each medal, a state also counts the ones below it: a state of 2
            // gives 3 steps. Otherwise any medal is worth one.
            const int32_t steps = m->m_BountyForEachMedal ? v + 1 : 1;
            campaign->m_CompletedObjectiveCounts[t] += steps;
            m->m_CompletedObjectiveCount += steps;
        }
        // Only tiers 1 to 3 count, as the totals do: an objective naming no tier keeps 4.
        for (const auto& objective : m->m_OptionalRequirements) {
            // Optional objectives count one each at their own tier, separately from the medals, so
            // they count even when the mission has none.
            if (!objective || !objective->m_Completed || objective->m_Tier < 1 || objective->m_Tier > 3) continue;
            campaign->m_CompletedObjectiveCounts[objective->m_Tier] += 1;
            m->m_CompletedObjectiveCount += 1;
        }
    }
}
