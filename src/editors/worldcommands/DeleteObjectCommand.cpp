/*
 * Takes the selected objects out of the game's world list and puts them back where they were. Do
 * records each removed object with its index in m_Removed, and Undo replays that record. The list
 * changes under m_WorldObjectsMutex; the selection follows once that lock is released.
 */
#include "editors/worldcommands/DeleteObjectCommand.h"

#include <algorithm>
#include <mutex>

#include "core/Game.h"
#include "editors/WorldEditor.h"
#include "world/WorldObject.h"

DeleteObjectCommand::DeleteObjectCommand(WorldEditor* editor, const std::string& name)
    : WorldEditorCommand(editor, name) {}

void DeleteObjectCommand::Do() {
    m_Removed.clear();
    if (Game* game = Game::Get()) {
        std::lock_guard<std::recursive_mutex> lock(game->m_WorldObjectsMutex);
        auto& objects = game->m_WorldObjects;
        const auto& doomed = m_Snapshot.m_Selection;
        // Walking from the back leaves the lower indices untouched by each erase, so the recorded
        // index is the place in the full list: deleting B and D from A B C D records D at 3, then
        // B at 1.
        for (size_t i = objects.size(); i-- > 0;) {
            if (std::find(doomed.begin(), doomed.end(), objects[i]) == doomed.end() || !objects[i]) continue;
            m_Removed.push_back({objects[i], static_cast<int>(i)});
            objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    ClearSelection();
}

void DeleteObjectCommand::Undo() {
    std::vector<Removed> ascending = m_Removed;
    std::sort(ascending.begin(), ascending.end(), [](const Removed& a, const Removed& b) { return a.index < b.index; });
    if (Game* game = Game::Get()) {
        std::lock_guard<std::recursive_mutex> lock(game->m_WorldObjectsMutex);
        auto& objects = game->m_WorldObjects;
        // Lowest index first: B must be back at 1 before 3 is the right place for D.
        for (const Removed& entry : ascending) {
            // Indices stay valid as long as the list is what the removal left.
            const size_t at = std::min(static_cast<size_t>(entry.index), objects.size());
            objects.insert(objects.begin() + static_cast<std::ptrdiff_t>(at), entry.object);
        }
    }
    RestoreSelection();
}

void DeleteObjectCommand::ClearSelection() { m_Editor->SelectOnly(nullptr); }
