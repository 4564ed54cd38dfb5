#include "audio/Announcer.h"

std::map<std::string, std::unique_ptr<Announcer>> g_Announcers;

Announcer* Announcer::Find(const std::string& name) {
    auto it = g_Announcers.find(name);
    return it == g_Announcers.end() ? nullptr : it->second.get();
}

// Packs carry no clips until the audio engine loads them.
void Announcer::Play(const std::string&, float, bool) {}
