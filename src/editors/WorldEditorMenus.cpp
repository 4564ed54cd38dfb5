#include "editors/WorldEditor.h"

void WorldEditor::RebuildColorMenu() {}
void WorldEditor::RebuildMaterialMenus() {}
void WorldEditor::RebuildEnvironmentMenu() {}
void WorldEditor::RebuildSkyboxMenu() {}
void WorldEditor::RebuildSnippetsMenu() {}
