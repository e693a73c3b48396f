#!/bin/sh
# Runs this library's codecs and the programs a user would pick instead side by side, in the
# same run, on the corpus of make_corpus.sh, and prints median CPU times (user + system of the
# process, which is steadier than wall time on a shared machine) and ratios peer / ours
# (above 1: we are faster).  The block coders and the diff work on whole buffers, so the
# driver asks glibc for transparent huge pages (GLIBC_TUNABLES=glibc.malloc.hugetlb=1) to keep
# page-fault time of the large buffers out of the codec figures; the peers stream.
#   CRC-32     in-process against zlib's crc32
#   Base64     coreutils base64 / base64 -d
#   LZW        ncompress compress -c / uncompress -c
#   diff       xdelta3 -e -s / xdelta3 -d -s (time and delta size)
# Usage: bench/compare_peers.sh [REPETITIONS]   (default 5; YV_BUILD: the build tree to use)
set -eu
cd "$(dirname "$0")"
REPS=${1:-5}
./make_corpus.sh >/dev/null
OUT=${TMPDIR:-/tmp}/yv_codec_peers.$$
mkdir -p "$OUT"
trap 'rm -rf "$OUT"' EXIT INT TERM
# The driver is the CMake target codec_peers (linked against the codec core target), built in
# the native build tree (YV_BUILD, default build/native, configured when missing).
BUILD=${YV_BUILD:-$(pwd)/../build/native}
[ -f "$BUILD/build.ninja" ] || ../tools/bootstrap.sh native "$BUILD"
ninja -C "$BUILD" -j2 codec_peers >/dev/null
cp "$BUILD/codec_peers" "$OUT/codec_peers"

python3 - "$OUT" "$REPS" <<'PY'
import os, subprocess, sys, statistics
os.environ["GLIBC_TUNABLES"] = "glibc.malloc.hugetlb=1"
out, reps = sys.argv[1], int(sys.argv[2])
drv = os.path.join(out, "codec_peers")
C = "corpus/"

def cpu(cmd, stdin=None, stdout=None):
    """CPU seconds (user + system) of one run of cmd."""
    fin = open(stdin, "rb") if stdin else subprocess.DEVNULL
    fout = open(stdout, "wb") if stdout else subprocess.DEVNULL
    p = subprocess.Popen(cmd, stdin=fin, stdout=fout)
    _, status, ru = os.wait4(p.pid, 0)
    if status != 0:
        raise SystemExit("failed: %s" % " ".join(cmd))
    return ru.ru_utime + ru.ru_stime

def compare(label, ours, peer, size):
    a, b = [], []
    for _ in range(reps):          # alternate so that both see the same load
        a.append(ours()); b.append(peer())
    ma, mb = statistics.median(a), statistics.median(b)
    print("%-28s ours %8.3f s %8.1f MB/s   peer %8.3f s %8.1f MB/s   ratio %5.2f"
          % (label, ma, size / ma / 1e6 if ma else 0, mb, size / mb / 1e6 if mb else 0,
             mb / ma if ma else float("inf")))

sz = lambda f: os.path.getsize(f)
o = lambda n: os.path.join(out, n)

# CRC-32 in process.
r = subprocess.run([drv, "crc32", C + "binary.bin", str(max(reps, 5) * 4)],
                   capture_output=True, text=True, check=True).stdout.split()
ours, zl = float(r[0]), float(r[1])
print("%-28s ours %8.4f s %8.1f MB/s   zlib %8.4f s %8.1f MB/s   ratio %5.2f"
      % ("crc32 (in-process)", ours, sz(C + "binary.bin") / ours / 1e6, zl,
         sz(C + "binary.bin") / zl / 1e6, zl / ours))

for name in ("binary.bin", "text.bin"):
    f = C + name
    compare("base64 encode " + name, lambda: cpu([drv, "b64e", f, o("a.b64")]),
            lambda: cpu(["base64", f], stdout=o("b.b64")), sz(f))
    compare("base64 decode " + name, lambda: cpu([drv, "b64d", o("a.b64"), o("a.raw")]),
            lambda: cpu(["base64", "-d", o("b.b64")], stdout=o("b.raw")), sz(f))
    compare("lzw compress " + name, lambda: cpu([drv, "lzwc", f, o("a.lzw")]),
            lambda: cpu(["compress", "-c", f], stdout=o("b.Z")), sz(f))
    print("%-28s ours %d bytes (%.3f)   compress %d bytes (%.3f)"
          % ("  compressed size", sz(o("a.lzw")), sz(o("a.lzw")) / sz(f), sz(o("b.Z")),
             sz(o("b.Z")) / sz(f)))
    compare("lzw decompress " + name, lambda: cpu([drv, "lzwd", o("a.lzw"), o("a.out")]),
            lambda: cpu(["uncompress", "-c", o("b.Z")], stdout=o("b.out")), sz(f))

s, t = C + "source.bin", C + "target.bin"
compare("diff create 16 MiB", lambda: cpu([drv, "diffc", s, t, o("a.dif")]),
        lambda: cpu(["xdelta3", "-e", "-f", "-s", s, t, o("b.vcd")]), sz(t))
print("%-28s ours %d bytes   xdelta3 %d bytes   ratio %.2f"
      % ("  delta size", sz(o("a.dif")), sz(o("b.vcd")), sz(o("a.dif")) / sz(o("b.vcd"))))
compare("diff apply 16 MiB", lambda: cpu([drv, "diffa", s, o("a.dif"), o("a.tgt")]),
        lambda: cpu(["xdelta3", "-d", "-f", "-s", s, o("b.vcd"), o("b.tgt")]), sz(t))
PY
