// The call-and-response cue kits, the two section cymbals and the helper clap:
// instruments of no song, which the cue generators place in the players' lists.
#include "audio/Instrument.h"
#include "audio/Sample.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "song/Song.h"

namespace {

// One row of a kit table: file is relative to Sounds\, and a null file marks a slot without a
// sound.
struct CueFile {
    const char* file;
    const char* name;
    float volume;
};

// Loads the cue's sample and wraps it in an instrument the caller owns; a null label falls back to
// the file name. A missing or empty sample is only logged, so the caller still gets an instrument
// and the slot is not left null.
std::unique_ptr<Instrument> MakeCueInstrument(Song* holder, const CueFile& cue, const char* label, bool playNow) {
    std::unique_ptr<Sample> sample;
    LoadSample(holder, sample, std::string("Sounds\\") + cue.file, false);
    if (!sample || sample->m_FrameCount == 0) Logger::Get() << "Cue sound missing or empty: Sounds\\" << cue.file << "\n";
    auto instrument = std::make_unique<Instrument>(cue.name, label ? label : cue.file, std::move(sample), playNow);
    instrument->m_Volume = cue.volume;
    return instrument;
}

}  // namespace

void Game::LoadCueSounds() {
    Song* holder = m_SoundHolderSong.get();
    // The three kit tables share one slot order: slot i carries the same instrument name in each,
    // apart from the empty last reversed slot.
    static const CueFile kOneShot[10] = {
        {"cnr_kick.wav", "cnr_kick", 2.5f},         {"cnr_snare.wav", "cnr_snare", 2.5f},
        {"cnr_clap.wav", "cnr_clap", 2.5f},         {"cnr_hat.wav", "cnr_hat", 2.5f},
        {"cnr_buzzkick.wav", "cnr_buzzkick", 2.5f}, {"cnr_scratch1.wav", "cnr_scratch1", 1.2f},
        {"cnr_scratch2.wav", "cnr_scratch2", 1.5f}, {"cnr_zaphigh.wav", "cnr_zaphigh", 1.6f},
        {"cnr_zaplow.wav", "cnr_zaplow", 2.0f},     {"cnr_supersaw.wav", "supersaw", 0.8f},
    };
    static const CueFile kHeld[10] = {
        {"cnr_kick.wav", "cnr_kick", 1.5f},              {"cnr_snare.wav", "cnr_snare", 1.25f},
        {"cnr_clap.wav", "cnr_clap", 1.0f},              {"cnr_hat.wav", "cnr_hat", 1.0f},
        {"cnr_buzzkick.wav", "cnr_buzzkick", 1.5f},      {"cnr_scratch1_echo.wav", "cnr_scratch1", 1.2f},
        {"cnr_scratch2_echo.wav", "cnr_scratch2", 1.5f}, {"cnr_zaphigh_echo.wav", "cnr_zaphigh", 1.5f},
        {"cnr_zaplow_echo.wav", "cnr_zaplow", 2.0f},     {"cnr_supersaw.wav", "supersaw", 0.8f},
    };
    // Loop start and end for the held kit, by slot: slot 0 loops from 506 to 2376. A changed order
    // in kHeld needs the same change here.
    static const int64_t kHeldLoops[10][2] = {{506, 2376},   {1431, 4386},  {3817, 6617},   {1558, 3792},
                                              {2749, 4004},  {7477, 11677}, {8898, 12989},  {10822, 38131},
                                              {10822, 38131}, {5704, 39683}};
    static const CueFile kReversed[10] = {
        {"cnr_kick_reverse.wav", "cnr_kick", 2.5f},         {"cnr_snare_reverse.wav", "cnr_snare", 2.5f},
        {"cnr_clap_reverse.wav", "cnr_clap", 2.5f},         {"cnr_tap_reverse.wav", "cnr_hat", 2.5f},
        {"cnr_buzzkick_reverse.wav", "cnr_buzzkick", 2.5f}, {"cnr_scratch1_reverse.wav", "cnr_scratch1", 1.5f},
        {"cnr_scratch2_reverse.wav", "cnr_scratch2", 1.5f}, {"cnr_zaphigh_reverse.wav", "cnr_zaphigh", 1.8f},
        {"cnr_zaplow_reverse.wav", "cnr_zaplow", 1.8f},     {nullptr, nullptr, 0.0f},
    };
    for (int i = 0; i < 10; ++i) {
        // The one-shot labels are the file names; the held ones keep the one-shot's.
        m_CueKits[0][i] = MakeCueInstrument(holder, kOneShot[i], i == 9 ? "supersaw" : nullptr, false);
        // Slot 5, for example, loads cnr_scratch1_echo.wav but is labelled cnr_scratch1.wav.
        m_CueKits[1][i] = MakeCueInstrument(holder, kHeld[i], i == 9 ? "supersaw" : kOneShot[i].file, false);
        m_CueKits[1][i]->m_Loop = true;
        // Slot 9 has no reversed file, so m_CueKits[2][9] is null and must be tested before use.
        m_CueKits[2][i] = kReversed[i].file ? MakeCueInstrument(holder, kReversed[i], nullptr, false) : nullptr;
    }
    // Needs the held instruments made by the loop above, since it writes through their pointers.
    for (int i = 0; i < 10; ++i) {
        m_CueKits[1][i]->m_LoopStart = kHeldLoops[i][0];
        m_CueKits[1][i]->m_LoopEnd = kHeldLoops[i][1];
    }
    m_SectionCymbal = MakeCueInstrument(holder, {"cnr_reversecymbal.wav", "cnr_reversecymbal", 1.5f}, nullptr, true);
    m_SectionCymbalLow =
        MakeCueInstrument(holder, {"cnr_reversecymbal_low.wav", "cnr_reversecymbal_low", 0.5f}, nullptr, true);
    m_HelperClap = MakeCueInstrument(holder, {"helperClap.wav", "HelperClap", 0.4f}, nullptr, false);
    // A plain pointer into m_HelperClap, which keeps ownership. It is set again on each load
    // because the assignment above destroys the previous clap, and replacing m_HelperClap
    // elsewhere would leave it dangling.
    m_ClapInstrument = m_HelperClap.get();
}
