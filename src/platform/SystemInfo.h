#pragma once

namespace platform {

// This is not Windows: every Windows version test answers false.
bool IsWindowsVersionAtLeast(int major, int minor, int servicePackMajor);

// The build date in the compiler's date-macro form ("Dec 12 2026", "Jan  5 2027").
const char* BuildDate();

}  // namespace platform
