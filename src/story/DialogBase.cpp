/*
 * Starts a spoken line and hands its state to readers as one consistent record. StartLine looks up
 * the speaker, starts the typed text and plays the sounds before it takes m_LineMutex, so the lock
 * covers little more than filling m_Line. CopyLine takes the same lock, so a copy never mixes two
 * lines. m_Text and m_Name are set outside that lock.
 */
#include "story/DialogBase.h"

#include "core/Game.h"
#include "platform/Random.h"
#include "story/DialogScreen.h"
#include "story/StorySounds.h"
#include "story/StorySpeakers.h"

DialogBase::DialogBase() = default;

DialogBase::LineState DialogBase::CopyLine() const {
    // The copy shares ownership of the portrait, so the bitmap outlives a new line replacing it.
    std::lock_guard<std::mutex> lock(m_LineMutex);
    return m_Line;
}

void DialogBase::PlayTalkBlip(int bus) {
    static const char* const kBlips[4] = {"CBRadioBlip1", "CBRadioBlip2", "CBRadioBlip3", "CBRadioBlip4"};
    PlayStorySound(kBlips[platform::Rand() & 3], 1.0f, bus, 1.0f);
}

void DialogBase::StartLine(const std::string& text, const std::string& speaker, bool withPortrait) {
    Game* game = Game::Get();
    const StorySpeaker* row = FindStorySpeaker(speaker);
    FontInfo* font = game ? &game->m_FontRajdhaniBold2 : nullptr;
    uint32_t color = 0xFFFFFFFFu;
    if (row) {
        if (row->pixelFont && game) font = &game->m_FontPressStart2P;
        color = row->textColor;
    }
    const int bus = SpeakerSoundBus(speaker);
    const bool player = IsPlayerSpeaker(speaker);
    std::shared_ptr<Bitmap> portrait;
    if (withPortrait) portrait = DialogScreen::GetPortrait(speaker);
    const std::string name = SpeakerDisplayName(speaker);
    m_Name.SetString(name);
    // Styled before the start: the render thread may lay it out at once.
    m_Text.SetStyle(font, color, bus, 1.0f);
    m_Text.Start(text);
    m_Text.SetSpeed(35);
    m_Text.SetDefaultSpeed(35);

    int32_t stopOld[2] = {-1, -1};
    int32_t staticId = -1;
    bool blip = false;
    if (!player && !text.empty()) {
        PlayTalkBlip(bus);
        blip = true;
        staticId = PlayStorySound("RadioStaticNoise1", 1.0f, bus, 1.0f);
    }
    {
        // The old sound ids are taken under the lock but stopped after it is released; -1 marks a
        // slot without a sound.
        std::lock_guard<std::mutex> lock(m_LineMutex);
        // A line cut short leaves no static running.
        stopOld[0] = m_Line.talkSounds[0];
        stopOld[1] = m_Line.talkSounds[1];
        m_Line.portrait = std::move(portrait);
        m_Line.line = text;
        m_Line.speaker = speaker;
        m_Line.displayName = name;
        m_Line.isPlayer = player;
        // False only when an opening blip was played, so player lines and empty texts count as
        // already closed.
        m_Line.closingBlipPlayed = !blip;
        m_Line.soundBus = bus;
        m_Line.lineStart = game ? game->GetClockMilliseconds() : 0;
        m_Line.talkSounds[0] = staticId;
        m_Line.talkSounds[1] = -1;
    }
    StopStorySound(stopOld[0]);
    StopStorySound(stopOld[1]);
}
