# Shared set-up of scripts/play and scripts/test: packages, configure, build.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${KORVANE_BUILD_DIR:-$ROOT/build}
JOBS=${KORVANE_JOBS:-$(nproc)}
# ccache keys on paths relative to the checkout, so a fresh clone elsewhere
# (as CI makes) reuses what an earlier build compiled.
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=true

korvane_setup() {
  "$ROOT/scripts/install-deps"
  if [ ! -f "$BUILD/build.ninja" ]; then
    # CI needs no debugger: without debug information its build takes a good
    # deal less time (crash reports still name our functions).
    local ci_args=""
    [ "${CI:-}" = true ] && ci_args="-DKORVANE_DEBUG_INFO=OFF"
    cmake -S "$ROOT" -B "$BUILD" -G Ninja $ci_args ${KORVANE_CMAKE_ARGS:-}
  fi
}

korvane_build() {
  cmake --build "$BUILD" -j "$JOBS" "$@"
}

# Runs our content generators, then lays out build/run/ as the game's working folder.
korvane_layout() {
  local run="$BUILD/run"
  mkdir -p "$run"
  # Everything but the packs' sources: the generator builds the packs from them.
  local entry
  for entry in "$ROOT"/content/*; do
    [ "$(basename "$entry")" = Packs ] || cp -a "$entry" "$run/"
  done
  if [ -d "$BUILD/tools" ]; then
    for gen in "$BUILD"/tools/korvane_gen_*; do
      [ -x "$gen" ] && "$gen" "$run"
    done
  fi
  # The fuzz targets' seed corpus, which ctest replays (label "fuzz").
  if [ -x "$BUILD/fuzz/korvane_fuzz_seeds" ]; then
    "$BUILD/fuzz/korvane_fuzz_seeds" "$run" "$BUILD/fuzz-seeds" >/dev/null
  fi
  return 0
}
