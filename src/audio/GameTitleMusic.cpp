// The title music: one-file player of the Game, updated by the main loop.
#include "audio/MixerVoice.h"
#include "core/Game.h"

void Game::StartTitleMusic(float volume) {
    m_TitleMusicPlayer.Play("Sounds\\TitleTrack.wav", kTitleMusicVoice, volume, -1, false);
}

void Game::StopTitleMusic() { m_TitleMusicPlayer.Stop(); }

bool Game::IsTitleMusicPlaying() const { return m_TitleMusicPlayer.IsPlaying(); }

bool Game::TitleMusicFailed() const { return m_TitleMusicPlayer.LoadFailed(); }
