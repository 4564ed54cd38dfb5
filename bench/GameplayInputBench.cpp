#include <benchmark/benchmark.h>

#include <SFML/Window/Keyboard.hpp>

#include <memory>
#include <vector>

#include "BenchGame.h"
#include "core/Game.h"
#include "core/MainLoop.h"
#include "library/SongData.h"
#include "song/Song.h"
#include "song/SongCommand.h"

// The input steps of a race iteration ("handle some keys" and "handle input -
// controller events" to "audio scrubbing") with 16 key records, 16 pad records
// and 8 mouse events, no editor. The keys and buttons are bound rhythm inputs
// pressed and let go; no song is current, so the presses judge nothing.
static void BM_Core_GameplayInputSteps(benchmark::State& state) {
    BenchGame bench;
    Game& game = *bench.game;
    for (int i = 0; i < 9; ++i) {
        game.m_KeyBindings[KeySlot::Button0 + i] = KeyBinding{sf::Keyboard::A + i};
        game.m_ControllerBindings[ControllerSlot::Button0 + i] = i;
        game.m_MouseBindings[MouseSlot::Button0 + i] = MouseBinding{4, i < 3 ? i : -1};
    }
    MainLoopState loop;
    std::vector<TimedKeyEvent> keys;
    std::vector<TimedControllerEvent> pads;
    std::vector<sf::Event> frame;
    for (int i = 0; i < 16; ++i) {
        TimedKeyEvent key;
        key.songTime = 44100 + i * 10;
        key.previousSongTime = key.songTime - 44;
        key.event.type = i % 2 ? sf::Event::KeyReleased : sf::Event::KeyPressed;
        key.event.key.code = static_cast<sf::Keyboard::Key>(sf::Keyboard::A + (i / 2) % 8);
        keys.push_back(key);
        frame.push_back(key.event);
        TimedControllerEvent pad;
        pad.songTime = key.songTime;
        pad.previousSongTime = key.previousSongTime;
        pad.event = ControllerEvent{0, i % 2, (i / 2) % 8};
        pads.push_back(pad);
    }
    std::vector<MouseInputEvent> mouse;
    for (int i = 0; i < 8; ++i) mouse.push_back(MouseInputEvent{i % 3, 4, i % 2 == 0});
    for (auto _ : state) {
        loop.keyboardRecords = keys;
        loop.controllerRecords = pads;
        game.m_FrameEvents = frame;
        game.m_MouseEvents = mouse;
        HandleWindowKeys(game, loop);
        RunGameplayInputSteps(game, loop, 44100);
        benchmark::DoNotOptimize(game.m_PlayerRigs[0].m_ButtonHeld[0]);
    }
}
BENCHMARK(BM_Core_GameplayInputSteps)->Unit(benchmark::kMicrosecond);

// The voices put back at the song position of a 5000-command song, 16 voices
// in turn, the position at the last command.
static void BM_Race_RestoreVoices5000Commands(benchmark::State& state) {
    BenchGame bench;
    Game& game = *bench.game;
    SongData entry;
    Song song(&entry);
    for (int i = 0; i < 5000; ++i) {
        auto command = std::make_unique<SongCommand>(int64_t{i} * 441, Position(static_cast<float>(i) / 100.0f));
        SongNote note;
        note.m_Voice = i % 16;
        note.m_ButtonType = i % 5;
        command->m_Notes.push_back(note);
        command->m_NoteCount = 1;
        song.m_PlayerCommands[0].push_back(std::move(command));
    }
    t_CurrentSong = &song;
    game.m_SongSamplePosition = int64_t{4999} * 441;
    for (auto _ : state) {
        game.RestoreVoicesAtSongPosition();
        benchmark::DoNotOptimize(game.m_Voices[3].m_PlayPosition);
    }
    t_CurrentSong = nullptr;
}
BENCHMARK(BM_Race_RestoreVoices5000Commands)->Unit(benchmark::kMicrosecond);
