// Ending or abandoning a race, and putting the shared state back.
#include <nlohmann/json.hpp>

#include "campaign/Campaign.h"
#include "core/Game.h"
#include "core/MessageChannel.h"
#include "core/ProtectedObjectAccess.h"
#include "core/RelaxedAccess.h"
#include "graphics/GraphicsBase.h"
#include "render/RenderEvent.h"
#include "song/Track.h"

// Shuts a race down on either a finish or a quit: it sets the end flags, unloads bitmaps, silences
// lanes and rigs, restores the mixer state and logs the rivals' results. The campaign is told
// last, with player 1's rig, once all of that is done. m_Track must be set.
void Game::EndSong(bool quit) {
    RelaxedStore(m_PracticeMode, false);
    m_SongFinished.store(true);
    m_Underwater.store(false);

    // Every bitmap not marked permanent is unloaded.
    TagFilter bitmaps;
    bitmaps.include.insert("bitmap");
    bitmaps.exclude.insert("permanent");
    DoRendererEvent(RenderEvent_UnloadTagged, &bitmaps, true);

    {
        // The lane objects stay locked for the whole loop, so the list cannot change under it.
        ProtectedObjectAccess lanes(m_Track->m_LaneObjectMutex, m_Track->m_LaneObjects);
        for (auto& node : lanes->m_Nodes) node.m_Value.StopLoopSounds();
    }

    m_MusicBalance.store(0.0f);
    // The limiters return to the stored default loudness, band by band.
    m_LowLimiter.SetLoudness(m_DefaultLimiterSettings.m_Bands[LimiterSettings::kLow].limitLoudness);
    m_MidLimiter.SetLoudness(m_DefaultLimiterSettings.m_Bands[LimiterSettings::kMid].limitLoudness);
    m_HighLimiter.SetLoudness(m_DefaultLimiterSettings.m_Bands[LimiterSettings::kHigh].limitLoudness);
    m_CheckpointFadeInStart.store(-8820000);

    for (Car* car : m_ComputerCars)
        if (car) car->StopSounds();
    for (Car& car : m_PlayerRigs) car.StopSounds();

    {
        // The dialog lines are replaced in place, so the lock keeps other holders of the mutex
        // from seeing a partial change.
        std::lock_guard<std::mutex> lock(m_DialogMutex);
        *m_DialogLines = nullptr;
    }

    for (Car* car : m_ComputerCars) {
        if (!car) continue;
        const JudgementCounts& c = car->m_Judgements;
        GetDebugChannel() << "rival:\n" << "\tboosts: " << car->m_BoostCount << "\n"
                          << "\tsynchronized: " << c.m_Sync << "\n" << "\tperfect: "
                          << c.m_Great << "\n" << "\tgood: " << c.m_Good << "\n" << "\tbad: " << c.m_Bad << "\n";
    }

    // No voice stays muted by the song editor.
    for (MixerVoice& voice : m_Voices) voice.m_EditorMuted.store(false);
    m_BeatDucking.store(false);
    m_CallBeat = false;

    // Outside a campaign, quitting and finishing end the same way.
    if (m_CurrentCampaign) {
        if (quit)
            m_CurrentCampaign->OnSongAbandon(m_PlayerRigs[0]);
        else
            m_CurrentCampaign->OnSongEnd(m_PlayerRigs[0]);
    }
}
