#!/bin/sh
# Builds every fuzz target (fuzz/*_fuzz.cpp) with clang-14, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs each for a bounded time.
# Usage: fuzz/build.sh [SECONDS_PER_TARGET [TARGET_PATTERN]]
#   SECONDS_PER_TARGET defaults to 30 (0 only builds); TARGET_PATTERN is a shell pattern on
#   the target names (default: every target), e.g. fuzz/build.sh 60 'date_*'.
# Binaries and corpora go to build/fuzz/ (git-ignored).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=$ROOT/build/fuzz
SECS=${1:-30}
PATTERN=${2:-*}
mkdir -p "$OUT"
# The fuzz targets are CMake targets (option YV_FUZZ) linked against the core targets of
# cmake/layers.cmake: no file list is kept here.  Build tree: build/fuzz/cmake.
CXX=${CXX:-clang++-14}
CC=${CC:-clang-14}
if [ ! -f "$OUT/cmake/build.ninja" ]; then
    CXX=$CXX CC=$CC cmake -S "$ROOT" -B "$OUT/cmake" -G Ninja -DYV_FUZZ=ON \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
        $(command -v ccache >/dev/null && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache) >/dev/null
fi
TARGETS=""
for src in "$ROOT"/fuzz/*_fuzz.cpp; do
    name=$(basename "$src" .cpp)
    # shellcheck disable=SC2254
    case $name in $PATTERN) TARGETS="$TARGETS $name" ;; esac
done
# shellcheck disable=SC2086
[ -z "$TARGETS" ] || ninja -C "$OUT/cmake" -j2 $TARGETS
for name in $TARGETS; do cp "$OUT/cmake/$name" "$OUT/$name"; done
[ "$SECS" -gt 0 ] || exit 0
for src in "$ROOT"/fuzz/*_fuzz.cpp; do
    name=$(basename "$src" .cpp)
    # shellcheck disable=SC2254
    case $name in $PATTERN) ;; *) continue ;; esac
    mkdir -p "$OUT/corpus_$name"
    # Masks and formats are user text of any length and must be read in linear time: their
    # targets take inputs of up to 2 MiB from the start (no slow growth of the length), and an
    # input that takes more than 10 s counts as a failure.
    case $name in
        masque_*|format_*) LIMITS="-max_len=2097152 -len_control=0 -timeout=10" ;;
        *) LIMITS="-max_len=65536" ;;
    esac
    echo "== $name ($SECS s)"
    # shellcheck disable=SC2086
    (cd "$OUT" && "./$name" -max_total_time="$SECS" -rss_limit_mb=2048 $LIMITS \
        "corpus_$name" 2>&1 | tail -3)
done
