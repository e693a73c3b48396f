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
CXX=${CXX:-clang++-14}
FLAGS="-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I$ROOT/src"
# The codec, date-time and number cores are compiled once into objects without the fuzzer
# main. Files that bind to the host (the *_functions.cpp files and those that include the
# frame's headers) are left out: the cores do not need them.
OBJS=""
for src in "$ROOT"/src/codec/*.cpp "$ROOT"/src/datetime/*.cpp "$ROOT"/src/numbers/*.cpp; do
    case $src in *_functions.cpp) continue ;; esac
    if grep -q '#include "frame/' "$src"; then continue; fi
    sub=$(basename "$(dirname "$src")")
    obj=$OUT/${sub}_$(basename "$src" .cpp).o
    $CXX -std=c++20 -O1 -g -fsanitize=fuzzer-no-link,address,undefined -I"$ROOT/src" -c "$src" -o "$obj"
    OBJS="$OBJS $obj"
done
for src in "$ROOT"/fuzz/*_fuzz.cpp; do
    name=$(basename "$src" .cpp)
    # shellcheck disable=SC2254
    case $name in $PATTERN) ;; *) continue ;; esac
    # shellcheck disable=SC2086
    $CXX $FLAGS "$src" $OBJS -o "$OUT/$name"
done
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
