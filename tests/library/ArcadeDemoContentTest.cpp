// The arcade list over the demo content, as start-up loading leaves the game:
// the shared assets, the list opened in Collection order, and the previews.
#include <filesystem>
#include <thread>

#include "audio/Announcer.h"
#include "audio/Mixer.h"
#include "audio/PlayInstrument.h"
#include "contentgen/DemoSongs.h"
#include "core/GameHelpers.h"
#include "graphics/BackgroundImages.h"
#include "library/Course.h"
#include "library/ProductManager.h"
#include "library/SongSelectionAssets.h"
#include "library/SongSelectionScreen.h"
#include "library/TrackListSupport.h"
#include "song/SongNote.h"
#include "ui/LoadingScreen.h"
#include "ui/RecordingNarrator.h"

// The steps depend on their order: the settings and the demo content are on disk before
// Initialize, loading ends before the shared objects are read, and the screen opens last. The
// checks before GoToScreen therefore see what loading left, and those after it see what opening
// the list changed, such as the track count text going from empty to "/ 21 TOTAL".
TEST_F(TrackListTest, DemoContentOpensInCollectionOrderWithItsAssets) {
    Write("settings.json", std::string(R"({"narration": true, "sortMethod": "Collection"})"));
    ASSERT_TRUE(contentgen::GenerateDemoContent(m_Dir.Str()));
    m_Game->Initialize(m_Game->m_AssetFolder.c_str());
    ASSERT_EQ(m_Game->m_SortMethod, SortMethod_Collection);
    ASSERT_EQ(m_Game->m_Narration, 1);
    // Device 0 is the keyboard. The narrated help at the end names the keys of the last device
    // used, so its text with "press f1" depends on this value.
    m_Game->m_LastInputDevice = 0;
    LoadingScreen loading;
    // Loading runs on a thread of its own, as its entry point expects, but is joined at once, so
    // nothing still writes to the song lists, texts or images while the checks read them.
    std::thread(&LoadingScreen::LoadingThread, &loading).join();
    ASSERT_TRUE(loading.IsDoneLoading());

    // Both expansion packs are registered, their songs and the second voice
    // loaded, and every course built.
    EXPECT_EQ(m_Game->m_ContentRoots, (std::vector<std::string>{"", "VelmoraDive", "CorvellanTrackPackA.zip"}));
    // A zip pack's product name has no extension: the content root "CorvellanTrackPackA.zip" is
    // listed here as "CorvellanTrackPackA", while m_DlcFolder of its songs keeps the ".zip".
    EXPECT_EQ(ProductManager::Get().m_InstalledProducts,
              (std::vector<std::string>{"", "VelmoraDive", "CorvellanTrackPackA"}));
    EXPECT_NE(Announcer::Find("DemoVoice"), nullptr);
    EXPECT_NE(Announcer::Find("DemoVoiceAlt"), nullptr);
    // Asserted, not merely expected, because the next line dereferences the result of the same
    // lookup.
    ASSERT_NE(FindSongByKey("DemoDive1"), nullptr);
    EXPECT_EQ(FindSongByKey("DemoDive1")->m_DlcFolder, "VelmoraDive");
    ASSERT_NE(FindSongByKey("Mirevane"), nullptr);
    EXPECT_EQ(FindSongByKey("Mirevane")->m_DlcFolder, "CorvellanTrackPackA.zip");
    EXPECT_EQ(g_CourseList.size(), 20u);

    // The shared texts and pictures as start-up loading leaves them.
    EXPECT_EQ(g_TrackCountText.m_String, "");
    EXPECT_EQ(g_TrackCountText.m_Font, &m_Game->m_FontRobotoMonoLight);
    EXPECT_FLOAT_EQ(g_TrackCountText.m_SizeFactor, 0.012f);
    EXPECT_EQ(g_DifficultyHeading.m_String, "DIFFICULTY");
    EXPECT_EQ(g_DifficultyHeading.m_Font, &m_Game->m_FontRajdhaniBold);
    EXPECT_EQ(g_DifficultyNameTexts[4].m_String, "EXTREME");
    EXPECT_FLOAT_EQ(g_DifficultyNameTexts[4].m_SizeFactor, 0.0338f);
    EXPECT_EQ(g_ScoreValueText.m_String, "999.99%");
    EXPECT_EQ(g_TrackTitleText.m_Font, &m_Game->m_FontRajdhaniRegular);
    EXPECT_FLOAT_EQ(g_RatingText.m_SizeFactor, 0.058f);
    EXPECT_EQ(g_WebsiteText.m_FillColor, sf::Color(255, 255, 85, 255));
    EXPECT_FLOAT_EQ(g_WebsiteText.m_SizeFactor, 0.01f);
    EXPECT_EQ(g_CourseTrackRatingTexts[7].m_String, "hello");
    EXPECT_EQ(g_CourseTrackRatingTexts[7].m_Font, &m_Game->m_FontRajdhaniBold);
    EXPECT_EQ(g_SortHeading.m_String, "SORT");
    EXPECT_EQ(g_UpArrowImage.m_Path, m_Game->m_AssetFolder + "Images\\UpArrow.png");
    EXPECT_EQ(g_UpArrowImage.m_DefaultScreenMode, 1);
    EXPECT_EQ(g_TabKeyImage.m_Path, m_Game->m_AssetFolder + "Images\\tabkey.png");
    EXPECT_EQ(g_RightArrowGrayImage.m_DefaultScreenMode, 2);
    EXPECT_NE(m_Game->m_HyperEndSound, nullptr);
    EXPECT_NE(m_Game->m_SongSelectChangeInstrument, nullptr);

    // Created just before the list opens, so the requests it holds come from the opening and not
    // from loading.
    RecordingNarrator narrator;
    m_Game->GoToScreen(std::make_unique<SongSelectionScreen>(false));
    ASSERT_NE(m_Game->m_CurrentScreen, nullptr);

    // The songs of the base content and of both packs, and the two demo user
    // tracks (courses are not counted).
    EXPECT_EQ(g_TrackCountText.m_String, "/ 21 TOTAL");
    // Holds one key for each run of neighbouring rows with the same key. Rows keyed a, a, b, a
    // would give a, b, a, so a pack whose rows are split shows up twice and breaks the comparison
    // below.
    std::vector<std::string> groups;
    {
        ProtectedObjectAccess<std::vector<std::unique_ptr<SongMenuItem>>> rows(g_SongMenuItemsMutex, g_SongMenuItems);
        ASSERT_FALSE(rows->empty());
        for (const auto& row : *rows) {
            const std::string key = GetCollectionKey(*row);
            if (groups.empty() || groups.back() != key) groups.push_back(key);
            if (SongData* song = row->GetSong()) {
                EXPECT_FALSE(song->IsHidden()) << song->m_Key;
            }
        }
        int courseRows = 0, lockedCourseRows = 0, packRows = 0;
        for (const auto& row : *rows) {
            // A row stores its entry as a base pointer, so the cast tells courses from songs and
            // yields null for a song.
            if (const auto* course = dynamic_cast<const Course*>(row->m_Playable)) {
                ++courseRows;
                if (course->IsLocked()) ++lockedCourseRows;
            }
            if (SongData* song = row->GetSong(); song && !song->m_DlcFolder.empty()) ++packRows;
        }
        // As many rows as g_CourseList has courses: the six locked ones are listed too, not left
        // out.
        EXPECT_EQ(courseRows, 20);
        EXPECT_EQ(lockedCourseRows, 6);  // Trial Sequence 05 to 10
        EXPECT_GE(packRows, 2);
        EXPECT_EQ(g_SelectedItemIndex, 0);
        SongData* first = (*rows)[0]->GetSong();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->m_PackName, "");
        // Opening the list also asks for the background of the row it selects, here the song in
        // row 0.
        EXPECT_EQ(BackgroundImages::Instance().RequestedPlayable(), first);
    }
    const std::vector<std::string> packs = {"", "Act3Pack", "Act4Pack", "BrivoPack", "CorvellanTrackPackA",
                                            "CorvellanTrackPackB", "VelmoraDive"};
    // Guards the next line, which would read past the end of groups if there were fewer than
    // seven.
    ASSERT_GE(groups.size(), packs.size());
    EXPECT_EQ(std::vector<std::string>(groups.begin(), groups.begin() + 7), packs);
    // Groups after the seven packs need a key that is not below "zzzzw". Comparison is by
    // character, so such keys sort behind "VelmoraDive", since "V" comes before "z".
    for (size_t i = packs.size(); i < groups.size(); ++i) EXPECT_GE(groups[i], "zzzzw") << groups[i];
    for (const char* hidden : {"Tutorial", "DriftTutorial", "Vortessa"}) EXPECT_EQ(IndexOf(hidden), -1) << hidden;

    ASSERT_FALSE(narrator.requests.empty());
    EXPECT_EQ(narrator.requests.back().text,
              "arcade.  press left and right to select a track.  press up and down to change the difficulty.  press f1 "
              "for more information.");

    // The screen is let go and the deletion list emptied while the narrator and the catalogue
    // still exist.
    m_Game->GoToScreen(nullptr);
    m_Game->m_ScreensToDelete.clear();
}

// The previews of the demo content come from where the songs' other files do: a
// base song that the pack table tags (Mossvane, "Act3Pack") from Songs\, a zip
// pack's song from inside its archive.
TEST_F(TrackListTest, DemoPreviewsPlayFromTheirSongFolders) {
    Write("settings.json", std::string(R"({"sortMethod": "Alphabetical"})"));
    ASSERT_TRUE(contentgen::GenerateDemoContent(m_Dir.Str()));
    m_Game->Initialize(m_Game->m_AssetFolder.c_str());
    Install(contentgen::kZipPackName, std::string(contentgen::kZipPackName) + ".zip");
    LoadingScreen loading;
    std::thread(&LoadingScreen::LoadingThread, &loading).join();
    ASSERT_TRUE(loading.IsDoneLoading());
    // There is no break in the loop, so this ends up as the last visible song from a zip pack, or
    // null if there is none.
    SongData* zipped = nullptr;
    for (const auto& song : g_SongList)
        if (song && !song->IsHidden() && song->m_DlcFolder.ends_with(".zip")) zipped = song.get();
    ASSERT_NE(zipped, nullptr);
    // With a plain file at this place, the pack's preview has to be read out of the archive and
    // cannot come from a folder of that name.
    ASSERT_TRUE(std::filesystem::is_regular_file(m_Dir.Path() / "DLC" / "CorvellanTrackPackA.zip"));
    ASSERT_NE(FindSongByKey("Mossvane"), nullptr);
    ASSERT_EQ(FindSongByKey("Mossvane")->m_PackName, "Act3Pack");

    // The test owns the screen and calls SetUp and Update itself instead of going through
    // GoToScreen, so no frame runs unless asked for.
    auto screen = std::make_unique<SongSelectionScreen>(false);
    screen->SetUp();
    const std::pair<const PlayableBase*, std::string> cases[] = {
        {FindSongByKey("Mossvane"), "Songs\\Mossvane\\preview.wav"},
        {zipped, "DLC\\" + zipped->PackFolder() + "\\Songs\\" + zipped->m_Key + "\\preview.wav"},
    };
    for (const auto& [entry, path] : cases) {
        {
            std::lock_guard<std::recursive_mutex> lock(g_SongMenuItemsMutex);
            // Reset first, so an entry without a row leaves -1 for the assertion and not the index
            // of the previous case.
            g_SelectedItemIndex = -1;
            for (size_t i = 0; i < g_SongMenuItems.size(); ++i)
                if (g_SongMenuItems[i]->m_Playable == entry) g_SelectedItemIndex = static_cast<int>(i);
        }
        ASSERT_NE(g_SelectedItemIndex, -1) << path;
        // 200 ms since the last move is more than the 100 ms a selection has to rest, so the first
        // Update may already ask for the preview.
        screen->m_LastMoveTime = m_Game->GetClockMilliseconds() - 200;
        m_Game->m_FrameEvents.clear();
        m_Game->m_FrameControllerEvents.clear();
        // Loading takes place in the background, so frames are repeated until the preview plays.
        // The path is compared as well because in the second case the first preview may still be
        // playing.
        const bool playing = testsupport::WaitFor([&] {
            screen->Update();
            return screen->m_PreviewPlayer.IsPlaying() && screen->m_PreviewPlayer.m_WantedPath == path;
        });
        EXPECT_TRUE(playing) << path;
        EXPECT_FALSE(screen->m_PreviewPlayer.LoadFailed()) << path;
        EXPECT_EQ(screen->m_PreviewPlayer.m_WantedPath, path);
        // Playing, the preview has voice 1 and the title music waits.
        bool inVoiceOne = false;
        // Empties the whole queue and remembers whether one note started the current preview on
        // voice 1, looping without end (-1) and not retiring its instrument.
        for (SongNote note; g_NoteQueue.try_dequeue(note);)
            inVoiceOne = inVoiceOne || (note.m_Voice == 1 && note.m_Instrument == screen->m_PreviewPlayer.m_Current &&
                                        !note.m_RetireInstrument && note.m_LoopsLeft == -1);
        EXPECT_TRUE(inVoiceOne) << path;
        // One more frame, now with the preview playing, lets the volume of the title music on
        // voice 2 be worked out again.
        screen->Update();
        EXPECT_FLOAT_EQ(m_Game->m_Voices[2].m_Volume, 0.0f);
    }
    // The screen goes first; then the notes left in the queue are dropped, so none that refers to
    // its instruments reaches the next test.
    screen.reset();
    DropQueuedNotes();
}
