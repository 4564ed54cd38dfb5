#pragma once
// A headless game with the "Default" campaign current, a recording canvas,
// narrator and sounds, and a working folder of its own for the progress and
// settings files: the loadout panel driven by keys, pads and the mouse.
#include <SFML/Window/Event.hpp>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "audio/Instrument.h"
#include "audio/Mixer.h"
#include "audio/SoundEffect.h"
#include "audio/SoundEffectPlayer.h"
#include "campaign/Campaign.h"
#include "campaign/Progress.h"
#include "core/Logger.h"
#include "core/CoreTestSupport.h"
#include "graphics/FontInfo.h"
#include "library/RecordingCanvas.h"
#include "platform/MousePosition.h"
#include "platform/TextLayout.h"
#include "platform/Time.h"
#include "song/SongNote.h"
#include "story/LoadoutItem.h"
#include "story/LoadoutUI.h"
#include "support/TestSupport.h"
#include "ui/RecordingNarrator.h"

// A campaign that buys its stat points per stat and uses slots 0, 2 and 3.
class PerStatCampaign : public Campaign {
public:
    bool BuysStatPointsPerStat() const override { return true; }
    bool IsRoguelike() const override { return true; }
    void UsableLoadoutSlots(int& mask) const override { mask = 13; }
    bool OwnsLoadoutSlotAction() const override { return true; }
    void LoadoutSlotAction(int slot) override { actedOn.push_back(slot); }
    std::vector<int> actedOn;
};

// The writes one file of a folder meets, as the kernel reports them: the atomic
// writer renames its synced temporary file over the target; anything else that
// writes the file changes it in place.
class FileWrites {
public:
    struct Counts {
        int replaced = 0;        // renamed over the file: one atomic save each
        int changedInPlace = 0;  // written to directly
        bool operator==(const Counts& o) const { return replaced == o.replaced && changedInPlace == o.changedInPlace; }
    };
    FileWrites(const std::filesystem::path& folder, std::string name) : m_Name(std::move(name)) {
        std::filesystem::create_directories(folder);
        m_Fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_Fd >= 0) inotify_add_watch(m_Fd, folder.c_str(), IN_MOVED_TO | IN_MODIFY);
    }
    ~FileWrites() {
        if (m_Fd >= 0) ::close(m_Fd);
    }
    FileWrites(const FileWrites&) = delete;
    FileWrites& operator=(const FileWrites&) = delete;
    bool Ok() const { return m_Fd >= 0; }
    // What happened to the file since the last call. The kernel queues the
    // events as the calls return, so nothing is left to wait for.
    Counts Take() {
        Counts counts;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_Fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len && m_Name == event->name) {
                    if (event->mask & IN_MOVED_TO) ++counts.replaced;
                    if (event->mask & IN_MODIFY) ++counts.changedInPlace;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return counts;
    }

private:
    std::string m_Name;
    int m_Fd = -1;
};

inline std::ostream& operator<<(std::ostream& out, const FileWrites::Counts& c) {
    return out << "{replaced " << c.replaced << ", changed in place " << c.changedInPlace << "}";
}

class LoadoutFixture {
public:
    LoadoutFixture() {
        // The log stays where the logger opened it: the working folder sees it there too.
        std::filesystem::create_directories(startFolder / "logs");
        std::filesystem::create_directory_symlink(startFolder / "logs", folder.Path() / "logs");
        clock.AdvanceMs(1000);
        ForgetProgressSavedThisRun();
        platform::SetMousePositionSource(&mouse);
        Game& g = G();
        g.m_windowWidth = 1280;
        g.m_windowHeight = 720;
        g.m_LayoutWidth = 1152;
        g.m_Narration = 1;
        g.m_MouseActive = true;
        g.m_WindowHasFocus = true;
        for (FontInfo* font : {&g.m_FontRajdhaniBold, &g.m_FontRobotoMonoLight, &g.m_FontRajdhaniRegular})
            font->SetGlyphSourceForTests(std::make_unique<platform::FixedAdvanceGlyphs>());
        TakeNotes();
        TakeEffects();
        g.m_CursorMoveInstrument = &cursorMove;
        g.m_SettingAdjustInstrument = &settingAdjust;
        g.m_MenuSelectionInstrument = &menuSelection;
        g.m_UnlockInstrument = &unlock;
        g.m_HyperEndSound = std::make_unique<SoundEffect>();
        g.m_HyperEndSound->m_Name = "Sounds\\hyperend.wav";
        g.m_UnlockedShop = true;
        g.m_UnlockedPassiveItems = true;
        Default().m_Credits = 1000;
        Default().m_RigClass = 3;
    }
    ~LoadoutFixture() {
        g_ModalFocusStack.clear();
        Game& g = G();
        g.m_CursorMoveInstrument = g.m_SettingAdjustInstrument = g.m_MenuSelectionInstrument = nullptr;
        g.m_UnlockInstrument = nullptr;
        TakeNotes();
        TakeEffects();
        platform::SetMousePositionSource(nullptr);
    }
    Game& G() { return *game; }
    Campaign& Default() { return *G().m_Campaigns.front(); }

    // Items of a slot with prices 100, 200, 300, 400 and `levels` levels of one effect each.
    LoadoutItem& AddItem(Campaign& campaign, const std::string& name, int slot, int levels, bool locked = false) {
        auto item = std::make_unique<LoadoutItem>();
        item->m_Name = name;
        item->m_Title = "The " + name;
        item->m_Slot = slot;
        item->m_Locked = locked;
        item->m_PriceCount = 4;
        for (int i = 0; i < 4; ++i) item->m_Prices[i] = 100 * (i + 1);
        for (int l = 0; l < levels; ++l) item->m_Levels.push_back({ItemAugment{Augment_MoreHealth, 5.0f * (l + 1)}});
        campaign.m_Items.push_back(std::move(item));
        return *campaign.m_Items.back();
    }
    PerStatCampaign& UsePerStatCampaign() {
        auto campaign = std::make_unique<PerStatCampaign>();
        campaign->m_Name = "Roguelike";
        campaign->m_Credits = 1000;
        campaign->m_RigClass = 3;
        campaign->m_RigClassUnlocked = 3;
        PerStatCampaign& ref = *campaign;
        G().m_Campaigns.push_back(std::move(campaign));
        G().SetCurrentCampaign(&ref);
        return ref;
    }

    // The panel of a player, set up (player 0's partner is player 1's).
    LoadoutUI& SetUpPanels() {
        panels[0].m_Player = 0;
        panels[1].m_Player = 1;
        panels[0].m_Partner = &panels[1];
        for (LoadoutUI& panel : panels) panel.InvokeSetUp();
        return panels[0];
    }
    // One frame's input as the main loop hands it over: to the top of the focus stack.
    void Frame(std::vector<sf::Event> keys, std::vector<ControllerEvent> pads = {}) {
        Game& g = G();
        g.m_FrameEvents = std::move(keys);
        g.m_FrameControllerEvents = std::move(pads);
        if (UIBase* top = GetModalFocus()) top->HandleInput();
        g.m_FrameEvents.clear();
        g.m_FrameControllerEvents.clear();
    }
    void Press(sf::Keyboard::Key code) { Frame({Key(code)}); }
    void Pad(int button, int pad = 0) { Frame({}, {ControllerEvent{pad, 0, button}}); }
    static sf::Event Key(sf::Keyboard::Key code) {
        sf::Event e{};
        e.type = sf::Event::KeyPressed;
        e.key.code = code;
        return e;
    }
    // A click: the pointer moved to a point (window heights from the 16:10
    // area's left edge), pressed and released there.
    void Click(float x, float y) {
        MouseTo(x, y);
        sf::Event down{}, up{};
        down.type = sf::Event::MouseButtonPressed;
        up.type = sf::Event::MouseButtonReleased;
        down.mouseButton.button = up.mouseButton.button = sf::Mouse::Left;
        Frame({});
        Frame({down, up});
    }
    void MouseTo(float x, float y) {
        mouse.x = static_cast<int>(64.0f + x * 720.0f);
        mouse.y = static_cast<int>(y * 720.0f);
    }

    std::string LastSpoken() const { return narrator.requests.empty() ? "" : narrator.requests.back().text; }
    std::vector<std::string> Spoken() const {
        std::vector<std::string> texts;
        for (const auto& r : narrator.requests) texts.push_back(r.text);
        return texts;
    }
    // Names of the interface sounds and effects asked for since the last call.
    std::vector<std::string> Sounds() {
        std::vector<std::string> names;
        for (const SongNote& note : TakeNotes())
            if (note.m_Instrument) names.push_back(note.m_Instrument->m_Name);
        for (const auto& c : TakeEffects())
            if (c.m_Kind == SoundEffectPlayer::Command_Play && c.m_Effect == G().m_HyperEndSound.get())
                names.push_back(c.m_Volume == 1.0f ? "Refusal" : "Refusal at another volume");
        return names;
    }
    static std::vector<SongNote> TakeNotes() {
        std::vector<SongNote> notes;
        SongNote note;
        while (g_NoteQueue.try_dequeue(note)) notes.push_back(note);
        return notes;
    }
    static std::vector<SoundEffectPlayer::SfxCommand> TakeEffects() {
        std::vector<SoundEffectPlayer::SfxCommand> commands;
        SoundEffectPlayer::SfxCommand command;
        while (SoundEffectPlayer::Get().m_Commands.try_dequeue(command)) commands.push_back(command);
        return commands;
    }
    nlohmann::json SavedProgress() const {
        return nlohmann::json::parse(testsupport::ReadFile(folder.Path() / "saves" / "progress.json"), nullptr, false);
    }

    static std::filesystem::path StartLogger() {
        Logger::Get() << "loadout fixture\n";
        return std::filesystem::current_path();
    }

    std::filesystem::path startFolder = StartLogger();
    platform::FakeClock clock{3000000};
    platform::ScopedClockSource clockGuard{&clock};
    testsupport::ScopedWorkingFolder folder;
    platform::FakeMousePosition mouse;
    RecordingNarrator narrator;
    RecordingCanvas canvas;
    ScopedGame game;
    Instrument cursorMove{"CursorMove", "", nullptr, true};
    Instrument settingAdjust{"SettingAdjust", "", nullptr, true};
    Instrument menuSelection{"MenuSelection", "", nullptr, true};
    Instrument unlock{"UnlockSound", "", nullptr, true};
    LoadoutUI panels[2];
};
