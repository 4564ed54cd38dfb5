#pragma once
// A headless game for the story on a settable clock: fixed-advance fonts, the
// race effects (without frames) that the story's sounds are played from, a
// recording narrator, and the effect plays taken off the player's queue.
#include <memory>
#include <string>
#include <vector>

#include "../core/CoreTestSupport.h"
#include "audio/RaceSoundEffects.h"
#include "audio/SoundEffect.h"
#include "audio/SoundEffectPlayer.h"
#include "graphics/FontInfo.h"
#include "platform/TextLayout.h"
#include "platform/Time.h"
#include "render/Particle.h"
#include "story/TeletypeText.h"
#include "ui/RecordingNarrator.h"

struct StoryPlay {
    std::string name;
    int kind = 0;
    float volume = 0.0f;
    int bus = 0;
    float rate = 0.0f;
    int playId = 0;
};

class StoryFixture {
public:
    StoryFixture() {
        clock.AdvanceMs(1000);
        game = std::make_unique<ScopedGame>();
        Game& g = **game;
        g.m_windowWidth = 1280;
        g.m_windowHeight = 720;
        g.m_LayoutWidth = 1152;
        for (FontInfo* font : {&g.m_FontRajdhaniBold2, &g.m_FontVT323, &g.m_FontPressStart2P, &g.m_FontRajdhaniBold})
            font->SetGlyphSourceForTests(std::make_unique<platform::FixedAdvanceGlyphs>());
        g.m_RaceSoundEffects = std::make_unique<RaceSoundEffects>();
        t_ThreadRole = 1;
        TakePlays();
    }
    ~StoryFixture() {
        ClearParticles();
        (*game)->ClearTerminalTexts();
        TakePlays();
        t_ThreadRole = 0;
    }
    Game& G() { return **game; }

    // Every effect command queued since the last call (plays, stops, volumes).
    static std::vector<StoryPlay> TakePlays() {
        std::vector<StoryPlay> plays;
        SoundEffectPlayer::SfxCommand command;
        while (SoundEffectPlayer::Get().m_Commands.try_dequeue(command))
            plays.push_back({command.m_Effect ? command.m_Effect->m_Name : std::string(), command.m_Kind,
                             command.m_Volume, command.m_Chain, command.m_Rate, command.m_PlayId});
        return plays;
    }
    static std::vector<std::string> PlayedNames(const std::vector<StoryPlay>& plays) {
        std::vector<std::string> names;
        for (const StoryPlay& play : plays)
            if (play.kind == SoundEffectPlayer::Command_Play) names.push_back(play.name);
        return names;
    }

    platform::FakeClock clock{3000000};
    platform::ScopedClockSource clockGuard{&clock};
    RecordingNarrator narrator;
    std::unique_ptr<ScopedGame> game;
};
