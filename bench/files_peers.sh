#!/bin/sh
# The copy, split, join and search functions side by side with the programs a user would run
# instead, in the same run, through ./yv: median wall times and ratios peer / ours (above 1: we
# are faster).  Wall time, not CPU time: these are I/O-bound, and part of the work happens in
# the kernel on behalf of whichever process asked.  Each run starts after a sync.
#   fCopieFichier of a 1 GiB file        cp -f
#   fCopieFichier of 10,000 small files  cp -f -r
#   fCherche of 16 bytes in 1 GiB        grep -c -F
#   fDecoupe / fRegroupe, 100 MB parts   split -b / cat
#   yv EstPair 4 (start-up and exit)    cp -f of a 4 KiB file (no goal: what every row pays)
# The corpus is built from files already on the machine (/usr/lib, /usr/share) in a scratch
# folder ($TMPDIR or /tmp, about 4 GiB at the peak) and removed at the end.  The start-up row takes
# at least 41 runs and the 1 GiB copy at least 11 (its time varies most with the disk: on this
# shared machine one copy of 1 GiB takes from 0.6 to 1.9 s, for cp as for yv).  The table between the files_peers markers of bench/README.md is rewritten.
# Usage: bench/files_peers.sh [REPETITIONS]   (default 3; YV_NO_README=1 leaves README.md alone)
set -eu
cd "$(dirname "$0")/.."
REPS=${1:-3}
YV=${YV:-build/native/yv}
[ -x "$YV" ] || { echo "build $YV first (ninja -C build/native yv)" >&2; exit 2; }
OUT=$(mktemp -d "${TMPDIR:-/tmp}/yv_files_peers.XXXXXX")
trap 'rm -rf "$OUT"' EXIT INT TERM

python3 - "$OUT" "$REPS" "$YV" <<'PY'
import json, os, re, shutil, statistics, subprocess, sys, time
out, reps, yv = sys.argv[1], int(sys.argv[2]), os.path.abspath(sys.argv[3])
o = lambda *p: os.path.join(out, *p)
GiB = 1 << 30

# ---------------------------------------------------------------- corpus
def sources():
    for root in ("/usr/lib", "/usr/share"):
        for d, _, files in os.walk(root):
            for f in files:
                p = os.path.join(d, f)
                if os.path.isfile(p) and not os.path.islink(p):
                    yield p

with open(o("big"), "wb") as big:
    done = 0
    while done < GiB:
        for p in sources():
            try:
                data = open(p, "rb").read(1 << 22)
            except OSError:
                continue
            data = data[: GiB - done]
            big.write(data)
            done += len(data)
            if done >= GiB:
                break
PATTERN = b"yv-needle-16byte"
assert len(PATTERN) == 16
with open(o("big"), "r+b") as big:       # one occurrence, near the end
    big.seek(GiB - 4096)
    big.write(PATTERN)

os.makedirs(o("tree"))
n = 0
for p in sources():
    if n == 10000:
        break
    try:
        data = open(p, "rb").read(4096)
    except OSError:
        continue
    d = o("tree", "d%03d" % (n // 100))
    os.makedirs(d, exist_ok=True)
    open(os.path.join(d, "f%04d" % n), "wb").write(data)
    n += 1

# ---------------------------------------------------------------- timing
def run(cmd, stdout=None, stdin=None):
    fout = open(stdout, "wb") if stdout else subprocess.DEVNULL
    given = {"input": stdin} if stdin is not None else {"stdin": subprocess.DEVNULL}
    t = time.perf_counter()
    p = subprocess.run(cmd, stdout=fout, stderr=subprocess.PIPE, **given)
    t = time.perf_counter() - t
    if p.returncode not in (0, 1) or (p.returncode == 1 and b"error" in p.stderr):
        raise SystemExit("failed: %s\n%s" % (" ".join(cmd), p.stderr.decode(errors="replace")))
    return t

def clean(*names):
    for nm in names:
        p = o(nm)
        if os.path.isdir(p):
            shutil.rmtree(p)
        elif os.path.exists(p):
            os.unlink(p)

rows = []

def compare(label, ours, peer, goal, prep=lambda: None, runs=None, commands=""):
    # Each run starts with the previous run's data written out (sync), so that no run pays
    # for another's write-back; the order alternates so that both see the same load.
    a, b = [], []
    for i in range(runs or reps):
        for f, times in ((ours, a), (peer, b)) if i % 2 == 0 else ((peer, b), (ours, a)):
            prep(); os.sync()
            times.append(f())
    prep()
    ma, mb = statistics.median(a), statistics.median(b)
    goal_text = "(goal >= %.1f)" % goal if goal else "(no goal)"
    print("%-34s ours %7.4f s   peer %7.4f s   ratio %5.2f  %s  [%d runs; ours %.4f-%.4f, "
          "peer %.4f-%.4f]" % (label, ma, mb, mb / ma, goal_text, len(a), min(a), max(a), min(b),
                               max(b)), flush=True)
    rows.append((label, ma, mb, goal, len(a), commands, (min(a), max(a), min(b), max(b))))

open(o("small"), "wb").write(os.urandom(4096))
compare("yv start-up / cp -f 4 KiB",
        lambda: run([yv, "EstPair", "4"]),
        lambda: run(["cp", "-f", o("small"), o("small_cp")]), None, runs=max(reps, 41),
        commands="`yv EstPair 4 / cp -f small small_cp`")

compare("fCopieFichier 1 GiB / cp -f",
        lambda: run([yv, "fCopieFichier", o("big"), o("big_ours")]),
        lambda: run(["cp", "-f", o("big"), o("big_cp")]), 1.0,
        prep=lambda: clean("big_ours", "big_cp"), runs=max(reps, 11),
        commands="`yv fCopieFichier big big_ours / cp -f big big_cp`")
compare("fCopieFichier 10,000 files / cp -r",
        lambda: run([yv, "fCopieFichier", o("tree"), o("tree_ours"), "1"]),
        lambda: run(["cp", "-f", "-r", o("tree"), o("tree_cp")]), 0.8,
        prep=lambda: clean("tree_ours", "tree_cp"),
        commands="`yv fCopieFichier tree tree_ours 1 / cp -f -r tree tree_cp`")

batch = (json.dumps(["fOuvre", o("big")]) + "\n").encode()
probe = subprocess.run([yv, "--json", "--batch", "-"], input=batch, capture_output=True)
line = probe.stdout.decode().strip().splitlines()[-1] if probe.stdout else ""
handle = json.loads(line).get("result") if line.startswith("{") else None
if isinstance(handle, int) and handle > 1:
    batch += (json.dumps(["fCherche", handle, {"ansi": PATTERN.decode()}]) + "\n").encode()
    res = subprocess.run([yv, "--json", "--batch", "-"], input=batch, capture_output=True)
    found = json.loads(res.stdout.decode().strip().splitlines()[-1])["result"]
    assert found == GiB - 4096, found
    compare("fCherche 16 bytes in 1 GiB / grep",
            lambda: run([yv, "--json", "--batch", "-"], stdin=batch),
            lambda: run(["grep", "-c", "-F", PATTERN.decode(), o("big")]), 1.0,
            commands="`yv --json --batch (fOuvre, fCherche) / grep -c -F PATTERN big`")
else:
    print("fCherche: skipped (fOuvre is not available in this build)")

os.makedirs(o("parts"))
os.makedirs(o("split"))
compare("fDecoupe 1 GiB in 100 MB / split",
        lambda: run([yv, "fDecoupe", o("big"), "100000000", o("parts", "big")]),
        lambda: run(["split", "-b", "100000000", o("big"), o("split", "big.")]), 0.8,
        prep=lambda: [clean(os.path.join("parts", f)) for f in os.listdir(o("parts"))] +
                     [clean(os.path.join("split", f)) for f in os.listdir(o("split"))],
        commands="`yv fDecoupe big 100000000 parts/big / split -b 100000000 big split/big.`")
run([yv, "fDecoupe", o("big"), "100000000", o("parts", "big")])
run(["split", "-b", "100000000", o("big"), o("split", "big.")])
pieces = sorted(os.path.join(o("split"), f) for f in os.listdir(o("split")))
compare("fRegroupe 11 parts / cat",
        lambda: run([yv, "fRegroupe", o("parts", "big"), o("joined_ours")]),
        lambda: run(["cat"] + pieces, stdout=o("joined_cat")), 0.8,
        prep=lambda: clean("joined_ours", "joined_cat"),
        commands="`yv fRegroupe parts/big joined / cat split/big.* > joined`")

if os.environ.get("YV_NO_README") != "1":
    lines = ["<!-- files_peers:begin -->",
             "Ratios peer / ours of wall time (medians; above 1: we are faster).", "",
             "| Measure | Ours (s) | Peer (s) | Ratio | Goal | | Runs | Range ours / peer (s) "
             "| Commands (ours / peer) |",
             "|---|---|---|---|---|---|---|---|---|"]
    for label, ma, mb, goal, n, commands, (a0, a1, b0, b1) in rows:
        verdict = "" if not goal else ("met" if mb / ma >= goal else "missed")
        lines.append("| %s | %.4f | %.4f | %.2f | %s | %s | %d | %.3f-%.3f / %.3f-%.3f | %s |"
                     % (label, ma, mb, mb / ma, "%.1f" % goal if goal else "-", verdict, n,
                        a0, a1, b0, b1, commands))
    lines.append("<!-- files_peers:end -->")
    readme = "bench/README.md"  # the script runs from the top of the tree
    text = open(readme).read()
    block = "\n".join(lines)
    if "<!-- files_peers:begin -->" in text:
        text = re.sub(r"<!-- files_peers:begin -->.*<!-- files_peers:end -->",
                      lambda _: block, text, flags=re.S)
    else:
        text = text.rstrip("\n") + "\n\n## Files against their peers\n\n" + block + "\n"
    open(readme, "w").write(text)
PY
