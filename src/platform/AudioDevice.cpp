/*
 * Chooses the output device when the audio thread asks for one: an installed factory decides
 * alone, otherwise ALSA is tried, and the null device is the fallback, so the built-in path yields
 * a device even without sound hardware. The factory is shared state behind a mutex.
 */
#include "platform/AudioDevice.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/AlsaAudioDevice.h"
#include "platform/NullAudioDevice.h"
#include "platform/PlatformLog.h"
#include "platform/Time.h"

namespace platform {

namespace {
std::mutex g_FactoryMutex;
AudioDeviceFactory g_Factory;

bool NullDeviceRequested() {
    const char* value = std::getenv("KORVANE_AUDIO");
    // Just the exact value "null" counts; unset or different text leaves ALSA in use.
    return value && std::strcmp(value, "null") == 0;
}
}  // namespace

uint64_t AudioDevice::BufferDueMicroseconds() { return CurrentClock().NowMicroseconds(); }

void SetAudioDeviceFactory(AudioDeviceFactory factory) {
    std::lock_guard<std::mutex> lock(g_FactoryMutex);
    g_Factory = std::move(factory);
}

std::unique_ptr<AudioDevice> OpenDefaultAudioDevice(bool exclusive) {
    AudioDeviceFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_FactoryMutex);
        // Copied so that the lock is not held during the call; a factory that itself calls
        // SetAudioDeviceFactory would otherwise deadlock.
        factory = g_Factory;
    }
    if (factory) return factory(exclusive);

    if (!NullDeviceRequested()) {
        int err = 0;
        // plughw goes straight to the default card; "default" shares it through
        // whatever mixer the system runs.
        std::unique_ptr<AudioDevice> device = AlsaAudioDevice::Open(exclusive ? "plughw" : "default", exclusive, &err);
        if (device) return device;
    }
    Log("Audio: no output device, using the null device\n");
    if (exclusive) {
        Log("Real-time audio does not work on all machines.\n");
        Log("Try standard audio mode in game settings.\n");
    }
    return std::make_unique<NullAudioDevice>(exclusive);
}

}  // namespace platform
