#pragma once
#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/AnnouncerClip.h"

// An announcer voice pack: the clips of one "announcer.json" and, per game
// event, the clips that may answer it with their weights. One clip of the pack
// sounds at a time, at least 1.5 s apart unless forced, each event no more often
// than its caller's interval.
class Announcer {
public:
    explicit Announcer(const std::string& name) : m_Name(name), m_Title(name) {}
    // A pack from its "announcer.json" object; `folder` is the pack's folder.
    Announcer(const nlohmann::json& object, const std::string& folder);
    virtual ~Announcer() = default;
    Announcer(const Announcer&) = delete;
    Announcer& operator=(const Announcer&) = delete;

    // Every "Announcers" pack of every content root into g_Announcers; a later
    // root's pack of the same name replaces an earlier one.
    static void LoadAll();
    // The loaded pack of that name, or null.
    static Announcer* Find(const std::string& name);

    // Announces the event: the interval and spacing rules, a weighted choice of
    // its clips, and the chosen clip played on a thread of its own. Main thread.
    virtual void Play(const std::string& eventName, float minimumIntervalSeconds, bool forced);
    // The rules and the choice of Play without playing: the clip to play, or
    // null. Updates the pack's times as Play does.
    const AnnouncerClip* Choose(const std::string& eventName, float minimumIntervalSeconds, bool forced);

    // "events" of a clip (array, object values or one string) as event-weight
    // pairs; elements that are not strings are skipped.
    static std::vector<std::pair<std::string, float>> ParseEvents(const nlohmann::json& events);
    // The weight after the colon; 1 when it does not parse or is infinite, NaN or subnormal.
    static float ParseWeight(const std::string& text);

    // Shutdown, once no audio thread runs: clip threads stop waiting, free their
    // effect and are joined. Clips may play again afterwards.
    static void StopClipThreads();
    // When the audio thread could not be stopped: the clip threads are left to the process exit.
    static void AbandonClipThreads();
    // Clip threads started and not yet joined.
    static size_t ClipThreadCount();

    std::string m_Name;
    std::string m_Title;
    std::string m_Speaker;
    float m_Volume = 1.0f;
    std::vector<std::unique_ptr<AnnouncerClip>> m_Clips;
    std::map<std::string, std::vector<std::pair<AnnouncerClip*, float>>> m_Events;
    // Tick counts (32-bit milliseconds). An event without an entry, and a pack
    // with m_HasPlayed clear, count as never announced, however the tick wraps.
    std::map<std::string, int32_t> m_LastEventTime;
    int32_t m_LastPlayTime = 0;
    bool m_HasPlayed = false;
};

// Every loaded pack by name.
extern std::map<std::string, std::unique_ptr<Announcer>> g_Announcers;
// The play id of the clip started last by any pack; -1 before the first.
extern std::atomic<int32_t> g_LastAnnouncerPlayId;
