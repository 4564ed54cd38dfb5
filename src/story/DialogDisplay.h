#pragma once
#include <cstdint>

#include "graphics/ScreenRect.h"
#include "story/DialogBase.h"
#include "ui/UIBase.h"

// Where the box's parts go for one frame, in window heights (mode 2).
struct DialogBoxLayout {
    float textX = 0.0f;
    float textY = 0.0f;
    float wrapWidth = 0.0f;
    bool hasPortrait = false;
    ScreenRect portrait;
    // The panel grown by the pop-in.
    ScreenRect panel;
    float nameX = 0.0f;
    float nameY = 0.0f;
    ScreenRect nameBackground;
};

// The box's layout: rectangle `box`, the text's height, whether a portrait
// shows and whose, the time since the line started and the name's measures.
DialogBoxLayout LayoutDialogBox(const ScreenRect& box, float textHeight, bool hasPortrait, bool isPlayer,
                                int32_t sinceLineStartMs, float nameWidth, float nameHeight);

// The speaker box: a dark panel with a white top edge, the speaker's portrait
// on one side, a name plate and the line typed by its teletype text. The widget
// rectangle is the box.
class DialogDisplay : public UIBase, public DialogBase {
public:
    DialogDisplay();
    // Stops the static of a line still talking.
    ~DialogDisplay() override;

    // Fonts, sizes, typing sounds and the default rectangle.
    void SetUp() override;
    // Render thread: the panel, portrait, name plate and the typed text; sets
    // done when the text is complete, with the closing blip.
    void Draw() override;
};
