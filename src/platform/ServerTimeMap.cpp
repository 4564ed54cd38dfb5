#include "platform/ServerTimeMap.h"

#include <algorithm>

namespace platform {

namespace {
// Bounds further apart than the truth allows by this much mean the clocks moved.
constexpr int64_t kContradictionUs = 2000;
}  // namespace

int64_t ServerTimeMap::Extend(uint32_t serverMs) {
    if (!m_HaveServer) {
        m_HaveServer = true;
        m_LastRaw = serverMs;
        m_LastExtended = serverMs;
        return m_LastExtended;
    }
    // The server's counter wraps every 49.7 days; steps either way are short.
    const int32_t step = static_cast<int32_t>(serverMs - m_LastRaw);
    const int64_t extended = m_LastExtended + step;
    if (step > 0) {
        m_LastRaw = serverMs;
        m_LastExtended = extended;
    }
    return extended;
}

void ServerTimeMap::Check(int64_t newestLower, int64_t newestUpper) {
    if (m_HaveLower && m_HaveUpper && m_Lower > m_Upper + kContradictionUs) {
        m_Lower = newestLower;
        m_Upper = newestUpper;
        m_HaveLower = newestLower <= newestUpper;
    }
}

void ServerTimeMap::Observe(uint32_t serverMs, uint64_t receivedUs) {
    // The event happened within [serverMs, serverMs + 1) ms of server time and
    // before it was received.
    const int64_t upper = static_cast<int64_t>(receivedUs) - Extend(serverMs) * 1000;
    m_Upper = m_HaveUpper ? std::min(m_Upper, upper) : upper;
    m_HaveUpper = true;
    Check(m_Lower, upper);
}

void ServerTimeMap::Probe(uint32_t serverMs, uint64_t sentUs, uint64_t receivedUs) {
    const int64_t server = Extend(serverMs) * 1000;
    const int64_t lower = static_cast<int64_t>(sentUs) - server - 1000;
    const int64_t upper = static_cast<int64_t>(receivedUs) - server;
    m_Lower = m_HaveLower ? std::max(m_Lower, lower) : lower;
    m_Upper = m_HaveUpper ? std::min(m_Upper, upper) : upper;
    m_HaveLower = m_HaveUpper = true;
    Check(lower, upper);
}

uint64_t ServerTimeMap::ToLocal(uint32_t serverMs, uint64_t receivedUs) {
    const int64_t server = Extend(serverMs) * 1000;
    int64_t local = static_cast<int64_t>(receivedUs);
    if (m_HaveUpper) {
        int64_t offset = m_Upper;
        // The middle of the bounds once both are known.
        if (m_HaveLower && m_Lower <= m_Upper) offset = m_Lower + (m_Upper - m_Lower) / 2;
        local = std::min(local, server + offset);
    }
    uint64_t mapped = static_cast<uint64_t>(std::max<int64_t>(local, 0));
    mapped = std::max(mapped, m_LastMapped);
    m_LastMapped = mapped;
    return mapped;
}

int64_t ServerTimeMap::Uncertainty() const {
    if (!m_HaveLower || !m_HaveUpper) return -1;
    return m_Upper - m_Lower;
}

bool ServerTimeMap::Tight() const {
    const int64_t width = Uncertainty();
    return width >= 0 && width <= kTightUs;
}

uint64_t ServerTimeMap::ProbeIntervalUs() const { return Tight() ? kProbeIntervalUs : kLooseProbeIntervalUs; }

}  // namespace platform
