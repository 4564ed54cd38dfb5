#include "editors/WorldEditor.h"

void WorldEditor::LoadWorld(const nlohmann::json& root, Song* song) {
    (void)song;
    auto it = root.is_object() ? root.find("world") : root.end();
    m_WorldJson = root.is_object() && it != root.end() ? *it : nlohmann::json();
}
