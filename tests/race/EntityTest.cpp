// The entity registry: update and deletion passes, swept-capsule collisions and
// the layered draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "race/Entity.h"
#include "support/LogCapture.h"

namespace {

// An entity that records what the passes do to it.
class Probe : public Entity {
public:
    explicit Probe(std::vector<const Probe*>* drawn = nullptr, int layer = 0) : m_Drawn(drawn) { m_Layer = layer; }
    ~Probe() override {
        if (m_OnDelete) m_OnDelete();
    }
    void Update() override {
        ++m_Updates;
        if (m_OnUpdate) m_OnUpdate();
    }
    void Draw() override {
        if (m_Drawn) m_Drawn->push_back(this);
    }
    void OnCollision(Entity& other) override {
        m_Partners.push_back(&other);
        if (m_OnCollision) m_OnCollision();
    }
    void MoveTo(float x, float y, float z, bool teleport) {
        Transform pose;
        pose.position = math::Vec3(x, y, z);
        SetTransform(pose, teleport);
    }

    int m_Updates = 0;
    std::function<void()> m_OnUpdate;
    std::function<void()> m_OnDelete;
    std::function<void()> m_OnCollision;
    std::vector<Entity*> m_Partners;
    std::vector<const Probe*>* m_Drawn;
};

// An entity whose constructor ends only after the drawing thread has been through
// the registry twice: a draw before then sees it half made.
class SlowProbe : public Entity {
public:
    explicit SlowProbe(const std::atomic<int>& passes) {
        const int start = passes.load();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (passes.load() < start + 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        m_Built.store(true);
    }
    void Draw() override {
        if (!m_Built.load()) m_DrawnHalfMade.store(true);
        m_Draws.fetch_add(1);
    }

    std::atomic<bool> m_Built{false};
    std::atomic<bool> m_DrawnHalfMade{false};
    std::atomic<int> m_Draws{0};
};

bool Registered(const Entity* e) { return std::find(g_Entities.begin(), g_Entities.end(), e) != g_Entities.end(); }

class EntityTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Nothing queued may outlive a test.
        Entity::UpdateAll();
    }
};

}  // namespace

TEST_F(EntityTest, RegistersWhenBuiltAndLeavesOnDeletion) {
    const size_t before = g_Entities.size();
    auto* a = Entity::Create<Probe>();
    Probe b;
    EXPECT_FALSE(Registered(&b));  // a member or a local joins by its own call
    b.Register();
    b.Register();
    EXPECT_EQ(g_Entities.size(), before + 2);
    EXPECT_EQ(g_Entities[before], a);
    EXPECT_EQ(g_Entities[before + 1], &b);
    EXPECT_EQ(a->m_Radius, 1.0f);
    EXPECT_EQ(a->m_Layer, 0);
    EXPECT_FALSE(a->m_HasPrevious);
    a->Destroy();
    EXPECT_TRUE(a->IsDead());
    EXPECT_TRUE(Registered(a));  // dead, still listed until the next update pass
    Entity::UpdateAll();
    EXPECT_FALSE(Registered(a));
    EXPECT_EQ(g_Entities.size(), before + 1);
    EXPECT_EQ(g_Entities.back(), &b);
}

TEST_F(EntityTest, DestroyedMidPassIsSkippedThenDeletedInTheSamePass) {
    auto* first = Entity::Create<Probe>();
    auto* second = Entity::Create<Probe>();
    int secondUpdates = 0;
    // The first one's update kills the second before its turn.
    first->m_OnUpdate = [&] {
        if (first->m_Updates == 1) second->Destroy();
    };
    second->m_OnUpdate = [&] { ++secondUpdates; };
    Entity::UpdateAll();
    EXPECT_EQ(first->m_Updates, 1);
    EXPECT_EQ(secondUpdates, 0);
    EXPECT_FALSE(Registered(second));
    first->Destroy();
}

// The deletion pass deletes with no lock held (a destructor takes the registry's
// lock, which the update pass takes before the deletion list's): a destructor may
// destroy a live entity, which goes in the next pass, or one dying in this pass,
// which is deleted once.
TEST_F(EntityTest, ADestructorMayDestroyOtherEntities) {
    testsupport::LogCapture log;
    auto* first = Entity::Create<Probe>();
    auto* live = Entity::Create<Probe>();
    auto* dying = Entity::Create<Probe>();
    bool liveDeleted = false, dyingDeleted = false;
    live->m_OnDelete = [&] { liveDeleted = true; };
    dying->m_OnDelete = [&] { dyingDeleted = true; };
    first->m_OnDelete = [&] {
        live->Destroy();
        dying->Destroy();
    };
    first->Destroy();
    dying->Destroy();
    Entity::UpdateAll();
    EXPECT_FALSE(Registered(first));
    EXPECT_TRUE(dyingDeleted);
    EXPECT_FALSE(liveDeleted);
    EXPECT_TRUE(live->IsDead());
    EXPECT_NE(log.Text().find("is already queued"), std::string::npos) << log.Text();
    Entity::UpdateAll();
    EXPECT_TRUE(liveDeleted);
    EXPECT_FALSE(Registered(live));
}

TEST_F(EntityTest, SecondDestroyQueuesOnceAndLogs) {
    testsupport::LogCapture log;
    auto* a = Entity::Create<Probe>();
    a->Destroy();
    a->Destroy();
    {
        std::lock_guard<std::mutex> lock(g_EntitiesToDeleteMutex);
        EXPECT_EQ(std::count(g_EntitiesToDelete.begin(), g_EntitiesToDelete.end(), a), 1);
    }
    EXPECT_NE(log.Text().find("is already queued"), std::string::npos) << log.Text();
    Entity::UpdateAll();  // deleted once: a second delete would trip the sanitizers
    EXPECT_FALSE(Registered(a));
}

TEST_F(EntityTest, NullDeletionEntriesAreSkipped) {
    auto* a = Entity::Create<Probe>();
    a->Destroy();
    {
        std::lock_guard<std::mutex> lock(g_EntitiesToDeleteMutex);
        g_EntitiesToDelete.insert(g_EntitiesToDelete.begin(), nullptr);
        g_EntitiesToDelete.push_back(nullptr);
    }
    Entity::UpdateAll();
    EXPECT_FALSE(Registered(a));
    std::lock_guard<std::mutex> lock(g_EntitiesToDeleteMutex);
    EXPECT_TRUE(g_EntitiesToDelete.empty());
}

TEST_F(EntityTest, SetTransformKeepsTheSweepUnlessTeleported) {
    Probe p;
    p.Register();
    p.MoveTo(1, 0, 0, false);  // the first pose has no sweep
    EXPECT_TRUE(p.m_HasPrevious);
    EXPECT_EQ(p.m_PreviousTransform.position, math::Vec3(1, 0, 0));
    p.MoveTo(5, 0, 0, false);
    EXPECT_EQ(p.m_PreviousTransform.position, math::Vec3(1, 0, 0));
    EXPECT_EQ(p.GetTransform().position, math::Vec3(5, 0, 0));
    p.MoveTo(9, 0, 0, true);
    EXPECT_EQ(p.m_PreviousTransform.position, math::Vec3(9, 0, 0));
}

TEST_F(EntityTest, CollisionsAreToldOnceToEachOfATouchingPair) {
    struct Case {
        const char* name;
        // b's poses: where it was, where it is, and whether the second was a teleport.
        math::Vec3 from, to;
        bool teleport;
        bool bDead;
        bool expected;
    };
    // a stands at the origin, radius 1; b has radius 1 too.
    const Case cases[] = {
        {"touching at the sum of the radii", {2, 0, 0}, {2, 0, 0}, false, false, true},
        {"just apart", {2.01f, 0, 0}, {2.01f, 0, 0}, false, false, false},
        {"jumped through between two ticks", {-10, 0, 0}, {10, 0, 0}, false, false, true},
        {"teleported through", {-10, 0, 0}, {10, 0, 0}, true, false, false},
        {"dead", {0, 0, 0}, {0, 0, 0}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe a, b;
        a.Register();
        b.Register();
        a.MoveTo(0, 0, 0, false);
        b.MoveTo(c.from.x, c.from.y, c.from.z, false);
        b.MoveTo(c.to.x, c.to.y, c.to.z, c.teleport);
        if (c.bDead) b.m_Dead = true;  // dead without the deletion list: it lives on the stack
        Entity::CheckCollisions();
        if (c.expected) {
            ASSERT_EQ(a.m_Partners.size(), 1u);
            ASSERT_EQ(b.m_Partners.size(), 1u);
            EXPECT_EQ(a.m_Partners[0], &b);
            EXPECT_EQ(b.m_Partners[0], &a);
        } else {
            EXPECT_TRUE(a.m_Partners.empty());
            EXPECT_TRUE(b.m_Partners.empty());
        }
    }
}

// The pass keeps each sweep it read; a pose set since, between passes or by a
// partner's collision inside the pass, is the one that counts.
TEST_F(EntityTest, APoseSetBetweenOrDuringPassesIsTheOneCollided) {
    Probe a, b, c;
    for (Probe* p : {&a, &b, &c}) {
        p->Register();
        p->MoveTo(0, 0, 0, true);
    }
    Entity::CheckCollisions();
    EXPECT_EQ(c.m_Partners.size(), 2u);

    c.m_Partners.clear();
    c.MoveTo(50, 0, 0, true);
    Entity::CheckCollisions();
    EXPECT_TRUE(c.m_Partners.empty()) << "moved away between passes";

    c.MoveTo(0, 0, 0, true);
    for (Probe* p : {&a, &b, &c}) p->m_Partners.clear();
    // b, told first, pushes c away before a's capsule is tested against it.
    b.m_OnCollision = [&c] { c.MoveTo(100, 0, 0, true); };
    Entity::CheckCollisions();
    EXPECT_TRUE(c.m_Partners.empty()) << "pushed away inside the pass";
    ASSERT_EQ(a.m_Partners.size(), 1u);
    EXPECT_EQ(a.m_Partners[0], &b);

    // An attack sphere grows without a new pose: the next pass sees its reach.
    Probe d, e;
    d.Register();
    e.Register();
    d.MoveTo(0, 50, 0, true);
    e.MoveTo(3, 50, 0, true);
    Entity::CheckCollisions();
    EXPECT_TRUE(e.m_Partners.empty());
    d.m_Radius = 2.5f;
    Entity::CheckCollisions();
    EXPECT_EQ(e.m_Partners.size(), 1u) << "grown in place";
}

TEST_F(EntityTest, DrawsLayerByLayerAndNeverOutsideTheLayers) {
    std::vector<const Probe*> drawn;
    Probe top(&drawn, 2), middle(&drawn, 1), bottom(&drawn, 0), hidden(&drawn, 3), negative(&drawn, -1),
        dead(&drawn, 0);
    dead.m_Dead = true;
    for (Probe* p : {&top, &middle, &bottom, &hidden, &negative, &dead}) p->Register();
    Entity::DrawAll();
    const std::vector<const Probe*> expected = {&bottom, &middle, &top};
    EXPECT_EQ(drawn, expected);
}

// The render thread draws the registry every frame while the main thread makes
// entities (a rival's attack sphere mid-race): none is drawn before it is built.
TEST_F(EntityTest, TheDrawingThreadNeverDrawsAnEntityStillBeingBuilt) {
    std::atomic<int> passes{0};
    std::atomic<bool> stop{false};
    std::thread render([&] {
        while (!stop.load()) {
            Entity::DrawAll();
            passes.fetch_add(1);
        }
    });
    std::vector<SlowProbe*> made;
    for (int i = 0; i < 3; ++i) made.push_back(Entity::Create<SlowProbe>(passes));
    // Each is drawn once built: two more passes over the whole registry.
    const int after = passes.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (passes.load() < after + 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    stop.store(true);
    render.join();
    for (SlowProbe* probe : made) {
        EXPECT_FALSE(probe->m_DrawnHalfMade.load());
        EXPECT_GT(probe->m_Draws.load(), 0);
        probe->Destroy();
    }
}
