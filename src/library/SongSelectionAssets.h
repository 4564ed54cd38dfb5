#pragma once
#include <atomic>

#include "graphics/Bitmap.h"
#include "graphics/RenderText.h"

class PlayableBase;
class SongData;

// Texts and pictures the arcade list, its cards and its info panel share. They
// exist once for the whole program; InitSongSelectionAssets gives them fonts,
// sizes, colours, first strings and files during start-up loading, and each
// lays itself out at its first draw on the render thread.
extern RenderText g_DifficultyHeading;
extern RenderText g_TracksHeading;
extern RenderText g_TrackCountText;
extern RenderText g_DifficultyNameTexts[5];
extern RenderText g_SortHeading;
extern RenderText g_SortNameText;
extern RenderText g_TrackTitleText;
extern RenderText g_CardDifficultyLabel;
extern RenderText g_DifficultyNameText;
extern RenderText g_RatingText;
extern RenderText g_HighestRatingText;
extern RenderText g_ScoreLabelText;
extern RenderText g_BpmLabel;
extern RenderText g_NotesLabel;
extern RenderText g_ArtistLabel;
extern RenderText g_CreatorLabel;
extern RenderText g_ScoreValueText;
extern RenderText g_BpmText;
extern RenderText g_NoteCountText;
extern RenderText g_ArtistValueText;
extern RenderText g_CreatorValueText;
extern RenderText g_WebsiteText;
extern RenderText g_CourseTrackNameTexts[8];
extern RenderText g_CourseTrackRatingTexts[8];

extern Bitmap g_UpArrowImage;
extern Bitmap g_DownArrowImage;
extern Bitmap g_LeftArrowImage;
extern Bitmap g_RightArrowImage;
extern Bitmap g_TabKeyImage;
// The loadout screens' arrows; the loadout draws them.
extern Bitmap g_LeftArrowYellowImage;
extern Bitmap g_RightArrowYellowImage;
extern Bitmap g_RightArrowGrayImage;

// The song whose preview was last asked for, and the entry the info texts show.
// Main thread (the info texts also from the render thread's drawing).
extern std::atomic<SongData*> g_LastPreviewedSong;
extern std::atomic<const PlayableBase*> g_InfoPlayable;

// Start-up loading thread, after the fonts, before any arcade list exists.
void InitSongSelectionAssets();
