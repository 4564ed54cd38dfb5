#pragma once
#include <mutex>
#include <vector>

class MenuItem;

// A vertical list of rows. The main thread fills it; the render thread draws it
// under the same recursive lock.
class Menu {
public:
    // Set-up of the widget; the base has nothing to prepare yet.
    void InvokeSetUp() { m_SetUpDone = true; }
    void Clear() {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        m_Items.clear();
    }
    void AddItem(MenuItem* item) {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        m_Items.push_back(item);
    }

    std::recursive_mutex m_Mutex;
    std::vector<MenuItem*> m_Items;
    float m_ArrowXOffset = 0.0f;
    int m_ScaleMode = 1;
    // Height of one row, in window heights.
    float m_LineHeight = 0.04f;
    bool m_SetUpDone = false;
};
