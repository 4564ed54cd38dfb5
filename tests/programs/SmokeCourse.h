#pragma once
// KORVANE_SMOKE_RACE=course and =courseranks of korvane_smoke.
int RunCourseSmoke(int argc, char** argv, bool race);
