// KORVANE_SMOKE_RACE=tap: the game runs as main runs it and a test drives it by
// keys. Every main-loop iteration a listener takes what the null device has
// played and cuts it into sounds: a sound starts with the first 10 ms block
// whose peak is above the noise floor and ends after 200 ms without one. Each
// sound is logged once it ends,
//   "smoke tap: sound on <screen> ms <length> left <EL> right <ER> peak <P>",
// with the screen current when it started and the energy of each channel (sum
// of squares of the samples, full scale 1, ends of silence left out); a sound
// that goes on (music) is logged every second as "smoke tap: sounding on ...".
// Every 400 ms of the device's own silence is logged as
//   "smoke tap: quiet on <screen> ms <silence so far>",
// so a test knows a key's sounds are over by what was played, not by a sleep.
#include "programs/SmokeTap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/Game.h"
#include "core/GameMain.h"
#include "core/Logger.h"
#include "core/SeasonalEvent.h"
#include "platform/NullAudioDevice.h"
#include "ui/Screen.h"

namespace {

class TapListener : public SeasonalEvent {
public:
    void Update() override {
        const std::vector<int16_t> heard = platform::NullDeviceCapture().Take();
        m_Pending.insert(m_Pending.end(), heard.begin(), heard.end());
        size_t at = 0;
        for (; at + kBlockSamples <= m_Pending.size(); at += kBlockSamples) Block(&m_Pending[at]);
        m_Pending.erase(m_Pending.begin(), m_Pending.begin() + static_cast<std::ptrdiff_t>(at));
    }

private:
    static constexpr size_t kBlockFrames = 441;  // 10 ms
    static constexpr size_t kBlockSamples = kBlockFrames * 2;
    static constexpr int kNoiseFloor = 32;
    static constexpr int kQuietBlocksToEnd = 20;
    static constexpr int kBlocksPerReport = 100;
    static constexpr int kBlocksPerQuiet = 40;

    static std::string ScreenName() {
        const Game* game = Game::Get();
        return game && game->m_CurrentScreen ? game->m_CurrentScreen->GetName() : "no screen";
    }

    void Block(const int16_t* samples) {
        int peak = 0;
        double left = 0.0, right = 0.0;
        for (size_t i = 0; i < kBlockSamples; i += 2) {
            const double l = samples[i] / 32768.0, r = samples[i + 1] / 32768.0;
            left += l * l;
            right += r * r;
            peak = std::max({peak, std::abs(static_cast<int>(samples[i])), std::abs(static_cast<int>(samples[i + 1]))});
        }
        if (peak <= kNoiseFloor) {
            if (++m_SilentBlocks % kBlocksPerQuiet == 0)
                Logger::Get() << "smoke tap: quiet on " << ScreenName() << " ms " << m_SilentBlocks * 10 << "\n";
            if (!m_Sounding) return;
            if (++m_QuietBlocks < kQuietBlocksToEnd) return;
            Report("sound");
            m_Sounding = false;
            return;
        }
        m_SilentBlocks = 0;
        if (!m_Sounding) {
            m_Sounding = true;
            m_Screen = ScreenName();
            m_Blocks = 0;
            m_Left = m_Right = 0.0;
            m_Peak = 0;
        }
        // The quiet blocks inside a sound count towards its length.
        m_Blocks += m_QuietBlocks + 1;
        m_QuietBlocks = 0;
        m_Left += left;
        m_Right += right;
        m_Peak = std::max(m_Peak, peak);
        if (m_Blocks >= kBlocksPerReport) {
            Report("sounding");
            m_Screen = ScreenName();
            m_Blocks = 0;
            m_Left = m_Right = 0.0;
            m_Peak = 0;
        }
    }

    void Report(const char* what) {
        std::ostringstream line;
        line << "smoke tap: " << what << " on " << m_Screen << " ms " << m_Blocks * 10 << " left " << m_Left
             << " right " << m_Right << " peak " << m_Peak;
        Logger::Get() << line.str() << "\n";
        m_QuietBlocks = 0;
    }

    std::vector<int16_t> m_Pending;
    bool m_Sounding = false;
    int m_QuietBlocks = 0;
    int m_SilentBlocks = 0;  // since the last block above the floor
    int m_Blocks = 0;
    double m_Left = 0.0;
    double m_Right = 0.0;
    int m_Peak = 0;
    std::string m_Screen;
};

}  // namespace

int RunTapSmoke(int argc, char** argv) {
    return RunGameMainGuarded(argc, argv, [](Game& game) {
        game.m_SpecialEvents.push_back(std::make_shared<TapListener>());
        game.m_SpecialEventsEnabled = true;
    });
}
