/*
 * A thread-local pointer names the innermost holder; Take() puts the outer one back before the
 * destructor logs, so the texts are not kept here again.
 */
#include "core/HeldLog.h"

#include "core/Logger.h"

namespace {
thread_local HeldLog* t_HeldLog = nullptr;
}  // namespace

HeldLog::HeldLog() : m_Outer(t_HeldLog) { t_HeldLog = this; }

HeldLog::~HeldLog() {
    for (const std::string& text : Take()) Logger::Get().Log(text);
}

std::vector<std::string> HeldLog::Take() {
    if (m_Active) {
        m_Active = false;
        if (t_HeldLog == this) t_HeldLog = m_Outer;
    }
    std::vector<std::string> texts;
    texts.swap(m_Texts);
    return texts;
}

HeldLog* HeldLog::Current() { return t_HeldLog; }
