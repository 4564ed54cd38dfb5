#pragma once
// KORVANE_SMOKE_RACE=editorbar of korvane_smoke.
int RunEditorBarSmoke(int argc, char** argv);
