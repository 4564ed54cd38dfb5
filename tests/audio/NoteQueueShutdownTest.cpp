// What the note queue still holds when the game ends without a mixer to take it.
#include <gtest/gtest.h>

#include "audio/Instrument.h"
#include "audio/Mixer.h"
#include "audio/PlayInstrument.h"
#include "core/GameHelpers.h"

namespace {

class DeletionCountingInstrument : public Instrument {
public:
    explicit DeletionCountingInstrument(int* deletions) : Instrument("watched", "", nullptr, true), m_Deletions(deletions) {}
    ~DeletionCountingInstrument() override { ++*m_Deletions; }
    int* m_Deletions;
};

}  // namespace

TEST(NoteQueueShutdown, RetiredInstrumentsAreDeletedOnceAndTheQueueEmpties) {
    DeleteRetiredInstruments();
    int deletions = 0;
    auto* title = new DeletionCountingInstrument(&deletions);
    DeletionCountingInstrument played(&deletions);
    // The title music started, then its stop (retire) request twice, and a plain play.
    PlayInstrumentPanned(title, 3, 1.0f, -1, false, 0.0f);
    PlayInstrumentPanned(title, 3, 1.0f, -1, true, 0.0f);
    PlayInstrumentPanned(title, 3, 1.0f, -1, true, 0.0f);
    PlayInstrumentPanned(&played, 4, 1.0f, 0, false, 0.0f);
    EXPECT_EQ(DropQueuedNotes(), 4u);
    EXPECT_EQ(g_NoteQueue.size_approx(), 0u);
    EXPECT_EQ(deletions, 0);
    DeleteRetiredInstruments();
    EXPECT_EQ(deletions, 1);  // the retired one, once; the played one is not the queue's
    EXPECT_EQ(DropQueuedNotes(), 0u);
}
