#!/bin/sh
# Builds every fuzz target (fuzz/build.sh) and runs each in turn for SECONDS, at the lowest
# priority, from its committed seed corpus (fuzz/corpus/<target>) and its dictionary
# (fuzz/dict/<target>.dict) when it has one.  Prints one line per target and exits 1 when any
# target finds a fault (crash, sanitizer report, time-out, memory limit); the input that shows
# it is kept in build/fuzz/findings/ and the log in build/fuzz/logs/.
# Usage: fuzz/run.sh [SECONDS [TARGET_PATTERN]]    (default: 60 seconds, every target)
#   fuzz/run.sh 5        the CI smoke run
#   fuzz/run.sh 600 'lh5_*'
# Each run is added to build/fuzz/history.tsv (date, target, wall seconds, CPU seconds, runs,
# result), from which the totals of fuzz/README.md are counted.  CPU seconds (user + system, of
# the fuzzer alone) need GNU time (/usr/bin/time); without it the column holds "-".  YV_FUZZ_NO_BUILD=1 runs the binaries already built.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=$ROOT/build/fuzz
SECS=${1:-60}
PATTERN=${2:-*}
case $SECS in '' | *[!0-9]*) echo "usage: fuzz/run.sh [SECONDS [TARGET_PATTERN]]" >&2; exit 2 ;; esac

[ "${YV_FUZZ_NO_BUILD:-0}" = 1 ] || "$ROOT/fuzz/build.sh" 0 "$PATTERN"
mkdir -p "$OUT/findings" "$OUT/logs"
[ -f "$OUT/history.tsv" ] || printf 'date\ttarget\tseconds\tcpu\truns\tresult\n' >"$OUT/history.tsv"

# Targets must not change the machine: files of /etc or /var/run newer than this mark, and
# entries of / itself, are listed at the end (other work on the machine may change them too,
# so it is not a fault).
mark=$(mktemp)
racine=$(mktemp)
trap 'rm -f "$mark" "$racine"' EXIT
LC_ALL=C ls -A / >"$racine"
failed=0
count=0
faults=0
for src in "$ROOT"/fuzz/*_fuzz.cpp; do
    name=$(basename "$src" .cpp)
    # shellcheck disable=SC2254
    case $name in $PATTERN) ;; *) continue ;; esac
    work=$OUT/corpus_$name
    mkdir -p "$work"
    seeds=$ROOT/fuzz/corpus/$name
    [ -d "$seeds" ] || seeds=""
    dict=""
    [ -f "$ROOT/fuzz/dict/$name.dict" ] && dict="-dict=$ROOT/fuzz/dict/$name.dict"
    # Masks and formats are user text of any length and must be read in linear time: their
    # inputs reach 2 MiB from the start, and an input taking more than 10 s is a fault.
    case $name in
        masque_* | format_*) limits="-max_len=2097152 -len_control=0 -timeout=10" ;;
        # Files are limited to 16 MiB there: a longer write must fail (EFBIG), not end the run.
        catalogue_*) limits="-max_len=4096 -timeout=30 -handle_xfsz=0" ;;
        # Scripts of up to a few hundred calls from the start (an input stops its calls after 6 s
        # by itself).
        session_*) limits="-max_len=8192 -len_control=0 -timeout=30 -handle_xfsz=0" ;;
        *) limits="-max_len=65536 -timeout=20" ;;
    esac
    log=$OUT/logs/$name.log
    start=$(date +%s)
    rc=0
    timing=$OUT/logs/$name.time
    rm -f "$timing"
    timer=""
    [ -x /usr/bin/time ] && timer="/usr/bin/time -q -f %U+%S -o $timing"
    # shellcheck disable=SC2086
    (cd "$OUT" && nice -n 19 $timer "$OUT/cmake/$name" -max_total_time="$SECS" -rss_limit_mb=2048 $limits $dict \
        -print_final_stats=1 -artifact_prefix="$OUT/findings/$name-" "$work" $seeds) >"$log" 2>&1 || rc=$?
    took=$(($(date +%s) - start))
    cpu=-
    [ -s "$timing" ] && cpu=$(tail -1 "$timing" | awk -F+ '{ printf "%d", $1 + $2 + 0.5 }')
    count=$((count + 1))
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    corp=$(grep -o 'corp: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    if [ "$rc" -eq 0 ]; then
        result=ok
        printf '%-24s ok      %6s s %6s cpu %10s runs  cov %-6s corpus %s\n' "$name" "$took" "$cpu" "${runs:-0}" "${cov:-?}" "${corp:-?}"
    else
        result=FAULT
        failed=1
        faults=$((faults + 1))
        artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
        what=$(grep -m1 -o 'ERROR: [A-Za-z]*: [^ ]*\|ERROR: libFuzzer: [a-z -]*[a-z]\|runtime error: .*' "$log" || true)
        printf '%-24s FAULT   %6s s %10s runs  %s  input %s  log %s\n' "$name" "$took" "${runs:-0}" \
            "${what:-exit $rc}" "${artifact:-?}" "$log"
    fi
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$(date -u +%FT%TZ)" "$name" "$took" "$cpu" "${runs:-0}" "$result" >>"$OUT/history.tsv"
done
changed=$({
    find /etc /var/run -xdev ! -type d -newer "$mark"
    LC_ALL=C ls -A / | LC_ALL=C comm -13 "$racine" - | sed 's|^|/|'
} 2>/dev/null | head -20)
[ -z "$changed" ] || printf 'fuzz/run.sh: changed under /etc, /var/run or / during the run:\n%s\n' "$changed"
echo "fuzz/run.sh: $count targets, $faults with a fault, $SECS s each"
exit $failed
