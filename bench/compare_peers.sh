#!/bin/sh
# Runs this library's codecs through the command-line host `yv` (arguments read with @file,
# results written with -o) and the programs a user would pick instead, side by side in the same
# run, on the 64 MiB corpus of make_corpus.sh.  Prints median wall times (what a user waits for;
# the CPU time, user + system of the process, is printed beside them) and the ratio peer / ours
# of wall times (above 1: we are faster) next to its goal, and rewrites the table between the
# markers of README.md.
# The default allocator is used: no malloc tunable is set.  Outputs are compared byte for byte.
# Every run writes a new file, ours and the peer's alike: the output is removed before the run,
# outside its timing (on ext4, truncating a file just written starts the write-back of its data).
#   crc32 core   in-process (codec_peers) against zlib's crc32
#   crc32        yv sCalculeCrc32 @f 0           / crc32_zlib.c (zlib's crc32, 1 MiB reads)
#   Compresse    yv -o out Compresse @f          / compress -c
#   Decompresse  yv -o out Decompresse @f.lzw    / uncompress -c
#   Base64       yv [--ansi] -o out Crypte @f "" 0 2, Decrypte @f.b64 "" 0 2 / base64, base64 -d
#   UUEncode     yv -o out UUEncode @f           / uuencode f name
#   diff         yv -o out diffCree @s @t, diffApplique @s @d / xdelta3 -e -s, xdelta3 -d -s
# Usage: bench/compare_peers.sh [REPETITIONS]   (default 5; YV_BUILD: the build tree to use;
#        YV_NO_README=1 leaves README.md alone)
set -eu
cd "$(dirname "$0")"
REPS=${1:-5}
./make_corpus.sh >/dev/null
OUT=${TMPDIR:-/tmp}/yv_codec_peers.$$
mkdir -p "$OUT"
trap 'rm -rf "$OUT"' EXIT INT TERM
BUILD=${YV_BUILD:-$(pwd)/../build/native}
[ -f "$BUILD/build.ninja" ] || ../tools/bootstrap.sh native "$BUILD"
ninja -C "$BUILD" -j2 codec_peers yv >/dev/null
cc -O2 -o "$OUT/crc32_zlib" crc32_zlib.c -lz

python3 - "$OUT" "$REPS" "$BUILD" <<'PY'
import os, re, subprocess, sys, statistics, time
out, reps, build = sys.argv[1], int(sys.argv[2]), sys.argv[3]
os.environ.pop("GLIBC_TUNABLES", None)
yv = os.path.join(build, "yv")
drv = os.path.join(build, "codec_peers")
C = "corpus/"
rows = []

def cpu(cmd, stdout=None, writes=None):
    """Wall and CPU seconds (user + system) of one run of cmd; its stdout to a file or nowhere.
    Every run writes a new file: the file it writes (stdout, `writes`, or the file after -o) is
    removed first, outside the timing, for ours and the peer alike."""
    target = stdout or writes or (cmd[cmd.index("-o") + 1] if "-o" in cmd else None)
    if target and os.path.exists(target):
        os.unlink(target)
    fout = open(stdout, "wb") if stdout else subprocess.DEVNULL
    start = time.perf_counter()
    p = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=fout)
    _, status, ru = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        raise SystemExit("failed: %s" % " ".join(cmd))
    return wall, ru.ru_utime + ru.ru_stime

def same(a, b):
    with open(a, "rb") as x, open(b, "rb") as y:
        if x.read() != y.read():
            raise SystemExit("different outputs: %s %s" % (a, b))

def compare(label, goal, ours, peer, size, cmd):
    a, b = [], []
    for _ in range(reps):          # alternate so that both see the same load
        a.append(ours()); b.append(peer())
    ma, mb = statistics.median(x[0] for x in a), statistics.median(x[0] for x in b)
    ca, cb = statistics.median(x[1] for x in a), statistics.median(x[1] for x in b)
    r = mb / ma if ma else float("inf")
    print("%-30s ours %7.3f s %7.1f MB/s  peer %7.3f s %7.1f MB/s  ratio %5.2f  goal %4.2f %-6s"
          "  (CPU %.3f / %.3f s)"
          % (label, ma, size / ma / 1e6, mb, size / mb / 1e6, r, goal,
             "met" if r >= goal else "MISSED", ca, cb), flush=True)
    rows.append((label, r, goal, cmd, ma, mb))

sz = os.path.getsize
o = lambda n: os.path.join(out, n)

# CRC-32 core in process.
res = subprocess.run([drv, "crc32", C + "binary.bin", str(max(reps, 5) * 4)],
                     capture_output=True, text=True, check=True).stdout.split()
r = float(res[1]) / float(res[0])
print("%-30s ours %7.4f s  zlib %7.4f s  ratio %5.2f  goal 3.00 %s"
      % ("crc32 core (in-process)", float(res[0]), float(res[1]), r,
         "met" if r >= 3 else "MISSED"))
rows.append(("CRC-32 core, in-process", r, 3.0, "codec_peers crc32 binary.bin N / zlib crc32",
             float(res[0]), float(res[1])))

for name in ("text.bin", "binary.bin"):
    f = C + name
    n = sz(f)
    compare("crc32 " + name, 0.8, lambda: cpu([yv, "sCalculeCrc32", "@" + f, "0"], o("a.crc")),
            lambda: cpu([o("crc32_zlib"), f], o("b.crc")), n,
            "yv sCalculeCrc32 @F 0 / crc32_zlib F")
    same(o("a.crc"), o("b.crc"))
    compare("Compresse " + name, 1.3, lambda: cpu([yv, "-o", o("a.lzw"), "Compresse", "@" + f]),
            lambda: cpu(["compress", "-c", f], o("b.Z")), n,
            "yv -o A Compresse @F / compress -c F")
    print("%-30s ours %d bytes (%.3f)   compress %d bytes (%.3f)"
          % ("  compressed size", sz(o("a.lzw")), sz(o("a.lzw")) / n, sz(o("b.Z")),
             sz(o("b.Z")) / n))
    compare("Decompresse " + name, 1.5,
            lambda: cpu([yv, "-o", o("a.out"), "Decompresse", "@" + o("a.lzw")]),
            lambda: cpu(["uncompress", "-c", o("b.Z")], o("b.out")), n,
            "yv -o B Decompresse @A / uncompress -c F.Z")
    same(o("a.out"), f)
    same(o("b.out"), f)
    for mode, goal in (("--ansi", 1.5), ("unicode", 1.0)):
        opt = ["--ansi"] if mode == "--ansi" else []
        compare("Base64 enc %s %s" % (mode, name), goal,
                lambda: cpu([yv] + opt + ["-o", o("a.b64"), "Crypte", "@" + f, "", "0", "2"]),
                lambda: cpu(["base64", f], o("b.b64")), n,
                "yv %s-o A Crypte @F \"\" 0 2 / base64 F" % (mode + " " if opt else ""))
        # In Unicode string mode the ANSI flag of the mode asks for the bytes back as a buffer
        # (without it, whole 32-bit units come back as a Unicode string).
        dmode = "0" if opt else "0x4000000"
        compare("Base64 dec %s %s" % (mode, name), goal,
                lambda: cpu([yv] + opt + ["-o", o("a.raw"), "Decrypte", "@" + o("a.b64"), "",
                                          dmode, "2"]),
                lambda: cpu(["base64", "-d", o("b.b64")], o("b.raw")), n,
                "yv %s-o B Decrypte @A \"\" %s 2 / base64 -d A"
                % (mode + " " if opt else "", dmode))
        same(o("a.raw"), f)
    compare("UUEncode " + name, 1.0, lambda: cpu([yv, "-o", o("a.uu"), "UUEncode", "@" + f]),
            lambda: cpu(["uuencode", f, "x"], o("b.uu")), n,
            "yv -o A UUEncode @F / uuencode F x")

s, t = C + "source.bin", C + "target.bin"
compare("diffCree 64 MiB", 1.5, lambda: cpu([yv, "-o", o("a.dif"), "diffCree", "@" + s, "@" + t]),
        lambda: cpu(["xdelta3", "-e", "-f", "-s", s, t, o("b.vcd")], writes=o("b.vcd")), sz(t),
        "yv -o D diffCree @S @T / xdelta3 -e -f -s S T D")
print("%-30s ours %d bytes   xdelta3 %d bytes"
      % ("  delta size", sz(o("a.dif")), sz(o("b.vcd"))))
compare("diffApplique 64 MiB", 1.0,
        lambda: cpu([yv, "-o", o("a.tgt"), "diffApplique", "@" + s, "@" + o("a.dif")]),
        lambda: cpu(["xdelta3", "-d", "-f", "-s", s, o("b.vcd"), o("b.tgt")],
                    writes=o("b.tgt")), sz(t),
        "yv -o T diffApplique @S @D / xdelta3 -d -f -s S D T")
same(o("a.tgt"), t)

if os.environ.get("YV_NO_README") != "1":
    lines = ["<!-- compare_peers:begin -->",
             "Ratios peer / ours of wall time (median of %d runs; above 1: we are faster)." % reps,
             "", "| Measure | Ours (s) | Peer (s) | Ratio | Goal | | Commands (ours / peer) |",
             "|---|---|---|---|---|---|---|"]
    for label, r, goal, cmd, ma, mb in rows:
        lines.append("| %s | %.3f | %.3f | %.2f | %.2f | %s | `%s` |"
                     % (label, ma, mb, r, goal, "met" if r >= goal else "missed", cmd))
    lines.append("<!-- compare_peers:end -->")
    text = open("README.md").read()
    text = re.sub(r"<!-- compare_peers:begin -->.*<!-- compare_peers:end -->",
                  lambda m: "\n".join(lines), text, flags=re.S)
    open("README.md", "w").write(text)
PY
