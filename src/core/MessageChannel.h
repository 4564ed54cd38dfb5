#pragma once
#include <atomic>
#include <cstdint>
#include <string>

// Where short status texts for the player go. Each value streamed into an enabled
// channel becomes one on-screen message, narrated too when the channel says so.
struct MessageChannel {
    std::atomic<bool> enabled{false};
    std::atomic<bool> narrate{false};
};

// Switched off for good: everything written to it is dropped.
MessageChannel& GetDebugChannel();
// Shown, not spoken.
MessageChannel& GetScreenChannel();
// Shown and spoken.
MessageChannel& GetNarratedChannel();

MessageChannel& operator<<(MessageChannel& channel, const char* value);
MessageChannel& operator<<(MessageChannel& channel, const std::string& value);
MessageChannel& operator<<(MessageChannel& channel, const void* value);
MessageChannel& operator<<(MessageChannel& channel, int value);
MessageChannel& operator<<(MessageChannel& channel, long value);
MessageChannel& operator<<(MessageChannel& channel, long long value);
MessageChannel& operator<<(MessageChannel& channel, unsigned long value);
MessageChannel& operator<<(MessageChannel& channel, unsigned long long value);
MessageChannel& operator<<(MessageChannel& channel, float value);
MessageChannel& operator<<(MessageChannel& channel, double value);
MessageChannel& operator<<(MessageChannel& channel, bool value);
// A half-precision float given by its 16 bits; written as the float it stands for.
struct HalfFloat {
    uint16_t bits = 0;
};
MessageChannel& operator<<(MessageChannel& channel, HalfFloat value);
