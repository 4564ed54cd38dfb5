#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include "graphics/Bitmap.h"
#include "graphics/Model.h"
#include "graphics/RenderText.h"
#include "story/DialogDisplay.h"
#include "ui/Screen.h"
#include "ui/UIButton.h"
#include "ui/UIButtonCornerLayout.h"

class SoundEffect;
struct DialogLineFlags;

// The story between missions, told as a video call in the hero's room: the
// current mission's prolog (before its race) or epilog (after a won race), one
// line at a time, each spoken in the dialog box or typed on the terminal.
class DialogScreen : public Screen {
public:
    explicit DialogScreen(bool isProlog);
    ~DialogScreen() override;

    void SetUp() override;
    void Update() override;
    void Draw() override;
    const char* GetName() const override { return "DialogScreen"; }

    // Shows the next line that shows anything; finishes past the last.
    void NextLine();
    // Ends the story: a prolog loads its mission's song, anything else goes
    // back to the menus.
    void Finish();
    // The continue button's action.
    void OnContinue() { m_ContinuePressed = true; }

    // Loading thread: every speaker's portrait into the portrait cache.
    static void LoadPortraits();
    // The cached portrait of a key; none (and no new entry) for another key.
    static std::shared_ptr<Bitmap> GetPortrait(const std::string& key);
    static void ClearPortraitCache();

    // What Draw reads of the scene, copied under m_SceneMutex.
    struct Scene {
        bool showTerminal = true;
        bool showBlackScreen = false;
        std::shared_ptr<Bitmap> chatPortrait;
        std::vector<Model*> itemModels;
        bool sanityPickup = false;
        float itemDistance = 10.0f;
        std::shared_ptr<Bitmap> itemImage;
        int32_t progress = -1;
        int32_t shakeStart = -1;
        glm::vec3 lookTarget{0.0f};
        // Counts the changes of what the chat and info monitors show.
        uint32_t monitorChanges = 0;
    };
    Scene CopyScene() const;

    bool m_HasLines = false;
    bool m_IsProlog = false;
    bool m_FinishAtOnce = false;
    std::unique_ptr<nlohmann::json> m_Lines;
    int32_t m_LineIndex = 0;
    bool m_PreviousLineWasTerminal = false;
    DialogDisplay m_DialogBox;
    UIButton m_SkipButton;
    UIButton m_ContinueButton;
    UIButtonCornerLayout m_ButtonLayout;
    // The flags of the line on show (the box's or a terminal message's, which
    // the Game's list owns until the next prolog clears it); null for none.
    DialogLineFlags* m_CurrentLine = nullptr;
    Bitmap m_RoomBackground;
    Model m_FlatScreens[3] = {Model(4), Model(4), Model(4)};
    std::unique_ptr<SoundEffect> m_Ambience;
    int32_t m_AmbiencePlayId = -1;
    int32_t m_AmbienceStart = 0;
    // Main thread's; Draw smooths toward a copy.
    glm::vec3 m_LookTarget{0.0f};
    glm::vec3 m_LookCurrent{0.0f};
    RenderText m_ChatTitle;
    RenderText m_InfoTitle;
    RenderText m_ChatName;
    RenderText m_ItemDescription;
    bool m_ContinuePressed = false;
    // Set once Finish has handed over, so a second call does nothing.
    bool m_Finished = false;
    bool m_InSetUp = false;
    // Finish was asked for during the set-up: the first update does it.
    bool m_FinishPending = false;

private:
    // Applies one line; true when it showed something.
    bool ApplyLine(const nlohmann::json& line);
    void ApplySideScreen(const nlohmann::json& line);
    void UpdateFreeLook();
    void DrawTerminalScreens(const Scene& scene);
    void DrawRoom(const Scene& scene, const glm::vec3& look);
    void DrawFlatView();

    mutable std::mutex m_SceneMutex;
    Scene m_Scene;
    // Render thread: the chat and info monitors are drawn again only for a few
    // frames after what they show changed (a picture's texture shows from the
    // frame after its first draw), for new targets, or while an item turns.
    uint32_t m_DrawnMonitorChanges = ~0u;
    int m_DrawnTargets = -1;
    int m_MonitorFramesLeft = 0;
    // The same for the main monitor, which changes while a message types.
    size_t m_DrawnTerminalCount = ~size_t{0};
    int m_DrawnTerminalTargets = -1;
    int m_TerminalFramesLeft = 0;
};
