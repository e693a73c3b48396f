#!/bin/sh
# Compaction and file encryption beside the programs a user would pick instead, in the same run:
#   -lh5- coding of 64 MiB of text and of binaries   ours (compacted file)  vs  jlha a (jlha-utils)
#                                                     sizes: our coded data vs jlha's member
#   -lh5- decoding of the same                        ours                   vs  lhasa x
#   RC5-16 file encryption of 1 GiB                   fCrypte / fDecrypte cores (throughput)
# Times are median CPU times (user + system of the process, its threads included), on the
# 64 MiB corpora of make_corpus.sh.
# Usage: bench/archives_peers.sh [REPETITIONS]   (default 3)
set -eu
cd "$(dirname "$0")"
REPS=${1:-3}
./make_corpus.sh >/dev/null
OUT=${TMPDIR:-/tmp}/yv_archives_peers.$$
mkdir -p "$OUT"
trap 'rm -rf "$OUT"' EXIT INT TERM
for k in text binary; do
    cp corpus/$k.bin "$OUT/$k"  # 64 MiB each (bench/make_corpus.sh)
done
CORES="../src/codec/lh5.cpp ../src/codec/compactage.cpp ../src/codec/fichier_io.cpp
       ../src/codec/zip_noms.cpp ../src/runtime/posix_io.cpp
       ../src/codec/crypt_fichier.cpp ../src/codec/ciphers.cpp ../src/codec/text_encodings.cpp"
# shellcheck disable=SC2086
g++ -std=c++20 -O2 -I../src archives_driver.cpp $CORES -o "$OUT/drv"

python3 - "$OUT" "$REPS" <<'PY'
import os, subprocess, sys, statistics, struct
out, reps = sys.argv[1], int(sys.argv[2])
drv = os.path.join(out, "drv")
o = lambda n: os.path.join(out, n)

def cpu(cmd, cwd=None):
    p = subprocess.Popen(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    _, status, ru = os.wait4(p.pid, 0)
    if status != 0:
        raise SystemExit("failed: %s" % " ".join(cmd))
    return ru.ru_utime + ru.ru_stime

def compare(label, ours, peer, size):
    a, b = [], []
    for _ in range(reps):
        a.append(ours()); b.append(peer())
    ma, mb = statistics.median(a), statistics.median(b)
    print("%-30s ours %7.2f s %7.1f MB/s   peer %7.2f s %7.1f MB/s   speed ratio %5.2f"
          % (label, ma, size / ma / 1e6, mb, size / mb / 1e6, mb / ma))

def member_size(lzh):
    h = open(lzh, "rb").read(32)
    return struct.unpack_from("<I", h, 7)[0]

for k in ("text", "binary"):
    src, size = o(k), os.path.getsize(o(k))
    def ours_enc():
        return cpu([drv, "lh5enc", src, o(k + ".yvc")])
    def jlha_enc():
        if os.path.exists(o(k + ".lzh")): os.remove(o(k + ".lzh"))
        return cpu(["jlha", "ao5q", k + ".lzh", k], cwd=out)
    compare("-lh5- encode %s (jlha)" % k, ours_enc, jlha_enc, size)
    ours = os.path.getsize(o(k + ".yvc")) - 291
    theirs = member_size(o(k + ".lzh"))
    print("%-30s ours %d bytes, jlha %d bytes, ours/jlha %.4f" % ("  coded size " + k, ours, theirs, ours / theirs))
    subprocess.run([drv, "lzh", src, o(k + "_ours.lzh"), k + ".out"], check=True)
    def ours_dec():
        return cpu([drv, "lh5dec", o(k + ".yvc"), o(k + ".dec")])
    def lhasa_dec():
        return cpu(["lhasa", "xfq", k + "_ours.lzh"], cwd=out)
    compare("-lh5- decode %s (lhasa x)" % k, ours_dec, lhasa_dec, size)
    if open(o(k + ".dec"), "rb").read() != open(src, "rb").read() or \
       open(o(k + ".out"), "rb").read() != open(src, "rb").read():
        raise SystemExit("decoded data differs")
    for f in (k + ".dec", k + ".out", k + ".lzh", k + "_ours.lzh", k + ".yvc"):
        os.remove(o(f))

# 1 GiB for the ciphers: the binary corpus 16 times.
big = o("gig")
with open(big, "wb") as f:
    data = open(o("binary"), "rb").read()
    for _ in range(16): f.write(data)
size = os.path.getsize(big)
for op, src, dst in (("crypt", big, o("gig.enc")), ("decrypt", o("gig.enc"), o("gig.dec"))):
    t = statistics.median([cpu([drv, op, src, dst]) for _ in range(reps)])
    print("%-30s ours %7.2f s %7.1f MB/s" % ("RC5-16 f" + ("Crypte" if op == "crypt" else "Decrypte"), t, size / t / 1e6))
PY
