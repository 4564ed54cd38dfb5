/*
 * Records what a game asks for by reading the places the requests pass through. RaceRecorder
 * registers its own announcer in g_Announcers and names it in the Game, then reads the effect
 * player's queue and the particle list on request. The Take methods empty what they read.
 * TakePlays, TakePlayNames and TakeCommands drain one shared queue, so a command taken by one is
 * gone for the others.
 */
#include "support/RaceRecorder.h"

#include <mutex>

#include "audio/SoundEffect.h"
#include "audio/SoundEffectPlayer.h"
#include "core/Game.h"
#include "render/NewParticle.h"
#include "render/Particle.h"

void RecordingAnnouncer::Play(const std::string& eventName, float minimumIntervalSeconds, bool forced) {
    (void)minimumIntervalSeconds;
    m_Played.push_back(eventName + (forced ? "!" : ""));
}

RaceRecorder::RaceRecorder(Game& game) {
    auto pack = std::make_unique<RecordingAnnouncer>("RaceRecorder");
    // g_Announcers owns the pack; this borrowed pointer holds until the destructor erases the
    // entry.
    m_Announcer = pack.get();
    g_Announcers["RaceRecorder"] = std::move(pack);
    game.m_GameAnnouncer = "RaceRecorder";
    game.m_GameAnnouncerSet = true;
    ClearParticles();
    TakePlays();
    // Has to follow TakePlays, which has just moved the stops left in the queue into m_Stopped.
    m_Stopped.clear();
}

RaceRecorder::~RaceRecorder() {
    ClearParticles();
    TakePlays();
    g_Announcers.erase("RaceRecorder");
}

std::vector<RecordedPlay> RaceRecorder::TakePlays() {
    std::vector<RecordedPlay> plays;
    SoundEffectPlayer& player = SoundEffectPlayer::Get();
    std::lock_guard<std::mutex> lock(player.m_CommandMutex);
    int32_t lastId = -1;
    for (SoundEffectPlayer::SfxCommand c; player.m_Commands.try_dequeue(c);) {
        // Stops are appended and not cleared here, so the ids pile up over several calls until the
        // test empties m_Stopped.
        if (c.m_Kind == SoundEffectPlayer::Command_Stop) m_Stopped.push_back(c.m_PlayId);
        if (c.m_Kind != SoundEffectPlayer::Command_Play || !c.m_Effect) continue;
        // Compares with the last play kept: ids 5, 5, 6 give two entries, the first with the
        // volume and pan of the first copy.
        if (c.m_PlayId == lastId) continue;
        lastId = c.m_PlayId;
        plays.push_back({c.m_Effect->m_Name, c.m_Source, c.m_Volume, c.m_Pan});
    }
    return plays;
}

std::vector<RecordedCommand> RaceRecorder::TakeCommands() {
    std::vector<RecordedCommand> commands;
    SoundEffectPlayer& player = SoundEffectPlayer::Get();
    std::lock_guard<std::mutex> lock(player.m_CommandMutex);
    for (SoundEffectPlayer::SfxCommand c; player.m_Commands.try_dequeue(c);)
        commands.push_back({c.m_Kind, c.m_PlayId, c.m_Volume, c.m_Pan, c.m_NewRate,
                            c.m_Kind == SoundEffectPlayer::Command_Play && c.m_Effect ? c.m_Effect->m_Name : ""});
    return commands;
}

std::vector<std::string> RaceRecorder::TakePlayNames() {
    std::vector<std::string> names;
    for (const RecordedPlay& play : TakePlays()) names.push_back(play.name);
    return names;
}

std::vector<std::string> RaceRecorder::TakeAnnouncements() {
    std::vector<std::string> out;
    out.swap(m_Announcer->m_Played);
    return out;
}

std::vector<const NewParticle*> RaceRecorder::Particles() const {
    std::vector<const NewParticle*> out;
    std::lock_guard<std::recursive_mutex> lock(g_ParticleMutex);
    // Particles of other types fail the cast and are left out, so the result can be shorter than
    // the list.
    for (const Particle* p : g_Particles)
        if (auto* n = dynamic_cast<const NewParticle*>(p)) out.push_back(n);
    return out;
}

std::vector<std::string> RaceRecorder::ParticleKinds() const {
    std::vector<std::string> out;
    for (const NewParticle* p : Particles()) out.push_back(p->m_Kind);
    return out;
}
