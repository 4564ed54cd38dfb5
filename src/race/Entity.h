#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/Transform.h"

// A thing in the race world with a pose: rigs and the rivals' attack spheres.
// An entity joins the registry once it is fully built (Create, or Register for
// one that lives elsewhere) and stays until deletion: the render thread draws the
// registry, and a constructor still running would be drawn half made. While a
// race runs nobody deletes one directly: Destroy marks it dead and queues it, and
// the main thread deletes it at the end of its next UpdateAll. The render thread
// draws under the registry's lock, so nothing is freed while it is drawn.
class Entity {
public:
    Entity() = default;
    virtual ~Entity();
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    // Per tick on the main thread; per frame on the render thread.
    virtual void Update() {}
    virtual void Draw() {}
    // This entity's capsule met `other`'s this tick.
    virtual void OnCollision(Entity& other) { (void)other; }

    // An ordinary move keeps the old pose as the start of the collision sweep;
    // a teleport (and the first pose ever set) leaves none. The render thread
    // places the rigs (Car::UpdateTransform), the main thread everything else.
    void SetTransform(const Transform& pose, bool teleport);
    // Main thread: dead from now on, deleted by the next UpdateAll. A second call
    // is a caller error: logged, and the entity stays queued once.
    void Destroy();

    // Main thread: builds a T, then registers it. The way every entity of a race is made.
    template <class T, class... Args>
    static T* Create(Args&&... args) {
        T* entity = new T(std::forward<Args>(args)...);
        entity->Register();
        return entity;
    }
    // Main thread: joins the registry, once (a second call changes nothing).
    // For an entity that is a member or on the stack; Create does it for the rest.
    void Register();

    // Main thread: the update pass over the live entities, then the deletions.
    static void UpdateAll();
    // Main thread: each pair of live entities whose swept capsules meet is told,
    // once to each of the two. Allocates nothing.
    static void CheckCollisions();
    // Render thread: the live entities of layer 0, then 1, then 2.
    static void DrawAll();

    // A copy of the current pose, whole even while another thread places it.
    Transform GetTransform() const;
    bool IsDead() const { return m_Dead; }

    std::shared_ptr<Transform> m_SharedTransform = std::make_shared<Transform>();
    bool m_HasPrevious = false;
    Transform m_PreviousTransform;
    // Guards the pose m_SharedTransform points to, m_HasPrevious and
    // m_PreviousTransform: the render thread places a rig while the main thread
    // sweeps its collisions and moves its sound. Particles following the pose
    // read it unguarded on the render thread, which is the only one placing a rig.
    mutable std::mutex m_PoseMutex;
    // Counts the poses set, under m_PoseMutex: the collision pass keeps each
    // entity's sweep and reads it again only when the count has moved, so a pass
    // over still entities takes no lock per pair.
    std::atomic<uint32_t> m_PoseVersion{0};
    // The collision pass's own (main thread): the swept capsule read at
    // m_SweepVersion with the radius it had then, and the box around it.
    struct Sweep {
        math::Vec3 from{};
        math::Vec3 to{};
        math::Vec3 low{};
        math::Vec3 high{};
        float radius = 0.0f;
    };
    Sweep m_Sweep;
    uint32_t m_SweepVersion = 0;
    bool m_HasSweep = false;
    int32_t m_Layer = 0;
    bool m_Dead = false;
    float m_Radius = 1.0f;
};

// The registry and the deletion list, each under its own (non-recursive) lock.
extern std::vector<Entity*> g_Entities;
extern std::mutex g_EntitiesMutex;
extern std::vector<Entity*> g_EntitiesToDelete;
extern std::mutex g_EntitiesToDeleteMutex;
