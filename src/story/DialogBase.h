#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "graphics/RenderText.h"
#include "story/DialogLineFlags.h"
#include "story/TeletypeText.h"

class Bitmap;

// The speaker box's line: its flags, the typed text, the portrait and name
// plate, and the radio blip and static of a talking character. StartLine runs
// on the main thread (story screen, dialog particles); the box draws it on the
// render thread.
class DialogBase : public DialogLineFlags {
public:
    DialogBase();

    // A new line: font and colour by speaker, the portrait (when asked for) and
    // name, the text typed at 35 characters a second, and a blip and static for
    // any speaker but the player.
    void StartLine(const std::string& text, const std::string& speaker, bool withPortrait);

    TeletypeText m_Text;
    RenderText m_Name;

    // What StartLine sets and the draw reads, under m_LineMutex.
    struct LineState {
        std::shared_ptr<Bitmap> portrait;
        std::string line;
        std::string speaker;
        std::string displayName;
        int32_t lineStart = 0;
        bool isPlayer = false;
        bool closingBlipPlayed = true;
        int32_t soundBus = 0;
        int32_t talkSounds[2] = {-1, -1};
    };
    LineState CopyLine() const;

protected:
    // Plays a random one of the four talk blips on the line's bus.
    static void PlayTalkBlip(int bus);

    mutable std::mutex m_LineMutex;
    LineState m_Line;
};

// The text with its control placeholders ("[BOOST]", "[key3]", ...) replaced
// by the names of the bindings of the input device last used.
std::string ExpandControlPlaceholders(const std::string& text);
