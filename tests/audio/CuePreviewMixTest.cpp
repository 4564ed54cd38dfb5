// The audible cues options' previews as the mixer plays them: the cue's panning
// moves it from the left channel to the right one.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "MixerTestSupport.h"
#include "screens/AudioCuesScreen.h"

namespace {

class CuePreviewMixTest : public MixerHarness {};

}  // namespace

TEST_F(CuePreviewMixTest, PanningMovesTheCueFromLeftToRight) {
    // A constant cue long enough for every step.
    auto frames = std::make_unique<uint32_t[]>(200000);
    // Both 16-bit halves of a frame hold 8000, so any difference between the sides comes from the
    // panning and not from the sample.
    for (uint32_t i = 0; i < 200000; ++i)
        frames[i] = static_cast<uint32_t>(static_cast<uint16_t>(8000)) | (static_cast<uint32_t>(8000) << 16);
    m_Game->m_CueKits[0][0] =
        std::make_unique<Instrument>("cnr_kick", "cnr_kick.wav",
                                     std::make_unique<Sample>(m_Song.get(), std::move(frames), 200000u), true);
    AudioCuesScreen screen;
    screen.SetUp();
    // The preview plays the selected cue, so the panning item's own row has to be selected first.
    const int panningRow = screen.m_CuePanningItems[0].m_Index;
    screen.m_Menu.SetSelected(panningRow, false);
    // Lower than any possible share, so the first step passes the rising check.
    double previousShare = -1.0;
    for (int p = -5; p <= 5; ++p) {
        SCOPED_TRACE(p);
        screen.m_CuePanningItems[0].SetValue(p);
        AudioCuesScreen::PreviewSelectedCue(&screen, &screen.m_CuePanningItems[0]);
        const std::vector<float> out = Mix(2000);
        double left = 0.0, right = 0.0;
        // The output alternates left and right. The start index must be even, or the two sums
        // would trade places.
        for (size_t i = 500; i + 1 < out.size(); i += 2) {
            left += std::fabs(out[i]);
            right += std::fabs(out[i + 1]);
        }
        ASSERT_GT(left + right, 0.0) << "the preview is heard";
        // 0 is all left, 0.5 the middle and 1 all right. The ASSERT above also keeps this from
        // dividing by zero.
        const double share = right / (left + right);
        EXPECT_GT(share, previousShare) << "the right share rises with every step";
        if (p == -5) EXPECT_LT(share, 0.02);
        if (p == 0) EXPECT_NEAR(share, 0.5, 0.02);
        if (p == 5) EXPECT_GT(share, 0.98);
        previousShare = share;
    }
    m_Game->m_TitleMusicPlayer.m_WantedPath.clear();
}
