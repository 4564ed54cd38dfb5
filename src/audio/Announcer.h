#pragma once
#include <map>
#include <memory>
#include <string>

// An announcer voice pack: named events, each with weighted clips.
class Announcer {
public:
    explicit Announcer(const std::string& name) : m_Name(name) {}
    virtual ~Announcer() = default;

    // The loaded pack of that name, or null.
    static Announcer* Find(const std::string& name);

    // Plays a clip of the event; unless forced, announcements keep their gap.
    virtual void Play(const std::string& eventName, float minimumIntervalSeconds, bool forced);

    std::string m_Name;
};

// Every loaded pack by name.
extern std::map<std::string, std::unique_ptr<Announcer>> g_Announcers;
