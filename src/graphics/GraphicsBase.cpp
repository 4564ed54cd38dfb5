/*
 * Keeps the live graphics objects in an intrusive doubly linked list and walks it to preload,
 * unload, release, recreate or shut them down. Each walk holds g_GraphicsMutex through a
 * RegistryPass and calls the objects' virtual methods under it, so an override that registers,
 * unregisters or tags an object on the same thread would lock the mutex twice. Work handed to
 * RunOutsideRegistryPass during a walk waits in a per-thread list until the mutex is released.
 */
#include "graphics/GraphicsBase.h"

std::mutex g_GraphicsMutex;

namespace {

thread_local int t_PassDepth = 0;
thread_local std::vector<std::function<void()>> t_AfterPass;

// The registry lock for one pass; work deferred during it runs once it is let go.
class RegistryPass {
public:
    RegistryPass() : m_Lock(g_GraphicsMutex) { ++t_PassDepth; }
    // The depth drops and the lock opens before the work runs, so a work item may build graphics
    // objects or start a pass of its own. Swapping the list into a local keeps the loop valid if
    // such a pass queues and drains more work.
    ~RegistryPass() {
        --t_PassDepth;
        m_Lock.unlock();
        if (t_PassDepth > 0) return;
        std::vector<std::function<void()>> work;
        work.swap(t_AfterPass);
        for (auto& w : work) w();
    }
    RegistryPass(const RegistryPass&) = delete;
    RegistryPass& operator=(const RegistryPass&) = delete;

private:
    std::unique_lock<std::mutex> m_Lock;
};

}  // namespace

void GraphicsBase::RunOutsideRegistryPass(std::function<void()> work) {
    if (t_PassDepth > 0) t_AfterPass.push_back(std::move(work));
    else work();
}

namespace {
// The registry's first object and its size; both under g_GraphicsMutex. Plain
// values, so objects with static lifetime may still leave it after exit began.
GraphicsBase* g_FirstLiveObject = nullptr;
size_t g_LiveObjectCount = 0;
}  // namespace

GraphicsBase::LiveRange::Iterator GraphicsBase::LiveRange::begin() const { return Iterator(g_FirstLiveObject); }

size_t GraphicsBase::LiveCount() {
    std::lock_guard<std::mutex> lock(g_GraphicsMutex);
    return g_LiveObjectCount;
}

GraphicsBase::~GraphicsBase() { Unregister(); }

void GraphicsBase::Register() {
    std::lock_guard<std::mutex> lock(g_GraphicsMutex);
    if (m_Registered) return;
    m_RegistryPrev = nullptr;
    // New objects join at the head, so a pass meets the newest first; nothing may rely on creation
    // order.
    m_RegistryNext = g_FirstLiveObject;
    if (g_FirstLiveObject) g_FirstLiveObject->m_RegistryPrev = this;
    g_FirstLiveObject = this;
    ++g_LiveObjectCount;
    m_Registered = true;
}

void GraphicsBase::Unregister() {
    std::lock_guard<std::mutex> lock(g_GraphicsMutex);
    // Makes the base destructor's call harmless after a derived class has already left the list.
    if (!m_Registered) return;
    if (m_RegistryPrev) m_RegistryPrev->m_RegistryNext = m_RegistryNext;
    else g_FirstLiveObject = m_RegistryNext;
    if (m_RegistryNext) m_RegistryNext->m_RegistryPrev = m_RegistryPrev;
    m_RegistryPrev = m_RegistryNext = nullptr;
    --g_LiveObjectCount;
    m_Registered = false;
}

void GraphicsBase::AddTags(const std::vector<std::string>& tags) {
    std::lock_guard<std::mutex> lock(g_GraphicsMutex);
    for (const std::string& tag : tags) m_Tags.insert(tag);
}

// Exclusion wins: with include {a} and exclude {b}, an object tagged a and b is refused. An object
// without tags matches only when include is empty.
bool GraphicsBase::MatchesFilter(const TagFilter* filter) const {
    if (!filter) return true;
    for (const std::string& tag : m_Tags)
        if (filter->exclude.count(tag)) return false;
    if (filter->include.empty()) return true;
    for (const std::string& tag : m_Tags)
        if (filter->include.count(tag)) return true;
    return false;
}

void GraphicsBase::PreloadMatching(const TagFilter* filter) {
    RegistryPass pass;
    for (GraphicsBase* object : LiveObjects())
        if (object->MatchesFilter(filter)) object->Preload();
}

void GraphicsBase::UnloadMatching(const TagFilter* filter) {
    RegistryPass pass;
    for (GraphicsBase* object : LiveObjects()) {
        if (!object->MatchesFilter(filter)) continue;
        object->FreeCpuCopy();
        object->ReleaseGpu();
    }
}

void GraphicsBase::ReleaseMatching(const TagFilter* filter) {
    RegistryPass pass;
    for (GraphicsBase* object : LiveObjects())
        if (object->MatchesFilter(filter)) object->ReleaseGpu();
}

void GraphicsBase::RecreateAll() {
    RegistryPass lock;
    // Two full sweeps, because list order says nothing about dependencies. An object whose
    // RecreatePass is neither 0 nor 1 is not recreated.
    for (int pass = 0; pass < 2; ++pass)
        for (GraphicsBase* object : LiveObjects())
            if (object->RecreatePass() == pass) object->CreateGpu();
}

void GraphicsBase::ShutdownAll() {
    // Loader threads (background images, say) may still register objects at exit.
    RegistryPass pass;
    for (GraphicsBase* object : LiveObjects()) object->Shutdown();
}
