#pragma once
#include <memory>

#include "graphics/Model.h"
#include "library/RecordingCanvas.h"
#include "library/SongSelectionAssets.h"
#include "library/TrackListSupport.h"
#include "platform/Time.h"

// A track-list test drawing onto a recording canvas in a 1280 x 720 window
// (16:10 area 1152 wide), with a game clock that moves only when told to and
// the lock and medal models present.
class CardTest : public TrackListTest {
protected:
    void SetUp() override {
        TrackListTest::SetUp();
        m_ClockGuard = std::make_unique<platform::ScopedClockSource>(&m_Clock);
        m_Game->m_ClockStartUs = 0;
        SetWindow(1280, 720);
        m_Game->m_RaceMode = 1;
        m_Game->m_LockModel = std::make_unique<Model>(4);
        for (auto& medal : m_Game->m_MedalModels) medal = std::make_unique<Model>(4);
    }
    void TearDown() override {
        // A list's set-up counts the songs into this shared text; start-up leaves it empty.
        g_TrackCountText.SetString("");
        m_ClockGuard.reset();
        TrackListTest::TearDown();
    }
    void SetWindow(int w, int h) {
        m_Game->m_windowWidth = w;
        m_Game->m_windowHeight = h;
        m_Game->m_LayoutWidth = static_cast<int>(1.6f * static_cast<float>(h));
    }
    // The game clock at ms.
    void At(int32_t ms) { m_Clock.SetNowUs(static_cast<uint64_t>(ms) * 1000); }

    platform::FakeClock m_Clock{10'000'000};
    std::unique_ptr<platform::ScopedClockSource> m_ClockGuard;
    RecordingCanvas m_Canvas;
};
