/*
 * Holds the game's free helper functions: clearing out retired objects, song lookup, gameplay
 * sums, name tables, tweens and text wrapping. Little state is kept here; the functions work on
 * their arguments or reach shared state through Game::Get() and a few globals. Where they use the
 * Game they test for null first and fall back to a plain value, so they can be called before it
 * exists. The name parsers answer an unknown word with a number one past the valid ones instead of
 * failing. The timed tweens share one millisecond clock, and the wrapping code measures a text by
 * laying it out off screen first.
 */
#include "core/GameHelpers.h"

#include "platform/Random.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "audio/Instrument.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/MessageChannel.h"
#include "core/RelaxedAccess.h"
#include "graphics/RenderText.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"
#include "race/Car.h"
#include "ui/Screen.h"

void DeleteRetiredInstruments() {
    Instrument* instrument = nullptr;
    while (g_InstrumentsToDelete.try_dequeue(instrument)) delete instrument;
}

void DeleteQueuedScreens(bool waitForThreads) {
    Game* game = Game::Get();
    if (!game || game->m_ScreensToDelete.empty()) return;
    // Taken out first: a destructor may switch screens and queue another.
    std::vector<std::unique_ptr<Screen>> screens;
    screens.swap(game->m_ScreensToDelete);
    std::vector<std::unique_ptr<Screen>> busy;
    for (auto& screen : screens) {
        // A screen whose loading thread still runs waits for it to end, so the
        // main loop never stands still for it; the shutdown waits.
        if (screen && !waitForThreads && screen->HasRunningThread()) {
            busy.push_back(std::move(screen));
            continue;
        }
        GetDebugChannel() << "deleting screen: " << static_cast<const void*>(screen.get()) << "\n";
        screen.reset();  // in the order they were replaced
    }
    // Appended, not assigned: a destructor above may have queued new screens, and those must
    // survive. The waiting ones are tried again on the next call.
    for (auto& screen : busy) game->m_ScreensToDelete.push_back(std::move(screen));
}

// Scans the list in order and returns the first match, or null. The pointer is borrowed; the list
// keeps ownership.
SongData* FindSongByKey(const std::string& key) {
    for (const auto& song : g_SongList)
        if (song && song->m_Key == key) return song.get();
    return nullptr;
}

SongData* FindSongByName(const std::string& name) {
    for (const auto& song : g_SongList)
        if (song && song->m_Name == name) return song.get();
    return nullptr;
}

// Picks a base speed from the rig level, then slides it towards 0.9 as m_ViewValue goes from 0 to
// 140. Level 2 at 70 gives k = 0.5 and 4.0 + 0.5 * (0.9 - 4.0) = 2.45. A mission with a fixed
// scroll speed bypasses all of this.
float NoteScrollSpeedFor(const Car& car) {
    Game* game = Game::Get();
    if (t_CurrentMission && t_CurrentMission->m_FixedScrollSpeed && game) return game->m_FixedScrollSpeed;
    float base;
    switch (RelaxedLoad(car.m_RigLevel)) {
        case 1: base = 4.5f; break;
        case 2: base = 4.0f; break;
        case 3: base = 3.5f; break;
        case 4: base = 3.0f; break;
        default: base = 5.0f; break;
    }
    float k = std::clamp(car.m_ViewValue / 140.0f, 0.0f, 1.0f);
    return base + k * (0.9f - base);
}

namespace {

// A vector too short to have a direction counts as +x, so no angle is ever NaN.
glm::vec2 SafeNormalize(glm::vec2 v) {
    float length = glm::length(v);
    if (length < 1e-6f) return {1.0f, 0.0f};
    return v / length;
}

float AngleBetween(glm::vec2 a, glm::vec2 b) {
    float dot = glm::dot(SafeNormalize(a), SafeNormalize(b));
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
    return std::acos(std::clamp(dot, -1.0f, 1.0f));
}

constexpr float kPi = 3.14159265358979f;

}  // namespace

// Returns 0.75 to 1.25: above 1 when the squared speeds point mostly at the other party, below 1
// when they point away. Each angle is scaled to 0..1, so 1 - 2g runs from +1 (straight at it) to
// -1 (straight away). With speed1 22050 directly behind a standing second party, s1 is 2500, mix
// is 5250 / 8000 = 0.656 and the result about 1.078.
float TurnSpeedFactor(float along1, float speed1, float side1, float along2, float speed2, float side2) {
    glm::vec2 p1(side1, along1 / 441.0f);
    glm::vec2 p2(side2, along2 / 441.0f);
    glm::vec2 d1(0.0f, speed1 / 441.0f);
    // Near standstill there is no usable heading, so a tiny forward one stands in; its square is
    // too small to weigh in the mix.
    if (glm::dot(d1, d1) < 0.01f) d1 = {0.0f, 0.01f};
    glm::vec2 d2(0.0f, speed2 / 441.0f);
    float s1 = glm::dot(d1, d1);
    float s2 = glm::dot(d2, d2);
    float g1 = std::clamp(AngleBetween(d1, p2 - p1) / kPi, 0.0f, 1.0f);
    float g2 = std::clamp(AngleBetween(d2, p1 - p2) / kPi, 0.0f, 1.0f);
    float mix = (0.5f * (s1 * (1.0f - 2.0f * g1) + s2 * (1.0f - 2.0f * g2)) + 4000.0f) / 8000.0f;
    return 0.75f + 0.5f * std::clamp(mix, 0.0f, 1.0f);
}

TimingWindowResult NoteTimingWindowCheck(int64_t t, int64_t b, float x, float w, int64_t start, int64_t length,
                                         float x2, float w2) {
    // Rejecting b >= length here also keeps the divisor below positive. Sideways, spans that just
    // touch still count as overlapping.
    if (t < start || b >= length || std::fabs(x - x2) > (w + w2) * 0.5f) return {false, 1.0f};
    float ratio = static_cast<float>(t - start) / static_cast<float>(length - b);
    // The factor doubles in the first part of the window: 10 past start with 20 left is 0.5 and
    // gives 2, 30 past gives 1.5 and factor 1, and 40 past is outside.
    return {ratio < 2.0f, ratio < 1.0f ? 2.0f : 1.0f};
}

// Matches lower-case words exactly; 5 means unknown, which DifficultyName turns into an empty
// string.
int ParseDifficulty(const std::string& word) {
    static const char* const kNames[] = {"beginner", "easy", "medium", "hard", "expert"};
    for (int i = 0; i < 5; ++i)
        if (word == kNames[i]) return i;
    return 5;
}

std::string DifficultyName(int difficulty) {
    static const char* const kNames[] = {"beginner", "easy", "medium", "hard", "expert"};
    return difficulty >= 0 && difficulty < 5 ? kNames[difficulty] : "";
}

std::string DifficultyNameExtreme(int difficulty) {
    // Only the shown name differs: ParseDifficulty does not know "extreme" and returns 5 for it.
    return difficulty == 4 ? "extreme" : DifficultyName(difficulty);
}

int ParseGameMode(const std::string& word) {
    if (word == "single" || word == "standard") return 0;
    if (word == "callandresponse") return 1;
    if (word == "audiblecues") return 2;
    return 3;
}

std::string GameModeName(int mode) {
    static const char* const kNames[] = {"standard", "callandresponse", "audiblecues"};
    return mode >= 0 && mode < 3 ? kNames[mode] : "invalid game mode";
}

// Counts from 1, unlike the other parsers here; 4 means unknown.
int MissionDifficultyFromName(const std::string& word) {
    if (word == "standard") return 1;
    if (word == "challenge") return 2;
    if (word == "ultra") return 3;
    return 4;
}

std::string ScoreKeyForTimingMode(int timingDifficulty) {
    if (timingDifficulty == 2) return "scores_loose";
    if (timingDifficulty == 1) return "scores_medium";
    return "scores";
}

std::string LaneColorName(int lane) {
    static const char* const kNames[14] = {"BLUE",   "PURPLE", "RED",    "ORANGE", "YELLOW", "GREEN", "BLUE",
                                           "PURPLE", "RED",    "ORANGE", "YELLOW", "GREEN",  "GREY",  "GREY"};
    Game* game = Game::Get();
    if (!game || lane < 0 || lane > 6) return "";
    // The lane's colour setting, not the lane, picks the name. Entries 6 to 11 repeat the names of
    // 0 to 5.
    int entry = game->m_NoteColor[lane];
    if (entry < 0 || entry > 13) return "";
    return kNames[entry];
}

std::string OrdinalSuffix(int n) {
    // Without this, 11, 12 and 13 would take ST, ND and RD from their last digit.
    if (n >= 10 && n <= 19) return "TH";
    switch (n % 10) {
        case 1: return "ST";
        case 2: return "ND";
        case 3: return "RD";
        default: return "TH";
    }
}

std::string PlaceName(int place) {
    static const char* const kNames[] = {"first place",   "second place", "third place", "fourth place",
                                         "fifth place",   "sixth place",  "seventh place", "eighth place",
                                         "ninth place",   "tenth place",  "eleventh place"};
    return place >= 1 && place <= 11 ? kNames[place - 1] : "";
}

std::string ToUpper(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(AsciiUpper(static_cast<unsigned char>(c)));
    return out;
}

namespace {

uint32_t ClockMs() {
    Game* game = Game::Get();
    // Without a Game the clock reads 0, so a tween with a start time stays at its first value.
    return game ? static_cast<uint32_t>(game->GetClockMilliseconds()) : 0;
}

float Sign(float x) { return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f); }

}  // namespace

// Linear only for p = 1; a larger p rises fast and then eases. From 0 to 10 over 2 s with p = 2,
// 500 ms in gives x = 0.25 and a value of 5.
float TweenLinear(float a, float b, uint32_t start, float d, float p) {
    uint32_t now = ClockMs();
    if (start == 0 || now < start) return a;
    float elapsed = static_cast<float>(now - start) / 1000.0f;
    // Also catches a duration of 0 before the division.
    if (elapsed >= d) return b;
    float x = elapsed / d;
    return a + (b - a) * Sign(x) * std::pow(std::fabs(x), 1.0f / p);
}

// Eases out by raising the remaining part to p: the same 0 to 10 case at x = 0.25 gives 10 * (1 -
// 0.75 * 0.75) = 4.375.
float TweenPower(float a, float b, uint32_t start, float d, float p) {
    uint32_t now = ClockMs();
    if (start == 0 || now < start) return a;
    float elapsed = static_cast<float>(now - start) / 1000.0f;
    if (elapsed >= d) return b;
    float x = elapsed / d;
    return a + (b - a) * (1.0f - std::pow(1.0f - x, p));
}

// Runs a to b from start1 until start2 is set and reached, then back from b to a. The way back
// begins at b even if the first leg had not got there.
float TweenPingPong(float a, float b, uint32_t start1, uint32_t start2, float d, float p) {
    uint32_t now = ClockMs();
    if (start2 == 0 || now < start2) return TweenLinear(a, b, start1, d, p);
    float elapsed = static_cast<float>(now - start2) / 1000.0f;
    if (elapsed > d) return a;
    float x = elapsed / d;
    return b + (a - b) * Sign(x) * std::pow(std::fabs(x), p);
}

float SignedPowerCurve(float x, float a) {
    // pow of a negative base with a fractional exponent is NaN, so the sign is taken out first: x
    // = -0.25 with a = 2 gives -0.5.
    return x >= 0.0f ? std::pow(x, 1.0f / a) : -std::pow(-x, 1.0f / a);
}

// Falls as x rises: -1 gives 0.842, 0 gives 0.641 and 1 gives 0.441. The two sides have slightly
// different slopes.
float MapSignedToBand(float x) {
    if (x > 0.0f) return 0.641f - 0.19999996f * std::min(x, 1.0f);
    return 0.641f + 0.20100003f * std::min(-x, 1.0f);
}

AxisAngle QuatToAxisAngle(const glm::quat& q) {
    constexpr float kNear = 0.001f;
    if (std::fabs(q.x) < kNear && std::fabs(q.y) < kNear && std::fabs(q.z) < kNear && std::fabs(q.w - 1.0f) < kNear)
        return {};
    float w = std::clamp(q.w, -1.0f, 1.0f);
    AxisAngle result;
    result.angle = 2.0f * std::acos(w);
    float s = std::sqrt(std::max(0.0f, 1.0f - w * w));
    // s is the sine of half the angle; when it is almost 0 the default +y axis stays, avoiding a
    // division by nearly nothing.
    if (s > 1e-6f) result.axis = glm::vec3(q.x, q.y, q.z) / s;
    return result;
}

int ZigZagSegmentCountForType(int noteType) {
    if (noteType == 9) return 4;
    if (noteType == 4) return 8;
    return 2;
}

namespace {
// Lays a text out where nothing shows it.
void LayOut(RenderText& text) { text.Draw(-1000.0f, -1000.0f, 1.0f); }
}  // namespace

void WrapTextToLines(FontInfo* font, float sizeFactor, int screenMode, const std::string& text,
                     std::vector<std::unique_ptr<RenderText>>& lines, int width) {
    lines.push_back(std::make_unique<RenderText>(font, sizeFactor, screenMode));
    lines.back()->SetString(text);
    // Stays valid when the vector grows, because the lines themselves live on the heap.
    RenderText* last = lines.back().get();
    while (true) {
        auto next = std::make_unique<RenderText>(font, sizeFactor, screenMode);
        // Nothing moved means the last line fits or is a single word, and the unused empty line is
        // dropped.
        if (!MoveOverflowWords(*last, *next, width)) return;
        last = next.get();
        lines.push_back(std::move(next));
    }
}

// Moves one word per pass, measuring again each time. With "one two three" too wide, nextLine
// becomes "three", then "two three", so the word order is kept.
bool MoveOverflowWords(RenderText& line, RenderText& nextLine, int width) {
    LayOut(line);
    if (width >= line.GetPixelWidth()) return false;
    bool moved = false;
    while (true) {
        const std::string text = line.GetString();
        const size_t blank = text.rfind(' ');
        // A lone word cannot be split and stays too wide; the result still tells whether earlier
        // words moved.
        if (blank == std::string::npos) return moved;
        const std::string tail = text.substr(blank + 1);
        line.SetString(text.substr(0, blank));
        // No blank after the last word moved onto an empty line: it would come
        // back as a line of its own.
        nextLine.SetString(nextLine.GetString().empty() ? tail : tail + " " + nextLine.GetString());
        moved = true;
        LayOut(line);
        if (width >= line.GetPixelWidth()) return true;
    }
}

void UseSmallFont(RenderText& text) {
    Game* game = Game::Get();
    text.SetFont(game ? &game->m_FontRobotoMonoLight : nullptr, 0.012f, 2);
}

void DrawUiText(int x, int y, const std::string& text) {
    Game* game = Game::Get();
    RenderText label(game ? &game->m_FontVT323 : nullptr, 0.01f, 0);
    label.SetString(text);
    label.Draw(static_cast<float>(x), static_cast<float>(y), 1.0f);
}

// A draw of 0 gives a and kRandMax gives b; for 2 and 6, a draw halfway gives 4.
float RandomRange(float a, float b) {
    return static_cast<float>(platform::Rand()) / (static_cast<float>(platform::kRandMax) / (b - a)) + a;
}
