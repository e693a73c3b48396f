#!/bin/sh
# Remakes the committed seed corpora (fuzz/corpus/<target>/) with the seed maker fuzz/seeds.cpp,
# built in the fuzz build tree.  Run it after a change of an input layout or of an encoder, and
# commit the result.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=$ROOT/build/fuzz
"$ROOT/fuzz/build.sh" 0 '__none__'
ninja -C "$OUT/cmake" -j2 fuzz_seeds
rm -rf "$ROOT/fuzz/corpus"
ASAN_OPTIONS=detect_leaks=0 "$OUT/cmake/fuzz_seeds" "$ROOT/fuzz/corpus"
for dir in "$ROOT"/fuzz/corpus/*/; do
    printf '%-24s %s seeds\n' "$(basename "$dir")" "$(find "$dir" -type f | wc -l)"
done
