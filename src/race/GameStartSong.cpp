// The least of the song switch and the race start that the race renderer
// needs: the song made current on every thread, the player rigs made ready,
// and the note models built before drawing resumes. The race-start work (rivals,
// limiter, mission set-up, intro) comes with the race start itself.
#include "audio/AudioThreadEvent.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "library/SongData.h"
#include "render/RenderEvent.h"
#include "song/Song.h"
#include "song/Track.h"

void Game::SetCurrentSong(Song* song) {
    Logger& log = Logger::Get();
    log << "SETTING CURRENT SONG TO " << (song ? song->GetName() : std::string("null")) << "\n";
    DoRendererEvent(RenderEvent_SetSong, song, true);
    log << " SUCCESS\n";
    MainToAudioEvent(AudioThreadEvent(Event_SetCurrentSong, song));
    t_CurrentSong = song;
}

void Game::ResetPlayerCars() {
    for (int i = 0; i < 2; ++i) {
        Car& car = m_PlayerCars[i];
        car.m_PlayerIndex = i;
        RelaxedStore(car.m_Active, i < m_NumPlayers);
        car.SetUpStats();
        car.m_Health = car.GetMaxHealth();
        car.ResetRace();
        car.ResetJudgement();
    }
}

void Game::StartSong() {
    Logger& log = Logger::Get();
    log << "StartSong()\n";
    Song* song = t_CurrentSong;
    if (!song) return;
    DoRendererEvent(RenderEvent_SetDrawGame, nullptr, true);
    m_SongFinished.store(false);
    // No keysound of the last race replays in this one.
    for (SongNote& memory : m_HitSoundTable) {
        memory = SongNote{};
        memory.m_LoopsLeft = -1;
    }
    m_TickSample = 0;
    m_SimulatedSample = 0;
    m_StoredSongPosition.store(0);
    for (int i = 0; i < m_NumPlayers && i < 2; ++i) m_PlayerCars[i].SyncClock(0, 0, 44100);
    const int players = m_NumPlayers < 0 ? 0 : (m_NumPlayers > 2 ? 2 : m_NumPlayers);
    log << "\tcreate zig zag models\n";
    for (int p = 0; p < players; ++p) BuildZigZagModels(p);
    log << "\tcreate hold models\n";
    for (int p = 0; p < players; ++p) BuildHoldRibbons(p);
    log << "\tcreate magic line models\n";
    for (int p = 0; p < players; ++p) BuildMagicLineModels(p);
    for (int p = 0; p < players; ++p) {
        CreateButton4Models(p);
        m_Track->PlaceNoteTransforms(p, *song);
    }
    DoRendererEvent(RenderEvent_SetDrawGame, reinterpret_cast<void*>(1), true);
    log << "\tresume drawing the game\n";
}
