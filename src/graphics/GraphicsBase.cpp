#include "graphics/GraphicsBase.h"

std::mutex g_GraphicsMutex;

namespace {

thread_local int t_PassDepth = 0;
thread_local std::vector<std::function<void()>> t_AfterPass;

// The registry lock for one pass; work deferred during it runs once it is let go.
class RegistryPass {
public:
    RegistryPass() : m_Lock(g_GraphicsMutex) { ++t_PassDepth; }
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

std::set<GraphicsBase*>& GraphicsBase::LiveObjects() {
    // Never freed: objects with static lifetime may unregister after exit began.
    static auto* objects = new std::set<GraphicsBase*>();
    return *objects;
}

size_t GraphicsBase::LiveCount() {
    std::lock_guard<std::mutex> lock(g_GraphicsMutex);
    return LiveObjects().size();
}

GraphicsBase::~GraphicsBase() { Unregister(); }

void GraphicsBase::Register() {
    std::lock_guard<std::mutex> lock(g_GraphicsMutex);
    if (m_Registered) return;
    LiveObjects().insert(this);
    m_Registered = true;
}

void GraphicsBase::Unregister() {
    std::lock_guard<std::mutex> lock(g_GraphicsMutex);
    if (!m_Registered) return;
    LiveObjects().erase(this);
    m_Registered = false;
}

void GraphicsBase::AddTags(const std::vector<std::string>& tags) {
    std::lock_guard<std::mutex> lock(g_GraphicsMutex);
    for (const std::string& tag : tags) m_Tags.insert(tag);
}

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
    for (int pass = 0; pass < 2; ++pass)
        for (GraphicsBase* object : LiveObjects())
            if (object->RecreatePass() == pass) object->CreateGpu();
}

void GraphicsBase::ShutdownAll() {
    // Loader threads (background images, say) may still register objects at exit.
    RegistryPass pass;
    for (GraphicsBase* object : LiveObjects()) object->Shutdown();
}
