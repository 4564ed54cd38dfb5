#include "platform/ServerTimeMap.h"

#include <gtest/gtest.h>

using platform::ServerTimeMap;

namespace {

struct ProbeCase {
    const char* what;
    uint32_t serverMs;
    uint64_t sentUs, receivedUs;
    int64_t width;         // of the bounds after this probe
    uint64_t nextProbeUs;  // how soon the map wants the next
};

}  // namespace

// Keys are stamped with the middle of the offset's bounds, so a slow first round
// trip (a busy machine at start-up) puts every stamp up to half its width off
// until a quicker probe closes them: the map asks for probes soon until then.
// The local clock here runs 2 s ahead of the server's.
TEST(ServerTimeMap, ProbesComeSoonWhileTheBoundsAreWideThenOnceASecond) {
    ServerTimeMap map;
    EXPECT_EQ(map.Uncertainty(), -1);
    EXPECT_EQ(map.ProbeIntervalUs(), ServerTimeMap::kLooseProbeIntervalUs) << "no probe yet";
    map.Observe(1000, 3'003'000);
    EXPECT_EQ(map.Uncertainty(), -1);
    EXPECT_EQ(map.ProbeIntervalUs(), ServerTimeMap::kLooseProbeIntervalUs) << "events alone bound one side";

    const ProbeCase cases[] = {
        {"a round trip of 5 ms", 1050, 3'049'000, 3'054'000, 5000, ServerTimeMap::kLooseProbeIntervalUs},
        {"one of 3 ms", 1100, 3'099'500, 3'102'500, 4000, ServerTimeMap::kLooseProbeIntervalUs},
        {"a quick one", 1150, 3'149'700, 3'150'300, 1600, ServerTimeMap::kProbeIntervalUs},
        {"a slow one later changes nothing", 1200, 3'195'000, 3'205'000, 1600, ServerTimeMap::kProbeIntervalUs},
    };
    for (const ProbeCase& c : cases) {
        map.Probe(c.serverMs, c.sentUs, c.receivedUs);
        EXPECT_EQ(map.Uncertainty(), c.width) << c.what;
        EXPECT_EQ(map.ProbeIntervalUs(), c.nextProbeUs) << c.what;
    }
    // Once tight, a key's stamp lies within a millisecond of its true time.
    const uint64_t stamp = map.ToLocal(1300, 3'305'000);
    EXPECT_GE(stamp, 3'299'000u);
    EXPECT_LE(stamp, 3'301'000u);
}
