#pragma once
#include <string>
#include <vector>

// While one is alive on a thread, the texts that thread logs are kept in it
// instead of queued, so that work done side by side can log in the order a
// serial run would. Take() ends the holding and hands the texts over; the
// destructor ends it and logs what was not taken. Crash reports (TryLog) are
// never held.
class HeldLog {
public:
    HeldLog();
    ~HeldLog();
    HeldLog(const HeldLog&) = delete;
    HeldLog& operator=(const HeldLog&) = delete;

    std::vector<std::string> Take();
    // The holder of the calling thread, or null.
    static HeldLog* Current();
    void Keep(const std::string& text) { m_Texts.push_back(text); }

private:
    std::vector<std::string> m_Texts;
    HeldLog* m_Outer = nullptr;
    bool m_Active = true;
};
