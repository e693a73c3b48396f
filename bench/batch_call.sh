#!/usr/bin/env bash
# CPU time of one trivial call in `yv --json --batch` (EstPair on an integer), per line:
# (time of N lines - time of 1 line) / N, median of 5 runs.  CPU time (user + system) rather
# than elapsed time, since the machine is shared.
# Usage: bench/batch_call.sh [N]   (default 200000; builds yv through ./yv when needed)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
N="${1:-200000}"
"$ROOT/yv" --version >/dev/null
YV="$ROOT/build/native/yv"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
awk -v n="$N" 'BEGIN { for (i = 0; i < n; i++) printf "[\"EstPair\", %d]\n", i }' >"$work/many"
echo '["EstPair", 1]' >"$work/one"
cpu() {  # CPU seconds of yv on one batch file
    /usr/bin/time -f "%U %S" -o "$work/t" "$YV" --json --batch "$1" >/dev/null
    awk '{ print $1 + $2 }' "$work/t"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
many=$(for _ in 1 2 3 4 5; do cpu "$work/many"; done | median)
one=$(for _ in 1 2 3 4 5; do cpu "$work/one"; done | median)
awk -v m="$many" -v o="$one" -v n="$N" \
    'BEGIN { printf "yv --json --batch: %.3f us CPU per trivial call (%d lines; goal < 1 us)\n", (m - o) * 1e6 / n, n }'
