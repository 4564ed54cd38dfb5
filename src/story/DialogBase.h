#pragma once
#include <string>

class DialogDisplay;

// The story dialog's shared steps. For now a line shows the speaker key as the
// name and the text whole; fonts, name colours, portraits and the teletype
// reveal per speaker come with the story dialog.
class DialogBase {
public:
    // Starts a line of a speaker on a display.
    static void StartLine(DialogDisplay& display, const std::string& text, const std::string& speaker,
                          bool withPortrait);
};

// The text with its control placeholders replaced for display. For now the
// text unchanged.
std::string ExpandControlPlaceholders(const std::string& text);
// The text without its teletype markup words, for narration. For now the text
// unchanged.
std::string StripTeletypeTags(const std::string& text);
