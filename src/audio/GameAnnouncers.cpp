// The race's announcer entry point.
#include "audio/Announcer.h"
#include "core/Game.h"

void Game::PlayAnnouncerEvent(const std::string& eventName, float minimumIntervalSeconds, bool force) {
    // Covers a current editor and the editor flag alike.
    if (IsInEditor()) return;
    if (!m_GameAnnouncerSet) return;
    Announcer* announcer = Announcer::Find(m_GameAnnouncer);
    if (!announcer) return;
    announcer->Play(eventName, minimumIntervalSeconds, force);
}
