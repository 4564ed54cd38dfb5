/*
 * Checks which registered objects the static passes of GraphicsBase visit, in what order, and
 * during which part of an object's life. The test objects enter the registry at the end of their
 * constructor and leave it at the start of their destructor, so a pass reaches them with no
 * further set-up. One kind writes each call into a vector owned by the test, which turns selection
 * and order into a comparison of strings. The other carries a magic number that holds only while
 * it is registered, and counts bad visits in an atomic shared by the threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "graphics/GraphicsBase.h"

namespace {

// Records what the passes do to it, in one shared journal.
class Probe : public GraphicsBase {
public:
    explicit Probe(std::vector<std::string>* journal, int pass = 1, std::string name = "")
        : m_Journal(journal), m_Pass(pass), m_Name(std::move(name)) {
        // Comes last: from here on a pass may call the overrides, which read the three members.
        Register();
    }
    // Unregisters here and not in a base destructor, where virtual calls would no longer reach
    // these overrides.
    ~Probe() override { Unregister(); }
    void ReleaseGpu() override { Note("release"); }
    void CreateGpu() override { Note("create"); }
    void Preload() override { Note("preload"); }
    void FreeCpuCopy() override { Note("free"); }
    int RecreatePass() override { return m_Pass; }

private:
    void Note(const char* what) {
        if (m_Journal) m_Journal->push_back(m_Name + ":" + what);
    }
    std::vector<std::string>* m_Journal;
    int m_Pass;
    std::string m_Name;
};

std::atomic<int> g_BrokenVisits{0};

class Whole : public GraphicsBase {
public:
    Whole() {
        // Gives the passing thread a chance to run while m_Magic is still 0, so a visit that came
        // too early would be counted.
        std::this_thread::yield();
        m_Magic = 0x600DF00D;
        Register();
    }
    ~Whole() override {
        Unregister();
        m_Magic = 0;
        std::this_thread::yield();
    }
    void ReleaseGpu() override {
        if (m_Magic.load() != 0x600DF00D) g_BrokenVisits.fetch_add(1);
    }
    // Shares the check, so each of the three passes run below looks at the magic number.
    void CreateGpu() override { ReleaseGpu(); }
    void Shutdown() override { ReleaseGpu(); }
    std::atomic<uint32_t> m_Magic{0};
};

}  // namespace

TEST(TagFilter, MatchTable) {
    struct Case {
        std::vector<std::string> tags;
        std::set<std::string> include;
        std::set<std::string> exclude;
        bool matches;
    };
    // An empty include set admits any object, even one without tags; otherwise one shared tag is
    // enough. {"sanity", "bitmap"} passes include {"bitmap"} although "sanity" is not listed.
    const Case cases[] = {
        {{}, {}, {}, true},
        {{}, {}, {"permanent"}, true},
        {{}, {"bitmap"}, {}, false},
        {{"bitmap"}, {"bitmap"}, {}, true},
        {{"bitmap", "permanent"}, {"bitmap"}, {"permanent"}, false},
        {{"bitmap"}, {"bitmap"}, {"bitmap"}, false},  // exclusion wins
        {{"sanity"}, {"bitmap"}, {}, false},
        {{"sanity", "bitmap"}, {"bitmap"}, {"permanent"}, true},
        {{"barriers"}, {}, {"permanent"}, true},
    };
    for (const Case& c : cases) {
        Probe probe(nullptr);
        probe.AddTags(c.tags);
        TagFilter filter{c.include, c.exclude};
        EXPECT_EQ(probe.MatchesFilter(&filter), c.matches) << "tags " << c.tags.size();
        EXPECT_TRUE(probe.MatchesFilter(nullptr));
    }
}

TEST(GraphicsRegistry, TagAddedTwiceIsKeptOnce) {
    Probe probe(nullptr);
    probe.AddTags({"bitmap", "permanent"});
    probe.AddTags({"bitmap"});
    EXPECT_EQ(probe.Tags().size(), 2u);
}

TEST(GraphicsRegistry, PassesActOnMatchingObjectsAndNullReleasesAll) {
    std::vector<std::string> journal;
    Probe untagged(&journal, 1, "u");
    Probe bitmap(&journal, 1, "b");
    bitmap.AddTags({"bitmap"});
    Probe permanent(&journal, 1, "p");
    permanent.AddTags({"bitmap", "permanent"});
    TagFilter songAssets{{"bitmap"}, {"permanent"}};

    GraphicsBase::UnloadMatching(&songAssets);
    EXPECT_EQ(journal, (std::vector<std::string>{"b:free", "b:release"}));
    journal.clear();
    GraphicsBase::PreloadMatching(&songAssets);
    EXPECT_EQ(journal, (std::vector<std::string>{"b:preload"}));
    journal.clear();
    GraphicsBase::ReleaseMatching(nullptr);
    // The order in which one pass visits different objects is left open, so the names are sorted
    // first.
    std::sort(journal.begin(), journal.end());
    EXPECT_EQ(journal, (std::vector<std::string>{"b:release", "p:release", "u:release"}));
}

TEST(GraphicsRegistry, RecreateAllBuildsFontsBeforeTextsWhateverTheAddresses) {
    std::vector<std::string> journal;
    // Heap objects in both address orders.
    std::vector<std::unique_ptr<Probe>> objects;
    for (int i = 0; i < 8; ++i) objects.push_back(std::make_unique<Probe>(&journal, i % 2, i % 2 ? "text" : "font"));
    GraphicsBase::RecreateAll();
    // Stops here on a short journal, since the loops below index eight entries.
    ASSERT_EQ(journal.size(), 8u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(journal[i], "font:create");
    for (size_t i = 4; i < 8; ++i) EXPECT_EQ(journal[i], "text:create");
}

TEST(GraphicsRegistry, ObjectsEnterAfterTheirConstructorAndLeaveBeforeTheirDestructor) {
    // Passes on one thread while others build and destroy objects: a visited
    // object is always whole. The shut-down pass too: loader threads may still
    // build objects when the game ends.
    std::atomic<bool> stop{false};
    std::vector<std::thread> builders;
    for (int t = 0; t < 3; ++t)
        builders.emplace_back([&] {
            while (!stop.load()) {
                std::vector<std::unique_ptr<Whole>> batch;
                for (int i = 0; i < 20; ++i) batch.push_back(std::make_unique<Whole>());
            }
        });
    for (int pass = 0; pass < 2000; ++pass) {
        GraphicsBase::ReleaseMatching(nullptr);
        GraphicsBase::RecreateAll();
        GraphicsBase::ShutdownAll();
    }
    // Must precede the joins: the builders loop until they see it, and join would otherwise never
    // return.
    stop = true;
    for (auto& b : builders) b.join();
    EXPECT_EQ(g_BrokenVisits.load(), 0);
}
