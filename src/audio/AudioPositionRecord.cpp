#include "audio/AudioPositionRecord.h"

AudioPositionRecord g_PlaybackPositions[kPlaybackPositionCount];
std::atomic<AudioPositionRecord*> g_NewestPlaybackPosition{nullptr};
