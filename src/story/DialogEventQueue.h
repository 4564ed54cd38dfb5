#pragma once
#include <mutex>
#include <string>
#include <vector>

// Dialog events raised off the main thread (a dialog box ending in the render
// thread's particle pass, an objective evaluated for drawing). They wait here
// until the main thread fires them before its next 60 Hz tick, because firing
// reads the race dialog list and writes rig fields the main thread owns.
class DialogEventQueue {
public:
    void Push(const std::string& name) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Names.push_back(name);
    }
    // Everything queued so far, oldest first; the queue is left empty.
    std::vector<std::string> TakeAll() {
        std::vector<std::string> taken;
        std::lock_guard<std::mutex> lock(m_Mutex);
        taken.swap(m_Names);
        return taken;
    }

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Names;
};
