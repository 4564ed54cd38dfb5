#include "race/Entity.h"

#include <algorithm>

#include "core/Logger.h"
#include "core/RelaxedAccess.h"

std::vector<Entity*> g_Entities;
std::mutex g_EntitiesMutex;
std::vector<Entity*> g_EntitiesToDelete;
std::mutex g_EntitiesToDeleteMutex;

void Entity::Register() {
    std::lock_guard<std::mutex> lock(g_EntitiesMutex);
    if (std::find(g_Entities.begin(), g_Entities.end(), this) == g_Entities.end()) g_Entities.push_back(this);
}

Entity::~Entity() {
    std::lock_guard<std::mutex> lock(g_EntitiesMutex);
    g_Entities.erase(std::remove(g_Entities.begin(), g_Entities.end(), this), g_Entities.end());
}

void Entity::SetTransform(const Transform& pose, bool teleport) {
    std::lock_guard<std::mutex> lock(m_PoseMutex);
    if (!teleport) m_PreviousTransform = *m_SharedTransform;
    if (!m_HasPrevious) {
        m_PreviousTransform = pose;
        m_HasPrevious = true;
    }
    *m_SharedTransform = pose;
    if (teleport) m_PreviousTransform = *m_SharedTransform;
    m_PoseVersion.fetch_add(1, std::memory_order_release);
}

Transform Entity::GetTransform() const {
    std::lock_guard<std::mutex> lock(m_PoseMutex);
    return *m_SharedTransform;
}

void Entity::Destroy() {
    std::lock_guard<std::mutex> lock(g_EntitiesToDeleteMutex);
    // Queued twice it would be deleted twice. Dead, it is queued or already in the
    // deletion pass that runs now.
    if (RelaxedLoad(m_Dead) ||
        std::find(g_EntitiesToDelete.begin(), g_EntitiesToDelete.end(), this) != g_EntitiesToDelete.end()) {
        Logger::Get() << "Entity::Destroy: entity " << static_cast<const void*>(this) << " is already queued\n";
        return;
    }
    RelaxedStore(m_Dead, true);
    g_EntitiesToDelete.push_back(this);
}

void Entity::UpdateAll() {
    {
        std::lock_guard<std::mutex> lock(g_EntitiesMutex);
        // By index and with the size read again: an update may not add or remove
        // entities (the lock is held), but it may destroy some, which only marks them.
        for (size_t i = 0; i < g_Entities.size(); ++i) {
            Entity* entity = g_Entities[i];
            if (!entity->m_Dead) entity->Update();
        }
    }
    // Deleted with neither lock held: a destructor takes the registry's lock, which
    // the pass above takes before the list's, and may destroy another entity, which
    // then goes in the next pass.
    std::vector<Entity*> dying;
    {
        std::lock_guard<std::mutex> lock(g_EntitiesToDeleteMutex);
        dying.swap(g_EntitiesToDelete);
    }
    for (Entity* entity : dying)
        if (entity) delete entity;
}

namespace {

// The sweep is read under the pose lock only when a pose was set since it was
// last read; a pose being set right now counts from its end. The box around it
// spares most pairs the segment distance.
const Entity::Sweep& SweptCapsule(Entity& entity) {
    Entity::Sweep& c = entity.m_Sweep;
    const uint32_t version = entity.m_PoseVersion.load(std::memory_order_acquire);
    const bool moved = !entity.m_HasSweep || entity.m_SweepVersion != version;
    if (moved) {
        std::lock_guard<std::mutex> lock(entity.m_PoseMutex);
        c.from = entity.m_PreviousTransform.position;
        c.to = entity.m_SharedTransform->position;
        entity.m_SweepVersion = entity.m_PoseVersion.load(std::memory_order_relaxed);
        entity.m_HasSweep = true;
    }
    // An attack sphere grows between poses.
    if (moved || !(c.radius == entity.m_Radius)) {
        c.radius = entity.m_Radius;
        c.low = glm::min(c.from, c.to) - math::Vec3(c.radius);
        c.high = glm::max(c.from, c.to) + math::Vec3(c.radius);
    }
    return c;
}

bool Meet(const Entity::Sweep& a, const Entity::Sweep& b) {
    if (a.low.x > b.high.x || b.low.x > a.high.x || a.low.y > b.high.y || b.low.y > a.high.y ||
        a.low.z > b.high.z || b.low.z > a.high.z)
        return false;
    const float reach = a.radius + b.radius;
    return math::SegmentDistanceSquared(a.from, a.to, b.from, b.to) <= reach * reach;
}

}  // namespace

void Entity::CheckCollisions() {
    // No lock: only the main thread changes the registry, and it is the caller.
    // The count is read again after every step, so entities added meanwhile count.
    for (size_t i = 0; i < g_Entities.size(); ++i) {
        Entity* a = g_Entities[i];
        if (a->m_Dead) continue;
        const Entity::Sweep ca = SweptCapsule(*a);
        for (size_t j = 0; j < g_Entities.size(); ++j) {
            if (j == i) continue;
            Entity* b = g_Entities[j];
            if (b->m_Dead) continue;
            if (Meet(ca, SweptCapsule(*b))) b->OnCollision(*a);
            // A collision may have killed the one asking; it causes no more.
            if (a->m_Dead) break;
        }
    }
}

void Entity::DrawAll() {
    std::lock_guard<std::mutex> lock(g_EntitiesMutex);
    for (int32_t layer = 0; layer <= 2; ++layer)
        for (Entity* entity : g_Entities)
            if (!RelaxedLoad(entity->m_Dead) && RelaxedLoad(entity->m_Layer) == layer) entity->Draw();
}
