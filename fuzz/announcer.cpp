// An announcer pack's announcer.json, found by the pack scan of the content
// roots; its clips (which need not exist) are then chosen for every event.
#include "FuzzSupport.h"
#include "audio/Announcer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    if (!fuzz::Write("Announcers/Fuzz/announcer.json", data, size)) return 0;
    Announcer::LoadAll();
    for (auto& [name, pack] : g_Announcers) {
        for (auto& [event, clips] : pack->m_Events) pack->Choose(event, 0.0f, true);
    }
    g_Announcers.clear();
    return 0;
}
