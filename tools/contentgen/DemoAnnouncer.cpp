/*
 * Generates two announcer packs from one table of lines, each pack being WAV clips plus an
 * announcer.json that ties the clips to game events. Each line is spoken, or replaced by a tone,
 * then brought to stereo at the output rate and wrapped as a WAV. One function writes the full
 * pack to disk; the other returns a shorter one in memory. Both go through SpeakLine, whose cache
 * gives them identical clips within a run.
 */
#include "contentgen/DemoAnnouncer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "contentgen/DemoSynth.h"
#include "platform/EspeakSpeech.h"
#include "platform/SpeechRing.h"

namespace contentgen {

const char* const kAnnouncerPackName = "DemoVoice";
const char* const kAltAnnouncerPackName = "DemoVoiceAlt";

namespace {

using nlohmann::json;

struct Line {
    const char* file;
    const char* text;
    json events;
};

// Every event the game posts has a line; one clip carries a weighted entry, one
// a single-string "events".
std::vector<Line> Lines() {
    return {
        {"go.wav", "Here we go!", json::array({"TrackStart:3", "SpeedBoostBegin"})},
        {"ride.wav", "Let's ride.", json::array({"TrackStart"})},
        {"nice.wav", "Nice!", json::array({"HitNote", "HitNoteHighCombo"})},
        {"unstoppable.wav", "Unstoppable!", json::array({"HitNoteHighCombo:2"})},
        {"missed.wav", "Missed one.", json::array({"MissNote", "MissNoteHighCombo"})},
        {"combo.wav", "Combo!",
         json::array({"100Combos", "200Combos", "300Combos", "400Combos", "500Combos", "600Combos", "700Combos",
                      "800Combos", "900Combos", "1000Combos"})},
        {"hyper.wav", "Hyper drift!", "HyperDriftBegin"},
        {"speed.wav", "Speed rising!", json::array({"Speed170", "Speed190", "Speed220", "Speed250"})},
        {"passing.wav", "Passing!", json::array({"PlayerIsPassing", "Passing"})},
        {"passed.wav", "You got passed.", json::array({"PlayerGotPassed"})},
        {"crash.wav", "Ouch!", json::array({"PlayerCrashedIntoRig"})},
        {"wrecked.wav", "Rig down.", json::array({"PlayerDied"})},
        {"finish.wav", "Finished!", json::array({"TrackFinishSuccess", "ScoreScreenSuccess"})},
        {"first.wav", "First place!", json::array({"TrackFinishFirstPlace"})},
        {"second.wav", "Second place.", json::array({"TrackFinishSecondPlace"})},
        {"third.wav", "Third place.", json::array({"TrackFinishThirdPlace"})},
        {"failed.wav", "Track failed.", json::array({"TrackFinishFailure", "ScoreScreenFailed"})},
        {"welcome.wav", "Korvane!", json::array({"TitleScreen"})},
        {"arcade.wav", "Arcade.", json::array({"ArcadeScreen", "SelectedArcadeMode"})},
        {"missions.wav", "Missions.", json::array({"MissionScreen", "SelectedMissionMode"})},
        {"choice.wav", "Good choice.",
         json::array({"TrackSelected", "BeginnerDifficultySelected", "EasyDifficultySelected",
                      "MediumDifficultySelected", "HardDifficultySelected", "ExtremeDifficultySelected",
                      "StandardDifficultySelected", "ChallengeDifficultySelected", "UltraDifficultySelected"})},
        {"medal.wav", "Medal earned!",
         json::array({"ScoreScreenBronzeMedal", "ScoreScreenSilverMedal", "ScoreScreenGoldMedal",
                      "ScoreScreenDoubleGoldMedal", "ScoreScreenTripleGoldMedal",
                      "ScoreScreenQuadrupleGoldMedal"})},
    };
}

// Two short beeps whose pitch follows the seed.
Stereo Tone(uint32_t seed) {
    // The seed picks one of twelve semitones from 440 Hz up: seed 1 gives about 466 Hz, and seed
    // 12 is back at 440.
    const float pitch = 440.0f * std::pow(2.0f, static_cast<float>(seed % 12) / 12.0f);
    // An eighth of a second, 5512 frames at 44100 Hz. The clip has three such slots: beep, gap,
    // beep.
    const size_t beep = kRate / 8;
    Stereo out(beep * 3);
    for (size_t start : {size_t{0}, beep * 2}) {
        for (size_t i = 0; i < beep; ++i) {
            const float t = static_cast<float>(i) / kRate;
            // Half a sine wave, rising from 0 to 1 and back, so the beeps start and stop without a
            // click.
            const float envelope = std::sin(3.14159265f * static_cast<float>(i) / static_cast<float>(beep));
            const float v = 0.5f * envelope * std::sin(2.0f * 3.14159265f * pitch * t);
            out.left[start + i] = v;
            out.right[start + i] = v;
        }
    }
    return out;
}

// The speech engine's mono output, doubled to 44100 Hz by linear steps.
Stereo FromSpeech(const std::vector<int16_t>& mono, int rate) {
    // Input samples per output frame: 22050 Hz speech gives 0.5, so 1000 samples become 2000
    // frames.
    const double step = static_cast<double>(rate) / kRate;
    const size_t frames = static_cast<size_t>(static_cast<double>(mono.size()) / step);
    Stereo out(frames + kRate / 20);  // a little silence after the line
    for (size_t i = 0; i < frames; ++i) {
        // At step 0.5, output frame 3 falls at 1.5, halfway between samples 1 and 2, and gets
        // their average.
        const double at = static_cast<double>(i) * step;
        const size_t a = static_cast<size_t>(at);
        // The last sample has no right neighbour and is blended with itself, which keeps the index
        // in range.
        const size_t b = a + 1 < mono.size() ? a + 1 : a;
        const float f = static_cast<float>(at - static_cast<double>(a));
        const float v = (static_cast<float>(mono[a]) * (1.0f - f) + static_cast<float>(mono[b]) * f) / 32768.0f;
        out.left[i] = v;
        out.right[i] = v;
    }
    return out;
}

}  // namespace

// The cache is keyed by text alone, and the seed matters only for the fallback tone. The first
// result for a text therefore stands for the rest of the run, whatever seed a later call passes.
Pcm SpeakLine(const std::string& text, uint32_t seed) {
    static std::mutex mutex;
    // Held for the whole call, because the cache, the ring, the voice and the told flag are shared
    // by all callers.
    std::lock_guard<std::mutex> lock(mutex);
    // The engine carries a little state from one line to the next, so a line is
    // spoken once per run and kept: a second generation in the same process
    // writes the same bytes as the first.
    static std::map<std::string, Pcm> spoken;
    if (auto it = spoken.find(text); it != spoken.end()) return it->second;
    // The ring comes before the voice that is given it; statics are destroyed in reverse order, so
    // it also outlives the voice. Init runs once, and a failure is not retried.
    static platform::SpeechRing ring(22050 * 10);
    static platform::EspeakSpeech voice(ring);
    static const bool ready = voice.Init();
    static bool told = false;
    std::vector<int16_t> mono;
    if (ready) {
        // Clears leftovers, so that samples from an earlier line cannot end up at the front of
        // this one.
        ring.Purge();
        voice.Speak(text, true, 0, 100);
        int16_t chunk[4096];
        // Stops at the first empty read, so the line's audio has to be in the ring by the time
        // Speak returns.
        for (size_t n; (n = ring.Read(chunk, 4096)) > 0;) mono.insert(mono.end(), chunk, chunk + n);
    }
    // Covers both an engine that did not start and one that produced no samples for this line.
    if (mono.empty()) {
        if (!told) {
            std::fprintf(stderr, "korvane_gen_demo: espeak-ng could not speak; announcer clips are tones\n");
            told = true;
        }
        // The tone is cached like speech, so this text is not tried again in this run.
        return spoken[text] = Render(Tone(seed));
    }
    return spoken[text] = Render(FromSpeech(mono, ring.SampleRate()));
}

std::map<std::string, std::vector<uint8_t>> AltAnnouncerPackFiles() {
    // A smaller voice: the race's start and end, and the menus' greetings.
    const char* const kept[] = {"go.wav", "nice.wav", "missed.wav", "finish.wav", "failed.wav", "welcome.wav"};
    std::map<std::string, std::vector<uint8_t>> files;
    json clips = json::array();
    uint32_t seed = 1;
    for (const Line& line : Lines()) {
        // Taken before the filter, so skipped lines use up a seed too. "nice.wav" is the third
        // line and gets seed 3 in both packs, and its fallback tone is the same whichever pack is
        // made first.
        const uint32_t lineSeed = seed++;
        // The std::string makes the search compare characters; two bare char pointers would
        // compare addresses.
        if (std::find(std::begin(kept), std::end(kept), std::string(line.file)) == std::end(kept)) continue;
        files[line.file] = MakeWav(SpeakLine(line.text, lineSeed), 2, kRate);
        clips.push_back({{"file", line.file}, {"events", line.events}});
    }
    const json pack = {{"name", kAltAnnouncerPackName},
                       {"title", "Demo Voice Alt"},
                       {"speaker", "The demo announcer, shorter"},
                       {"volume", 0.9},
                       {"clips", clips}};
    // One tab per level. The JSON library keeps object keys sorted, so the text does not depend on
    // the order in which they are listed above.
    const std::string text = pack.dump(1, '\t');
    files["announcer.json"] = std::vector<uint8_t>(text.begin(), text.end());
    return files;
}

bool WriteAnnouncerPack(const std::string& runFolder) {
    const std::string folder = runFolder + "/Announcers/" + kAnnouncerPackName;
    json clips = json::array();
    bool ok = true;
    uint32_t seed = 1;
    for (const Line& line : Lines()) {
        // The write stands before "&& ok", so it runs even after an earlier failure: one bad file
        // doesn't stop the others, but the result stays false.
        ok = WriteBytes(folder + "/" + line.file, MakeWav(SpeakLine(line.text, seed++), 2, kRate)) && ok;
        clips.push_back({{"file", line.file}, {"events", line.events}});
    }
    const json pack = {{"name", kAnnouncerPackName},
                       {"title", "Demo Voice"},
                       {"speaker", "The demo announcer"},
                       {"volume", 1.0},
                       {"clips", clips}};
    // Comes after the loop because the clip list is complete only then; WriteBytes, called inside,
    // creates the folder if needed.
    ok = WriteText(folder + "/announcer.json", pack.dump(1, '\t')) && ok;
    return ok;
}

}  // namespace contentgen
