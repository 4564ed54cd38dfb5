#pragma once
#include <cstdint>

namespace platform {

// Maps the X server's millisecond time (32 bits, wrapping) to the local clock in
// microseconds. The offset between the two clocks is bounded from both sides:
// an event is never received before it happened (an upper bound, from every
// event), and a round trip's answer is never stamped before its request was
// sent (a lower bound, from the probes). The estimate is the middle of the
// tightest bounds seen; when they contradict each other (the server's clock
// jumped) it starts again from the newest. Mapped times never run backwards and
// never lie after the moment they were received.
class ServerTimeMap {
public:
    // An event stamped `serverMs` was taken off the connection at `receivedUs`.
    void Observe(uint32_t serverMs, uint64_t receivedUs);
    // A request sent at `sentUs` was answered with `serverMs`, read at `receivedUs`.
    void Probe(uint32_t serverMs, uint64_t sentUs, uint64_t receivedUs);
    // The local time of server time `serverMs`, received at `receivedUs`.
    uint64_t ToLocal(uint32_t serverMs, uint64_t receivedUs);
    // Width of the offset's bounds in microseconds; -1 while either is missing.
    int64_t Uncertainty() const;
    // Both bounds known and within `kTightUs` of each other.
    bool Tight() const;
    // How long after a probe the next is wanted: soon while the bounds are wide
    // (a round trip on a busy machine can take milliseconds, and the estimate is
    // their middle), then once a second to follow the clocks' drift.
    uint64_t ProbeIntervalUs() const;

    static constexpr int64_t kTightUs = 2000;
    static constexpr uint64_t kLooseProbeIntervalUs = 50000;
    static constexpr uint64_t kProbeIntervalUs = 1000000;

private:
    int64_t Extend(uint32_t serverMs);
    void Check(int64_t newestLower, int64_t newestUpper);

    bool m_HaveServer = false;
    uint32_t m_LastRaw = 0;
    int64_t m_LastExtended = 0;
    bool m_HaveUpper = false, m_HaveLower = false;
    int64_t m_Upper = 0, m_Lower = 0;  // local µs minus server µs
    uint64_t m_LastMapped = 0;
};

}  // namespace platform
