#pragma once
// KORVANE_SMOKE_RACE=gizmo of korvane_smoke.
int RunGizmoSmoke(int argc, char** argv);
