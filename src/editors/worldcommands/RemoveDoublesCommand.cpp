/*
 * Finds objects of equal type and nearly equal pose, and removes the earlier ones from the world
 * list. Do first marks, then erases, and fills m_Removed in the form the inherited Undo expects.
 */
#include "editors/worldcommands/RemoveDoublesCommand.h"

#include <cmath>
#include <mutex>
#include <string>

#include "core/Game.h"
#include "core/MessageChannel.h"
#include "editors/WorldEditor.h"
#include "world/WorldObject.h"

namespace {

// The comparison is strict and false for NaN, so an object with a NaN in its pose never counts as
// a double.
bool Near(float a, float b) { return std::abs(a - b) < 0.001f; }

// Component by component, the quaternion as stored (q and -q differ).
bool SamePose(const Transform& a, const Transform& b) {
    for (int k = 0; k < 3; ++k)
        if (!Near(a.position[k], b.position[k]) || !Near(a.scale[k], b.scale[k])) return false;
    return Near(a.rotation.x, b.rotation.x) && Near(a.rotation.y, b.rotation.y) && Near(a.rotation.z, b.rotation.z) &&
           Near(a.rotation.w, b.rotation.w);
}

}  // namespace

RemoveDoublesCommand::RemoveDoublesCommand(WorldEditor* editor) : DeleteObjectCommand(editor, "remove doubles") {}

void RemoveDoublesCommand::Do() {
    m_Removed.clear();
    if (Game* game = Game::Get()) {
        std::lock_guard<std::recursive_mutex> lock(game->m_WorldObjectsMutex);
        auto& objects = game->m_WorldObjects;
        const size_t n = objects.size();
        std::vector<char> doomed(n, 0), kept(n, 0);
        size_t count = 0;
        for (size_t i = n; i-- > 0;) {
            const WorldObject& a = *objects[i];
            if (a.onTrack) continue;
            // A marked object still marks others. With x at 0, 0.0008 and 0.0016, the last marks
            // the middle one and the middle one marks the first, although first and last are too
            // far apart to match.
            for (size_t j = i; j-- > 0;) {
                if (kept[j]) continue;
                const WorldObject& b = *objects[j];
                if (&a == &b || a.m_Type != b.m_Type || !SamePose(a.m_Transform, b.m_Transform)) continue;
                // Of three equal objects the first is matched twice but counted once, so the
                // message says 2.
                if (!doomed[j]) ++count;
                doomed[j] = 1;
                kept[i] = 1;
            }
        }
        // One message, spoken whole.
        GetNarratedChannel() << "removing " + std::to_string(count) + " duplicates.\n";
        // Erasing waits until the marking is done, because the marks use the indices of the
        // unchanged list.
        for (size_t j = n; j-- > 0;) {
            if (!doomed[j]) continue;
            m_Removed.push_back({objects[j], static_cast<int>(j)});
            objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(j));
        }
    }
    ClearSelection();
}
