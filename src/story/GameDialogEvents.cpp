// The race's dialog events: each fires the race dialog list's entries that wait
// for it as dialog boxes, which may hold the player's notes, steer a stay-ahead
// rival and chain to the next event.
#include <nlohmann/json.hpp>

#include <cmath>

#include "core/Game.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"
#include "race/rivals/StayAheadType.h"
#include "render/DialogParticle.h"
#include "render/Particle.h"

namespace {

bool EntryBool(const nlohmann::json& entry, const char* key) {
    auto it = entry.find(key);
    return it != entry.end() && it->is_boolean() && it->get<bool>();
}

std::string EntryString(const nlohmann::json& entry, const char* key, const std::string& fallback = "") {
    auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : fallback;
}

int EntryInt(const nlohmann::json& entry, const char* key, int fallback) {
    auto it = entry.find(key);
    if (it == entry.end() || !it->is_number()) return fallback;
    const double value = it->get<double>();
    return value >= -2147483648.0 && value <= 2147483647.0 ? static_cast<int>(value) : fallback;
}

// Seconds to samples, held to a million seconds so nothing overflows.
int64_t EventSeconds(double seconds) { return static_cast<int64_t>(std::clamp(seconds, -1.0e6, 1.0e6) * 44100.0); }

}  // namespace

void Game::TriggerDialogEvent(const std::string& name, bool force) {
    (void)force;
    if (t_ThreadRole != 1) {
        m_QueuedDialogEvents.Push(name);
        return;
    }
    Logger::Get() << "dialog event " << name << "\n";
    // Only this thread replaces the list, so it reads it without the lock.
    if (!m_DialogLines || !m_DialogLines->is_array()) return;
    // A box may end (and raise its next event) while this one is added: fire
    // from a copy of the entries that match.
    std::vector<nlohmann::json> matches;
    for (const nlohmann::json& entry : *m_DialogLines)
        if (auto it = entry.is_object() ? entry.find("onEvent") : entry.end();
            entry.is_object() && it != entry.end() && it->is_string() && it->get_ref<const std::string&>() == name)
            matches.push_back(entry);
    for (const nlohmann::json& entry : matches) {
        double duration = 8.0;
        if (auto it = entry.find("duration"); it != entry.end() && it->is_number()) {
            duration = it->get<double>();
            if (!std::isfinite(duration) || duration < 0.0) {
                Logger::Get() << "dialog event " << name << ": a duration that is not finite or is negative; 8 s\n";
                duration = 8.0;
            }
        }
        if (EntryBool(entry, "excludeWhenTapToBoostEnabled") && m_TapToBoostEnabled) continue;
        if (EntryBool(entry, "narrationOnly") && m_Narration != 1) continue;
        std::string text = EntryString(entry, "text");
        if (m_GameMode != 0) text = EntryString(entry, "audioModeText", text);
        const std::string speaker = EntryString(entry, "speaker");

        auto* box = new DialogParticle(text, speaker, static_cast<float>(duration));
        box->m_ButtonsTutorialKind = EntryInt(entry, "buttonstutorial", 0);
        m_ButtonsTutorialStep.store(box->m_ButtonsTutorialKind, std::memory_order_relaxed);
        box->m_DialogType = EntryString(entry, "dialogtype");
        const int32_t* tier = CurrentMissionDifficulty();
        m_BoostDisabledForTutorial.store(EntryBool(entry, "BoostDisabledForTutorial") && tier && *tier == 1,
                                         std::memory_order_relaxed);
        box->m_HighlightHealth = EntryBool(entry, "hilighthealth");
        m_HighlightHealth.store(box->m_HighlightHealth, std::memory_order_relaxed);
        box->m_HighlightBoostCharges = EntryBool(entry, "hilightboostcharges");
        m_HighlightBoostCharges.store(box->m_HighlightBoostCharges, std::memory_order_relaxed);
        box->m_NextDialogEvent = EntryString(entry, "nextDialogEvent");
        const bool chains = !box->m_NextDialogEvent.empty();
        AddParticle(box);
        box->Narrate();

        // The player's notes wait while the line is read (and the next one's too).
        const int64_t now = GetSongTimeSamples();
        const int64_t hold = EventSeconds(duration + 1.0) + (chains ? 176400 : 0);
        for (Car& rig : m_PlayerCars) {
            RelaxedStore(rig.m_NoteLockStart, now);
            RelaxedStore(rig.m_NoteLockLength, hold);
        }
        if (auto it = entry.find("stayAheadDistanceSeconds");
            it != entry.end() && it->is_number() && it->get<double>() != -1.0 && t_CurrentMission &&
            m_ComputerCars.size() == 1 && m_ComputerCars[0]) {
            if (auto* stayAhead = dynamic_cast<StayAheadType*>(m_ComputerCars[0]->m_Type.get())) {
                stayAhead->m_OverrideLead = EventSeconds(it->get<double>());
                stayAhead->m_OverrideStart = now;
                stayAhead->m_OverrideDuration = EventSeconds(duration);
            }
        }
        m_PlayerCars[0].FindNextLineNotes(now + EventSeconds(duration + 1.0), -1);
    }
}

void Game::FireQueuedDialogEvents() {
    for (const std::string& name : m_QueuedDialogEvents.TakeAll()) TriggerDialogEvent(name, true);
}

void Game::OnBoostChargedUp() { TriggerDialogEvent("boostChargedUp", false); }

void Game::OnFirstBoost() { TriggerDialogEvent("firstboost", false); }
