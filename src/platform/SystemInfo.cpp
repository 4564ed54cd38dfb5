/*
 * Fixed answers: the date is the day this source was compiled.
 */
#include "platform/SystemInfo.h"

namespace platform {

bool IsWindowsVersionAtLeast(int, int, int) { return false; }

const char* BuildDate() { return __DATE__; }

}  // namespace platform
