#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Car;
class FontInfo;
class RenderText;
class SongData;

// ---- Main loop housekeeping ----
// Deletes every instrument the mixer retired.
void DeleteRetiredInstruments();
// Deletes every screen parked in m_ScreensToDelete.
void DeleteQueuedScreens(bool waitForThreads = false);

// ---- Time without a song ----
// Beats from seconds with the calling thread's song; the seconds themselves without one.
float SecondsToBeats(float seconds);

// ---- Catalogue ----
SongData* FindSongByKey(const std::string& key);
SongData* FindSongByName(const std::string& name);

// ---- Gameplay helpers ----
float NoteScrollSpeedFor(const Car& car);
// A value in [a, b] from the game's rand().
float RandomRange(float a, float b);
float TurnSpeedFactor(float along1, float speed1, float side1, float along2, float speed2, float side2);
struct TimingWindowResult {
    bool inside = false;
    float factor = 1.0f;
};
TimingWindowResult NoteTimingWindowCheck(int64_t t, int64_t b, float x, float w, int64_t start, int64_t length,
                                         float x2, float w2);

// ---- Names and text ----
int ParseDifficulty(const std::string& word);
std::string DifficultyName(int difficulty);
std::string DifficultyNameExtreme(int difficulty);
int ParseGameMode(const std::string& word);
std::string GameModeName(int mode);
int MissionDifficultyFromName(const std::string& word);
std::string ScoreKeyForTimingMode(int timingDifficulty);
std::string LaneColorName(int lane);
std::string OrdinalSuffix(int n);
std::string PlaceName(int place);
// a-z to A-Z; every other byte (accented UTF-8 among them) stays, whatever the locale.
std::string ToUpper(const std::string& text);
constexpr unsigned char AsciiUpper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

// ---- Text on the render thread (each lays texts out by drawing them) ----
// Word-wraps text into new lines of that font, size and screen mode, none wider
// than width pixels (a single word wider than that keeps its own line), and
// appends them to lines.
void WrapTextToLines(FontInfo* font, float sizeFactor, int screenMode, const std::string& text,
                     std::vector<std::unique_ptr<RenderText>>& lines, int width);
// Moves words from the end of line to the front of nextLine until line fits in
// width pixels; true when anything moved.
bool MoveOverflowWords(RenderText& line, RenderText& nextLine, int width);
// The small interface font: RobotoMono-Light at 0.012 of the window height, screen mode 2.
void UseSmallFont(RenderText& text);
// Draws text once at the pixel point (x, y) in the interface font (VT323 at 0.01).
void DrawUiText(int x, int y, const std::string& text);

// ---- Tweens on the game clock (start in milliseconds; 0 means "not started") ----
float TweenLinear(float a, float b, uint32_t start, float d, float p);
float TweenPower(float a, float b, uint32_t start, float d, float p);
float TweenPingPong(float a, float b, uint32_t start1, uint32_t start2, float d, float p);

// ---- Maths ----
float SignedPowerCurve(float x, float a);
float MapSignedToBand(float x);
struct AxisAngle {
    glm::vec3 axis{0.0f, 1.0f, 0.0f};
    float angle = 0.0f;
};
AxisAngle QuatToAxisAngle(const glm::quat& q);
int ZigZagSegmentCountForType(int noteType);
