#!/bin/sh
# Data utilities against the tools a user would pick instead, in the same run, with ratios
# (above 1: we are faster):
#   memory tables  1,000,000 pairs added, sorted and searched: the core against std::vector +
#                  std::sort + std::lower_bound, the handler path (MemAjoute, MemTri, MemRecherche
#                  through the substitute host) against SQLite's in-memory database
#                  (bench/datautil_bench.cpp, median CPU times)
#   INILit         one key of a 10,000-key file, `yv INILit` against Python's configparser, each
#                  a whole process (median CPU time, user + system)
# Usage: bench/datautil_peers.sh [REPETITIONS [PAIRS]]   (defaults 5 and 1000000)
# Needs the native build (tools/bootstrap.sh native; ninja -C build/native yv datautil_bench).
set -eu
cd "$(dirname "$0")/.."
REPS=${1:-5}
PAIRS=${2:-1000000}
BUILD=build/native
[ -x "$BUILD/datautil_bench" ] && [ -x "$BUILD/yv" ] || ninja -C "$BUILD" -j2 yv datautil_bench >&2
"$BUILD/datautil_bench" "$REPS" "$PAIRS"

OUT=$(mktemp -d "${TMPDIR:-/tmp}/yv_datautil_peers.XXXXXX")
trap 'rm -rf "$OUT"' EXIT INT TERM
python3 - "$OUT" "$REPS" "$BUILD/yv" <<'PY'
import os, subprocess, sys, statistics
out, reps, yv = sys.argv[1], int(sys.argv[2]), sys.argv[3]
ini = os.path.join(out, "big.ini")
with open(ini, "w") as f:
    for s in range(100):
        f.write("[section%d]\n" % s)
        for k in range(100):
            f.write("key%d = value %d.%d\n" % (k, s, k))
want = "value 73.42"

def cpu(cmd):
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE)
    data = p.stdout.read()
    _, status, ru = os.wait4(p.pid, 0)
    if status != 0 or data.decode().strip() != want:
        raise SystemExit("failed: %s -> %r" % (" ".join(cmd), data))
    return ru.ru_utime + ru.ru_stime

ours = [cpu([yv, "INILit", "section73", "key42", "absent", ini]) for _ in range(reps)]
peer = [cpu([sys.executable, "-c",
             "import configparser,sys\nc=configparser.ConfigParser()\nc.read(sys.argv[1])\n"
             "print(c['section73']['key42'])", ini]) for _ in range(reps)]
o, p = statistics.median(ours), statistics.median(peer)
print("INILit, one key of 10,000, median of %d (CPU seconds per process)" % reps)
print("  yv INILit %.4f  python3 configparser %.4f" % (o, p))
print("  configparser time / INILit time  %.2f  (held to >= 1)" % (p / o))
PY
