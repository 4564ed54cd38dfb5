#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The story's speakers by key (compared exactly). An unknown key has an empty
// name, no portrait, bus 0, white text in the default font.
struct StorySpeaker {
    const char* key;
    const char* displayName;
    // Null: the display name.
    const char* spokenName;
    // Null: no portrait.
    const char* portraitFile;
    int bus;
    // 0xAABBGGRR, as the teletype text takes it.
    uint32_t textColor;
    // The pixel font ("Fonts/PressStart2P-Regular.ttf") instead of the default.
    bool pixelFont;
};

// The row of a key, or null.
const StorySpeaker* FindStorySpeaker(const std::string& key);
// Every row, in table order.
const std::vector<StorySpeaker>& StorySpeakers();

std::string SpeakerDisplayName(const std::string& key);
std::string SpeakerNarrationName(const std::string& key);
int SpeakerSoundBus(const std::string& key);
// The player character: no talk sounds, no change of the video-chat picture.
bool IsPlayerSpeaker(const std::string& key);

class Game;
class Model;

// The item models a story line's "model" key shows on the info screen, and the
// camera distance; false for a key not in the table (nothing changes then).
bool StoryItemModels(Game& game, const std::string& key, std::vector<Model*>& models, float& distance);
