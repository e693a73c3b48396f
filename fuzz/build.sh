#!/bin/sh
# Builds every fuzz target (fuzz/*_fuzz.cpp) with clang-14, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer; with SECONDS above 0, then runs them through fuzz/run.sh.
# Usage: fuzz/build.sh [SECONDS_PER_TARGET [TARGET_PATTERN]]
#   SECONDS_PER_TARGET defaults to 0 (only build); TARGET_PATTERN is a shell pattern on the
#   target names (default: every target), e.g. fuzz/build.sh 0 'date_*'.
# Binaries go to build/fuzz/ (git-ignored), the build tree to build/fuzz/cmake.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=$ROOT/build/fuzz
SECS=${1:-0}
PATTERN=${2:-*}
mkdir -p "$OUT"
# clang-14, its sanitizer libraries and GNU time: installed when missing (as root), or named.
"$ROOT/tools/bootstrap.sh" packages fuzz
# The fuzz targets are CMake targets (option YV_FUZZ) linked against the core targets of
# cmake/layers.cmake: no file list is kept here.  Build tree: build/fuzz/cmake.
CXX=${CXX:-clang++-14}
CC=${CC:-clang-14}
if [ ! -f "$OUT/cmake/build.ninja" ]; then
    CXX=$CXX CC=$CC cmake -S "$ROOT" -B "$OUT/cmake" -G Ninja -DYV_FUZZ=ON \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
        $(command -v ccache >/dev/null && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache) >/dev/null
fi
TARGETS=""
for src in "$ROOT"/fuzz/*_fuzz.cpp; do
    name=$(basename "$src" .cpp)
    # shellcheck disable=SC2254
    case $name in $PATTERN) TARGETS="$TARGETS $name" ;; esac
done
# shellcheck disable=SC2086
[ -z "$TARGETS" ] || nice -n 10 ninja -C "$OUT/cmake" -j2 $TARGETS
for name in $TARGETS; do cp "$OUT/cmake/$name" "$OUT/$name"; done
[ "$SECS" -gt 0 ] || exit 0
exec "$ROOT/fuzz/run.sh" "$SECS" "$PATTERN"
