/*
 * Defines the texts and pictures that the song list, its cards and its info panel draw, and
 * dresses them in one pass. The definitions are empty objects. InitSongSelectionAssets then runs
 * each one through one of two small helpers, Text for font, size and an optional first string,
 * Image for file and screen mode. It borrows its fonts from the Game object, so that object has to
 * exist first. Texts that get no first string here show a value which changes with the selection
 * or sort order and is filled in later.
 */
#include "library/SongSelectionAssets.h"

#include "core/Game.h"

RenderText g_DifficultyHeading;
RenderText g_TracksHeading;
RenderText g_TrackCountText;
RenderText g_DifficultyNameTexts[5];
RenderText g_SortHeading;
RenderText g_SortNameText;
RenderText g_TrackTitleText;
RenderText g_CardDifficultyLabel;
RenderText g_DifficultyNameText;
RenderText g_RatingText;
RenderText g_HighestRatingText;
RenderText g_ScoreLabelText;
RenderText g_BpmLabel;
RenderText g_NotesLabel;
RenderText g_ArtistLabel;
RenderText g_CreatorLabel;
RenderText g_ScoreValueText;
RenderText g_BpmText;
RenderText g_NoteCountText;
RenderText g_ArtistValueText;
RenderText g_CreatorValueText;
RenderText g_WebsiteText;
RenderText g_CourseTrackNameTexts[8];
RenderText g_CourseTrackRatingTexts[8];

Bitmap g_UpArrowImage;
Bitmap g_DownArrowImage;
Bitmap g_LeftArrowImage;
Bitmap g_RightArrowImage;
Bitmap g_TabKeyImage;
Bitmap g_LeftArrowYellowImage;
Bitmap g_RightArrowYellowImage;
Bitmap g_RightArrowGrayImage;

std::atomic<SongData*> g_LastPreviewedSong{nullptr};
// Starts as null, so the first frame of SongSelectionScreen::Draw with a selected entry sees a
// difference and fills the info texts.
std::atomic<const PlayableBase*> g_InfoPlayable{nullptr};

namespace {

// Leaving out `first` keeps the text's present string, so a text whose content comes from
// elsewhere can be given its font alone.
void Text(RenderText& text, FontInfo* font, float size, const char* first = nullptr) {
    text.SetFont(font, size, 1);
    if (first) text.SetString(first);
}

void Image(Bitmap& image, const char* file, int mode) {
    image.SetSource(file, false);
    image.m_DefaultScreenMode = mode;
}

}  // namespace

void InitSongSelectionAssets() {
    // Dereferenced without a null test, so a call before the Game object exists would crash.
    Game& game = *Game::Get();
    FontInfo* bold = &game.m_FontRajdhaniBold;
    FontInfo* regular = &game.m_FontRajdhaniRegular;
    FontInfo* mono = &game.m_FontRobotoMonoLight;

    Text(g_DifficultyHeading, bold, 0.012f, "DIFFICULTY");
    Text(g_TracksHeading, bold, 0.012f, "TRACKS");
    Text(g_TrackCountText, mono, 0.012f);

    for (RenderText& text : g_DifficultyNameTexts) Text(text, regular, 0.0338f);
    static const char* const kDifficultyNames[5] = {"BEGINNER", "EASY", "MEDIUM", "HARD", "EXTREME"};
    // The index is the difficulty number: SongSelectionScreen::Draw reads entry j for difficulty
    // j, up to PlayableBase::kDifficultyCount, so array, names and that count must agree.
    for (int i = 0; i < 5; ++i) g_DifficultyNameTexts[i].SetString(kDifficultyNames[i]);

    Image(g_UpArrowImage, "Images\\UpArrow.png", 1);
    Image(g_DownArrowImage, "Images\\DownArrow.png", 1);
    Image(g_LeftArrowImage, "Images\\LeftArrow.png", 1);
    Image(g_RightArrowImage, "Images\\RightArrow.png", 1);
    Image(g_LeftArrowYellowImage, "Images\\LeftArrowYellow.png", 2);
    Image(g_RightArrowYellowImage, "Images\\RightArrowYellow.png", 2);
    Image(g_RightArrowGrayImage, "Images\\RightArrowGray.png", 2);
    Image(g_TabKeyImage, "Images\\tabkey.png", 1);

    Text(g_SortHeading, bold, 0.012f, "SORT");
    Text(g_SortNameText, mono, 0.012f);

    Text(g_TrackTitleText, regular, 0.053f);
    Text(g_CardDifficultyLabel, bold, 0.012f, "DIFFICULTY");
    Text(g_DifficultyNameText, mono, 0.012f);
    Text(g_RatingText, mono, 0.058f);
    Text(g_HighestRatingText, mono, 0.012f);

    Text(g_ScoreLabelText, bold, 0.012f, "HIGH SCORE");
    Text(g_BpmLabel, bold, 0.012f, "BPM");
    Text(g_NotesLabel, bold, 0.012f, "NOTES");
    Text(g_ArtistLabel, bold, 0.012f, "ARTIST");
    Text(g_CreatorLabel, bold, 0.012f, "CREATOR");

    Text(g_ScoreValueText, mono, 0.012f, "999.99%");
    Text(g_BpmText, mono, 0.012f, "999");
    Text(g_NoteCountText, mono, 0.012f, "999");
    Text(g_ArtistValueText, mono, 0.012f);
    Text(g_CreatorValueText, mono, 0.012f);
    Text(g_WebsiteText, mono, 0.01f);
    // SetColors takes the fill and the outline together, so the present outline is passed back in
    // to change only the fill.
    g_WebsiteText.SetColors(sf::Color(255, 255, 85, 255), g_WebsiteText.m_OutlineColor);

    for (RenderText& text : g_CourseTrackNameTexts) Text(text, regular, 0.018f, "hello");
    for (RenderText& text : g_CourseTrackRatingTexts) Text(text, bold, 0.018f, "hello");
}
