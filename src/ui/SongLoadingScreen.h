#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "graphics/RenderText.h"
#include "ui/Screen.h"
#include "ui/UIButton.h"
#include "ui/UIButtonCornerLayout.h"

class Course;
class MissionNode;
class Song;
class SongData;

// The song that was current when a song loading screen was set up; its
// loading thread deletes it. Main thread until that thread starts.
extern Song* g_SongToDelete;
// The song the loading thread built; taken once its screen is done loading,
// deleted with the screen if nobody took it.
extern std::atomic<Song*> g_LoadedSong;

// Stands between choosing a song and the race: its thread drops the previous
// song and builds the next one while the screen shows the song's card (arcade)
// or the mission's objectives or controls; once loaded and confirmed, the song
// becomes current everywhere and the race starts.
class SongLoadingScreen : public Screen {
public:
    SongLoadingScreen(SongData* songEntry, Course* course, int difficulty, int courseIndex);
    // Waits for the loading thread, which owns the new song until it is done;
    // deletes that song if it was never made current.
    ~SongLoadingScreen() override;

    void SetUp() override;
    void Update() override;
    void Draw() override;
    void Announce() override;
    // F1 or the right-stick click: the mission's pre-race information.
    virtual void NarrateHelp();
    const char* GetName() const override { return "SongLoadingScreen"; }
    bool HasRunningThread() const override { return m_ThreadRunning.load(std::memory_order_acquire); }

    bool IsDoneLoading() const { return m_DoneLoading.load(std::memory_order_acquire); }
    // The text Announce narrates.
    std::string AnnouncementText() const;

    static void LoadingThread(SongLoadingScreen* screen);

    MissionNode* m_Mission = nullptr;
    std::thread m_Thread;
    std::atomic<bool> m_ThreadRunning{false};
    std::atomic<bool> m_DoneLoading{false};
    // The song this screen's thread built; read once the thread has ended.
    Song* m_BuiltSong = nullptr;
    Course* m_Course = nullptr;
    SongData* m_SongEntry = nullptr;
    int32_t m_Difficulty = 0;
    RenderText m_LoadingText;
    std::string m_SongFolder;
    RenderText m_KeyboardHintText;
    RenderText m_GamepadHintText;
    RenderText m_TutorialTitle;
    RenderText m_HomeRowNote;
    UIButton m_ContinueButton;
    UIButton m_BackButton;
    UIButtonCornerLayout m_Buttons;
    bool m_ConfirmRequested = false;
    bool m_BackRequested = false;
    // 0 no controls tutorial; 1 the column inputs; 2 the line inputs.
    int32_t m_ControlScheme = 0;

private:
    // The input device as the main loop saw it at the end of the previous step
    // (the input thread switches it as soon as it sees input).
    int32_t m_DeviceBeforeThisStep = -1;
};
