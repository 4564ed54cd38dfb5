/*
 * Checks how a song's note and command objects behave: what fresh ones hold, how a note loops or
 * stops, how copying and moving treat its transform, and which button types count as valid. Each
 * test builds its own objects and sets their fields directly, so no state passes from one test to
 * another.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "song/SongCommand.h"
#include "song/SongNote.h"

TEST(SongNote, Defaults) {
    SongNote note;
    EXPECT_EQ(note.m_Instrument, nullptr);
    EXPECT_EQ(note.GetRate(), 1.0f);
    EXPECT_EQ(note.m_Volume, 1.0f);
    EXPECT_EQ(note.m_Voice, 0);
    EXPECT_EQ(note.m_ButtonType, -1);
    EXPECT_EQ(note.m_End, 4294967295LL);
    EXPECT_EQ(note.m_HearingType, -1);
    EXPECT_EQ(note.m_Transform, nullptr);
    EXPECT_EQ(note.m_LoopsLeft, 0);
    EXPECT_EQ(note.m_PanEnd, 0.0f);
    EXPECT_EQ(note.m_Command, nullptr);
    EXPECT_FALSE(note.m_Missed || note.m_Excluded || note.m_FromMouse);
    EXPECT_EQ(note.m_RaceValueA + note.m_RaceValueB, 0);
}

TEST(SongNote, LoopOrStop) {
    // A made-up address that is only compared, so LoopOrStop must not read through the instrument.
    auto* instrument = reinterpret_cast<Instrument*>(0x1000);
    SongNote note;
    note.m_Instrument = instrument;
    // Not 0, so a rewind to the slice's start would show up as 500.
    note.m_SliceStart = 500;
    note.m_LoopsLeft = 2;
    struct Step {
        int64_t position;
        int32_t loopsLeft;
        bool sounding;
    };
    // Two loops left become 1 and then 0, each time rewinding to 0; the third call finds none
    // left, keeps the position at 777 and clears the instrument.
    const Step steps[] = {{0, 1, true}, {0, 0, true}, {777, 0, false}};
    for (const auto& s : steps) {
        note.m_PlayPosition = 777;
        note.LoopOrStop();
        EXPECT_EQ(note.m_PlayPosition, s.position);
        EXPECT_EQ(note.m_LoopsLeft, s.loopsLeft);
        EXPECT_EQ(note.m_Instrument != nullptr, s.sounding);
    }

    SongNote forever;
    forever.m_Instrument = instrument;
    // A count of -1 does not run down, so the note still has its instrument after 100 calls.
    forever.m_LoopsLeft = -1;
    for (int i = 0; i < 100; ++i) {
        forever.m_PlayPosition = 9;
        forever.LoopOrStop();
        ASSERT_EQ(forever.m_Instrument, instrument);
        ASSERT_EQ(forever.m_PlayPosition, 0);  // from the sample's start, not the slice's
    }
}

TEST(SongNote, CopiesShareTheTransformAndMovesHandItOver) {
    SongNote note;
    note.m_Transform = std::make_shared<Transform>();
    note.m_ButtonType = 3;
    note.m_RaceValueA = 42;
    // Each count below includes the load that asks.
    {
        SongNote copy(note);
        // The three owners are note, copy and the pointer that load returns.
        EXPECT_EQ(note.m_Transform.load().use_count(), 3);
        EXPECT_EQ(copy.m_ButtonType, 3);
        EXPECT_EQ(copy.m_RaceValueA, 42);
        SongNote assigned;
        assigned.m_Transform = std::make_shared<Transform>();
        std::weak_ptr<Transform> previous = assigned.m_Transform.load();
        assigned = note;
        // Now assigned is the fourth owner.
        EXPECT_EQ(note.m_Transform.load().use_count(), 4);
        EXPECT_TRUE(previous.expired());  // the old one was released
    }
    // Both copies ended with the block, which leaves note and the load.
    EXPECT_EQ(note.m_Transform.load().use_count(), 2);
    // Taken before the move, because note's own pointer is null afterwards.
    Transform* shared = note.m_Transform.load().get();
    SongNote moved(std::move(note));
    EXPECT_EQ(note.m_Transform, nullptr);
    EXPECT_EQ(moved.m_Transform.load().get(), shared);
    EXPECT_EQ(moved.m_ButtonType, 3);
}

TEST(SongNote, ValidButtons) {
    struct Case {
        int type;
        bool valid;
    };
    for (const Case& c : {Case{-1, false}, Case{10, false}, Case{0, true}, Case{9, true}, Case{4, true}})
        EXPECT_EQ(IsValidButton(c.type), c.valid) << c.type;
}

TEST(SongCommand, Construction) {
    SongCommand command(88200, Position(4.0f));
    EXPECT_EQ(command.GetTime(), 88200);
    EXPECT_EQ(command.m_Position.value, 4.0f);
    EXPECT_EQ(command.m_Index, 0);
    EXPECT_EQ(command.m_NoteCount, 0);
    EXPECT_EQ(command.m_BarNumber, -1);
    EXPECT_FALSE(command.m_LastOfBar || command.m_Clap || command.m_GeneratorFlag);
    EXPECT_TRUE(command.m_Notes.empty());
}
