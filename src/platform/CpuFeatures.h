#pragma once

namespace platform {

// Whether this processor runs AVX instructions: the wide paths of the music's
// band filters and of the track's spline evaluation ask before they run.
// Worked out once; false where the build is not for x86-64.
bool CpuHasAvx();

}  // namespace platform
