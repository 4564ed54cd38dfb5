#pragma once
#include <string>

class Course;
class SongData;
class SongMenuItem;
class SongSelectionScreen;

// Render thread: how a song or course looks wherever it is shown (the arcade
// list, the song loading screen, the race start, the results). Positions are
// widths of the centred 16:10 area (x) and window heights (y).

// Six bars below (x, y), size tall, filling from the bottom one bar per 12
// rating points in the difficulty's colour; a ranked course's in grey.
void DrawDifficultyMeter(float x, float y, float size, float alpha, int difficulty, int rating,
                         const Course* course);
// The card of the course, or else of the song; nothing with neither. Labels
// take labelAlpha, what depends on the entry labelAlpha x valueFactor.
void DrawPlayableCard(float x, float y, float labelAlpha, float valueFactor, int difficulty, const SongData* song,
                      const Course* course, bool showLock);
// One row of the arcade list.
void DrawListRow(SongSelectionScreen& screen, SongMenuItem& row, float x, float y, float alpha);

// 0 "NOVICE" .. 7 "GODDESS"; "" otherwise.
std::string RivalDifficultyName(int index);
// 1 "I" .. 4 "IV"; "" otherwise.
std::string ToRomanNumeral(int number);
// 0 "STRICT", 1 "MODERATE", 2 "LOOSE"; "" otherwise.
std::string GetTimingWindowName(int timingDifficulty);
