// A rig's clock: published records in a ring of ten, read without a lock.
#include <cstdlib>

#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"

namespace {

// The fields of a published slot are written again only by the tenth
// publication after it; a reader that copies in time sees one whole record.
ClockRecord CopyRecord(const ClockRecord* r) {
    return {RelaxedLoad(r->start), RelaxedLoad(r->rate), RelaxedLoad(r->base)};
}

}  // namespace

int64_t Car::ClockToSamples(const ClockRecord& r, int64_t t) {
    // In whole samples, truncated toward zero: single precision would skip
    // sample counts past 2^24 and miss the threshold of SyncClock.
    return r.base + (t - r.start) * r.rate / 44100;
}

float Car::ClockToPosition(const LateralRecord& r, int64_t t) {
    return r.base + static_cast<float>(t - r.start) / 44100.0f * r.rate;
}

ClockRecord Car::CurrentClockRecord() const { return CopyRecord(m_CurrentClock.load()); }

int64_t Car::ToCarTime(int64_t t) const {
    if (RelaxedLoad(m_PlayerIndex) >= 0) return t;
    return ClockToSamples(CurrentClockRecord(), t);
}

void Car::Publish(int64_t start, int64_t rate, int64_t base) {
    int32_t index = m_ClockRingIndex.fetch_add(1) + 1;
    if (index >= 10) {
        m_ClockRingIndex.exchange(0);
        index = 0;
    }
    ClockRecord& slot = m_ClockRing[index];
    RelaxedStore(slot.start, start);
    RelaxedStore(slot.rate, rate);
    RelaxedStore(slot.base, base);
    // A full barrier: whoever sees the new pointer sees the fields above.
    m_CurrentClock.exchange(&slot);
}

void Car::SyncClock(int64_t t, int64_t rigTime, int64_t rate) {
    const ClockRecord inForce = CurrentClockRecord();
    const int64_t expected = ToCarTime(t);
    if (std::llabs(rigTime - expected) < 100 && inForce.rate == rate) return;
    Publish(t, rate, rigTime);
}

void Car::SetClock(int64_t rigTime) {
    const Game* game = Game::Get();
    const int64_t tick = game ? game->m_TickSample : 0;
    Publish(tick, CurrentClockRecord().rate, rigTime);
}

void Car::TakeLatestLateral() {
    for (LateralRecord record; m_LateralQueue.try_dequeue(record);) m_LateralDrawn = record;
}
