#include "editors/WorldEditor.h"

void WorldEditor::CopySelection(const std::string& name, bool asSnippet) {
    (void)name;
    (void)asSnippet;
}
void WorldEditor::Paste(const std::string& text, bool fromSnippet) {
    (void)text;
    (void)fromSnippet;
}
void WorldEditor::SaveSnippets() {}
void WorldEditor::AskDeleteSnippet(const std::string& name) { (void)name; }
