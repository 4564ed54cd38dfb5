/*
 * Posts every value streamed into an enabled channel as a screen message of its own, so a chain of
 * two values gives two messages. The operators turn the value into text, Post finds the running
 * Game, and Game::PostScreenMessage stamps the text with the clock and queues it. The channels
 * differ only in their enabled and narrate flags, which are relaxed atomics read anew for each
 * value.
 */
#include "core/MessageChannel.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/Game.h"
#include "core/Logger.h"
#include "ui/Narrator.h"

namespace {

MessageChannel& MakeChannel(bool enabled) {
    auto* channel = new MessageChannel;  // lives for the whole process
    channel->enabled.store(enabled, std::memory_order_relaxed);
    return *channel;
}

void Post(MessageChannel& channel, const std::string& text) {
    Game* game = Game::Get();
    // Without a Game the text is dropped, not kept for later.
    if (game) game->PostScreenMessage(text, channel.narrate.load(std::memory_order_relaxed));
}

template <typename T>
MessageChannel& StreamValue(MessageChannel& channel, const T& value) {
    // Tested before ToLogText, so a disabled channel does no formatting.
    if (channel.enabled.load(std::memory_order_relaxed)) Post(channel, ToLogText(value));
    return channel;
}

// Exponent 0 has no implicit leading bit; other finite values gain it through 0x400. For 0x3C00
// the exponent is 15 and the mantissa 0, giving 1024 x 2^(15 - 25) = 1.
float HalfToFloat(uint16_t h) {
    const int sign = (h >> 15) & 1;
    const int exponent = (h >> 10) & 0x1F;
    const int mantissa = h & 0x3FF;
    float value;
    if (exponent == 0)
        value = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31)
        value = mantissa ? NAN : INFINITY;
    else
        value = std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
    return sign ? -value : value;
}

}  // namespace

MessageChannel& GetDebugChannel() {
    static MessageChannel& channel = MakeChannel(false);
    return channel;
}

MessageChannel& GetScreenChannel() {
    static MessageChannel& channel = MakeChannel(true);
    return channel;
}

MessageChannel& GetNarratedChannel() {
    static MessageChannel& channel = MakeChannel(true);
    // Set on each call, so a cleared flag comes back with the next use.
    channel.narrate.store(true, std::memory_order_relaxed);
    return channel;
}

MessageChannel& operator<<(MessageChannel& channel, const char* value) {
    // Null becomes an empty text, since a std::string must not be built from a null pointer; the
    // message is still posted.
    if (channel.enabled.load(std::memory_order_relaxed)) Post(channel, value ? value : "");
    return channel;
}
MessageChannel& operator<<(MessageChannel& channel, const std::string& value) {
    if (channel.enabled.load(std::memory_order_relaxed)) Post(channel, value);
    return channel;
}
MessageChannel& operator<<(MessageChannel& channel, const void* value) { return StreamValue(channel, value); }
MessageChannel& operator<<(MessageChannel& channel, int value) {
    // Widened because ToLogText has no int overload and the call would be ambiguous.
    return StreamValue(channel, static_cast<long long>(value));
}
MessageChannel& operator<<(MessageChannel& channel, long value) {
    return StreamValue(channel, static_cast<long long>(value));
}
MessageChannel& operator<<(MessageChannel& channel, long long value) { return StreamValue(channel, value); }
MessageChannel& operator<<(MessageChannel& channel, unsigned long value) {
    return StreamValue(channel, static_cast<unsigned long long>(value));
}
MessageChannel& operator<<(MessageChannel& channel, unsigned long long value) {
    return StreamValue(channel, value);
}
MessageChannel& operator<<(MessageChannel& channel, float value) { return StreamValue(channel, value); }
MessageChannel& operator<<(MessageChannel& channel, double value) { return StreamValue(channel, value); }
MessageChannel& operator<<(MessageChannel& channel, bool value) { return StreamValue(channel, value); }
MessageChannel& operator<<(MessageChannel& channel, HalfFloat value) {
    return StreamValue(channel, HalfToFloat(value.bits));
}

void Game::PostScreenMessage(const std::string& text, bool narrate) {
    if (narrate) Narrator::Get().Narrate(text, false, false, false);
    auto message = std::make_unique<ScreenMessage>();
    message->text = text;
    message->postedMs = GetClockMilliseconds();
    static std::mutex postingMutex;
    // Posting threads enqueue one at a time. The time is taken before the lock, so queue order can
    // differ slightly from postedMs order.
    std::lock_guard<std::mutex> lock(postingMutex);
    m_ScreenMessages.enqueue(std::move(message));
}
