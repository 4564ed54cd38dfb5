#include "story/DialogBase.h"

#include "story/DialogDisplay.h"

void DialogBase::StartLine(DialogDisplay& display, const std::string& text, const std::string& speaker,
                           bool withPortrait) {
    display.m_SpeakerKey = speaker;
    display.m_DisplayName = speaker;
    display.m_Text = text;
    display.m_WithPortrait = withPortrait;
}

std::string ExpandControlPlaceholders(const std::string& text) { return text; }

std::string StripTeletypeTags(const std::string& text) { return text; }
