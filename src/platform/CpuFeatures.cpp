/*
 * Asks the processor through compiler builtins and keeps the answer in a function-local static.
 */
#include "platform/CpuFeatures.h"

namespace platform {

bool CpuHasAvx() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return has;
#else
    return false;
#endif
}

}  // namespace platform
