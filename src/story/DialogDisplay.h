#pragma once
#include <memory>
#include <string>

#include "ui/UIBase.h"

class RenderText;

// The speaker box of an in-race dialog line: a dark panel with the speaker's
// name over the line's text. For now the name is the speaker key as given and
// the text shows whole; portraits and the teletype reveal come with the story
// dialog.
class DialogDisplay : public UIBase {
public:
    DialogDisplay();
    ~DialogDisplay() override;

    // Render thread: the panel at the widget's rectangle.
    void Draw() override;

    std::string m_SpeakerKey;
    std::string m_DisplayName;
    std::string m_Text;
    bool m_WithPortrait = false;

private:
    // Made on the render thread at the first draw.
    std::unique_ptr<RenderText> m_NameText;
    std::unique_ptr<RenderText> m_BodyText;
};
