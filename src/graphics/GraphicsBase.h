#pragma once
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Which objects a registry pass acts on: an object must carry one of `include`
// (unless it is empty) and none of `exclude`.
struct TagFilter {
    std::set<std::string> include;
    std::set<std::string> exclude;
};

// Guards the registry of live GPU objects: every registration, removal and pass
// holds it. Not recursive: nothing a pass calls may build or
// destroy a GPU object.
extern std::mutex g_GraphicsMutex;

// Base of every object owning OpenGL or windowing-library resources. Objects are
// built on any thread; their GL work happens on the render thread, which reaches
// them all through the registry.
//
// Registration: a pass must never see an object half-built or half-destroyed, so
// the most-derived class calls Register() as the last step of its constructor and
// Unregister() as the first step of its destructor. The base destructor
// unregisters too, as a backstop; both are idempotent.
class GraphicsBase {
public:
    GraphicsBase() = default;
    virtual ~GraphicsBase();
    GraphicsBase(const GraphicsBase&) = delete;
    GraphicsBase& operator=(const GraphicsBase&) = delete;

    virtual unsigned int GetMemoryUsage() { return 0; }
    virtual void Preload() {}
    virtual void FreeCpuCopy() {}
    virtual void ReleaseGpu() = 0;
    virtual void Reload() {}
    virtual void CreateGpu() = 0;
    virtual void Shutdown() {}
    // Recreation order: 0 before 1 (fonts before the texts that use them).
    virtual int RecreatePass() { return 1; }

    // Adds tags; one already present is kept once. Callers tag right after
    // building the object; later changes take the registry lock.
    void AddTags(const std::vector<std::string>& tags);
    const std::set<std::string>& Tags() const { return m_Tags; }

    bool MatchesFilter(const TagFilter* filter) const;

    // The passes. The filter stays the caller's; null matches every object.
    static void PreloadMatching(const TagFilter* filter);
    static void UnloadMatching(const TagFilter* filter);
    static void ReleaseMatching(const TagFilter* filter);
    static void RecreateAll();
    // Without the lock: only when no other thread builds or destroys GPU objects.
    static void ShutdownAll();

    // Runs the work now, or, on a thread inside one of the passes above (which
    // hold the registry lock), once the pass has let go of it: work that builds a
    // graphics object (a screen message's text) would otherwise wait on itself.
    static void RunOutsideRegistryPass(std::function<void()> work);

    // The registry: every live object, linked through the objects themselves so
    // that joining and leaving it allocate nothing and hold the lock only for a
    // few pointer writes. Iterate it under g_GraphicsMutex only.
    class LiveRange {
    public:
        class Iterator {
        public:
            explicit Iterator(GraphicsBase* at) : m_At(at) {}
            GraphicsBase* operator*() const { return m_At; }
            Iterator& operator++() {
                m_At = m_At->m_RegistryNext;
                return *this;
            }
            bool operator!=(const Iterator& other) const { return m_At != other.m_At; }

        private:
            GraphicsBase* m_At;
        };
        Iterator begin() const;
        Iterator end() const { return Iterator(nullptr); }
    };
    static LiveRange LiveObjects() { return {}; }
    static size_t LiveCount();

protected:
    void Register();
    void Unregister();
    // A constructor's own tags, before Register(): no other thread can see the
    // object yet, so no lock is taken (objects built by the thousand contend).
    void AddTagBeforeRegister(const char* tag) { m_Tags.insert(tag); }

private:
    std::set<std::string> m_Tags;
    bool m_Registered = false;
    GraphicsBase* m_RegistryPrev = nullptr;
    GraphicsBase* m_RegistryNext = nullptr;
};
