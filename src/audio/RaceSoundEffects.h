#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>

class SoundEffect;

// The race's sound effects, each made with its volume, rate variation, copies,
// loop and kept flags and named after its file ("hyperend" for
// "Sounds\\hyperend.wav"). They have no frames until the start-up sounds load
// them; until then a play of one ends in its first frame.
class RaceSoundEffects {
public:
    RaceSoundEffects();
    ~RaceSoundEffects();
    RaceSoundEffects(const RaceSoundEffects&) = delete;
    RaceSoundEffects& operator=(const RaceSoundEffects&) = delete;

    // The effect of that name, or null for a name the table does not have.
    SoundEffect* Find(std::string_view name) const;
    // Each effect's file path, "Sounds\\" + name + ".wav".
    static std::string FilePath(const SoundEffect& effect);

    std::map<std::string, std::unique_ptr<SoundEffect>, std::less<>> m_Effects;
};
