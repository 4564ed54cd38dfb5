#pragma once
// What the rig code asked for while a test ran: the sound-effect plays (read
// from the effect player's command queue), the announcer events (through a
// recording pack selected as the game announcer), the narration and the
// particles added.
#include <cstdint>
#include <string>
#include <vector>

#include "audio/Announcer.h"

class Game;
class NewParticle;
class RecordingNarrator;

struct RecordedPlay {
    std::string name;
    int32_t source = -1;
    float volume = 0.0f;
    float pan = 0.0f;
};

// One command of the effect player's queue: a play, a stop or a change of
// volume, pan or rate of a play id.
struct RecordedCommand {
    int32_t kind = 0;  // SoundEffectPlayer::CommandKind
    int32_t id = -1;
    float volume = 0.0f;
    float pan = 0.0f;
    float rate = 0.0f;
    std::string name;  // a play's effect
};

class RecordingAnnouncer : public Announcer {
public:
    using Announcer::Announcer;
    void Play(const std::string& eventName, float minimumIntervalSeconds, bool forced) override;
    std::vector<std::string> m_Played;  // "event" or "event!" when forced
};

class RaceRecorder {
public:
    // Selects a recording announcer as the game's and forgets earlier plays and particles.
    explicit RaceRecorder(Game& game);
    ~RaceRecorder();
    RaceRecorder(const RaceRecorder&) = delete;
    RaceRecorder& operator=(const RaceRecorder&) = delete;

    // Plays since the last call, one per play id (copies folded), in order.
    std::vector<RecordedPlay> TakePlays();
    std::vector<std::string> TakePlayNames();
    // Every command since the last take, copies of a play included.
    std::vector<RecordedCommand> TakeCommands();
    // Play ids stopped since the last TakePlays are collected here by TakePlays.
    std::vector<int32_t> m_Stopped;
    std::vector<std::string> TakeAnnouncements();
    // Kind names of the particles in the list, in order of adding.
    std::vector<std::string> ParticleKinds() const;
    std::vector<const NewParticle*> Particles() const;

private:
    RecordingAnnouncer* m_Announcer = nullptr;
};
