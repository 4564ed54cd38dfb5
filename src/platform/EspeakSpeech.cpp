#include "platform/EspeakSpeech.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "platform/LocaleLock.h"
#include "platform/PlatformLog.h"

namespace platform {

namespace {

// The library's state is process-wide: one lock, one initialisation. It is never
// terminated, because espeak_Terminate after a synchronous set-up hangs in 1.51.
std::mutex g_EspeakMutex;
int g_EspeakSampleRate = 0;  // 0 not tried, < 0 failed
std::atomic<SpeechRing*> g_TargetRing{nullptr};

int SynthCallback(short* wav, int numSamples, espeak_EVENT*) {
    SpeechRing* ring = g_TargetRing.load(std::memory_order_acquire);
    if (ring && wav && numSamples > 0) ring->Push(wav, static_cast<size_t>(numSamples));
    return 0;
}

}  // namespace

std::unique_ptr<SpeechEngine> CreateSpeechEngine() { return std::make_unique<EspeakSpeech>(); }

int SpeechRateWordsPerMinute(int rateStep) {
    double wpm = 175.0 * std::pow(3.0, rateStep / 10.0);
    return std::clamp(static_cast<int>(std::lround(wpm)), 80, 450);
}

EspeakSpeech::EspeakSpeech(SpeechRing& ring) : m_Ring(ring) {}

EspeakSpeech::~EspeakSpeech() { Shutdown(); }

void EspeakSpeech::Fail(const std::string& call, int code) {
    m_LastError = "narration error: " + call + "; error " + std::to_string(code);
    m_PendingError = m_LastError;
    Log(m_LastError + "\n");
}

bool EspeakSpeech::Init() {
    std::lock_guard<std::mutex> lock(g_EspeakMutex);
    if (g_EspeakSampleRate == 0) {
        // DONT_EXIT: without it a missing data folder ends the whole process.
        {
            // The engine sets the process's locale while it starts.
            LocaleLock locale;
            g_EspeakSampleRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        }
        if (g_EspeakSampleRate <= 0) {
            int code = g_EspeakSampleRate;
            g_EspeakSampleRate = -1;
            Fail("espeak_Initialize", code);
            return false;
        }
        espeak_SetSynthCallback(&SynthCallback);
        espeak_ERROR voice = espeak_SetVoiceByName("en");
        if (voice != EE_OK) {
            g_EspeakSampleRate = -1;
            Fail("espeak_SetVoiceByName(\"en\")", voice);
            return false;
        }
    }
    if (g_EspeakSampleRate < 0) return false;
    m_Ring.SetSampleRate(g_EspeakSampleRate);
    m_HasVoice = true;
    return true;
}

void EspeakSpeech::Speak(const std::string& utf8, bool purge, int rateStep, int volume) {
    if (!m_HasVoice) return;
    std::string text = DropInvalidUtf8(utf8);

    std::lock_guard<std::mutex> lock(g_EspeakMutex);
    if (purge) {
        espeak_ERROR cancel = espeak_Cancel();
        if (cancel != EE_OK) Fail("espeak_Cancel", cancel);
        m_Ring.Purge();
    }
    if (text.empty()) return;
    m_Synthesizing.store(true, std::memory_order_release);
    g_TargetRing.store(&m_Ring, std::memory_order_release);
    espeak_ERROR err = espeak_SetParameter(espeakRATE, SpeechRateWordsPerMinute(rateStep), 0);
    if (err != EE_OK) Fail("espeak_SetParameter(espeakRATE)", err);
    err = espeak_SetParameter(espeakVOLUME, std::clamp(volume, 0, 100), 0);
    if (err != EE_OK) Fail("espeak_SetParameter(espeakVOLUME)", err);
    err = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    if (err != EE_OK) Fail("espeak_Synth", err);
    g_TargetRing.store(nullptr, std::memory_order_release);
    m_Synthesizing.store(false, std::memory_order_release);
}

void EspeakSpeech::Shutdown() {
    if (!m_HasVoice) return;
    m_HasVoice = false;
    m_Ring.Purge();
}

namespace {

// The length of the well-formed UTF-8 sequence at `i`, or 0 when there is none;
// then `broken` is the length of the piece to skip: a lead byte with as many of
// its continuation bytes as were right (at least 1).
size_t Utf8SequenceAt(const unsigned char* s, size_t n, size_t i, size_t& broken) {
    const unsigned char c = s[i];
    broken = 1;
    if (c < 0x80) return 1;
    size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;  // overlong
        if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;  // overlong
        if (c == 0xF4) hi = 0x8F;  // past U+10FFFF
    }
    if (len == 0) return 0;
    size_t k = 1;
    for (; k < len && i + k < n; ++k) {
        const unsigned char b = s[i + k];
        const bool ok = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
        if (!ok) break;
    }
    if (k == len) return len;
    broken = k;
    return 0;
}

}  // namespace

namespace {

// Copies the well-formed sequences of `text`; each broken piece becomes
// `replacement` (nothing when null). NUL bytes go either way: they would end
// the text early for the voice and the clipboard.
std::string CleanUtf8(const std::string& text, const char* replacement) {
    std::string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        size_t broken = 1;
        const size_t len = Utf8SequenceAt(s, n, i, broken);
        if (s[i] == 0) {
            ++i;
            continue;
        }
        if (len == 0) {
            if (replacement) out += replacement;
            i += broken;
            continue;
        }
        out.append(text, i, len);
        i += len;
    }
    return out;
}

}  // namespace

std::string DropInvalidUtf8(const std::string& text) { return CleanUtf8(text, nullptr); }

std::string ReplaceInvalidUtf8(const std::string& text) { return CleanUtf8(text, "\xEF\xBF\xBD"); }

}  // namespace platform
