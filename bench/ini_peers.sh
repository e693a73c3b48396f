#!/bin/sh
# INI files against Python's configparser, in the same run, with ratios (above 1: we are faster):
#   read    200 keys of a file of 32,000 keys (about 1 MB, 32 sections): 200 INILit lines of one
#           `yv --json --batch` against one python3 process that reads the file with
#           configparser and looks the same 200 keys up
#   write   N keys written one by one into a new file, each write on the disk before the next
#           (INIEcrit lines of one batch) against configparser setting each key and writing the
#           file beside the old one, fsync, rename (what INIEcrit does); then the N keys read
#           back one by one (INILit lines against configparser lookups after one read)
# Both sides run as whole processes; medians of wall times (what a user waits for).
# Usage: bench/ini_peers.sh [REPETITIONS [N]]   (defaults 5 and 8000)
# Needs the native build (tools/bootstrap.sh native; ninja -C build/native yv).
set -eu
cd "$(dirname "$0")/.."
REPS=${1:-5}
N=${2:-8000}
BUILD=build/native
[ -x "$BUILD/yv" ] || ninja -C "$BUILD" -j2 yv >&2

OUT=$(mktemp -d "${TMPDIR:-/tmp}/yv_ini_peers.XXXXXX")
trap 'rm -rf "$OUT"' EXIT INT TERM
python3 - "$OUT" "$REPS" "$N" "$BUILD/yv" <<'PY'
import json, os, statistics, subprocess, sys, time
out, reps, n, yv = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]

big = os.path.join(out, "big.ini")
with open(big, "w") as f:
    for s in range(32):
        f.write("[section%d]\n" % s)
        for k in range(1000):
            f.write("key%d = value %d.%d\n" % (k, s, k))
asked = [(i * 7919 % 32, i * 104729 % 1000) for i in range(200)]
want = ["value %d.%d" % (s, k) for s, k in asked]

def run(cmd, stdin=None):
    t = time.perf_counter()
    p = subprocess.run(cmd, input=stdin, stdout=subprocess.PIPE, check=True)
    return time.perf_counter() - t, p.stdout.decode()

def answers(text):
    return [json.loads(l)["result"] for l in text.splitlines()]

def median(f):
    return statistics.median(f() for _ in range(reps))

def compare(label, ours, peer):
    o, p = median(ours), median(peer)
    print("%-44s yv %8.3f s   configparser %8.3f s   ratio %6.2f" % (label, o, p, p / o))

# -- read: 200 keys of 32,000
batch = "".join(json.dumps(["INILit", "section%d" % s, "key%d" % k, "?", big]) + "\n"
                for s, k in asked).encode()
peer_read = ("import configparser,sys\nc=configparser.ConfigParser(interpolation=None)\n"
             "c.read(sys.argv[1])\n"
             "for a in sys.argv[2:]:\n  s,k=a.split(':')\n  print(c[s][k])\n")
peer_args = ["section%d:key%d" % a for a in asked]

def ours_read():
    t, text = run([yv, "--json", "--batch", "-"], batch)
    if answers(text) != want: raise SystemExit("yv read: wrong answers")
    return t

def peer_read_run():
    t, text = run([sys.executable, "-c", peer_read, big] + peer_args)
    if text.splitlines() != want: raise SystemExit("configparser read: wrong answers")
    return t

print("INI files, median of %d runs (wall seconds per process)" % reps)
compare("read 200 keys of 32,000 (1 MB)", ours_read, peer_read_run)

# -- write N keys one by one, then read them back one by one
mine, theirs = os.path.join(out, "mine.ini"), os.path.join(out, "theirs.ini")
keys = [("s%d" % (i % 10), "k%d" % i, "v%d" % i) for i in range(n)]
writes = "".join(json.dumps(["INIEcrit", s, k, v, mine]) + "\n" for s, k, v in keys).encode()
reads = "".join(json.dumps(["INILit", s, k, "?", mine]) + "\n" for s, k, v in keys).encode()
peer_write = ("import configparser,os,sys\nf,n=sys.argv[1],int(sys.argv[2])\n"
              "c=configparser.ConfigParser(interpolation=None)\n"
              "for i in range(n):\n"
              "  s='s%d'%(i%10)\n"
              "  if not c.has_section(s): c.add_section(s)\n"
              "  c[s]['k%d'%i]='v%d'%i\n"
              "  with open(f+'.tmp','w') as o:\n"
              "    c.write(o); o.flush(); os.fsync(o.fileno())\n"
              "  os.rename(f+'.tmp',f)\n")
peer_readback = ("import configparser,sys\nf,n=sys.argv[1],int(sys.argv[2])\n"
                 "c=configparser.ConfigParser(interpolation=None)\nc.read(f)\n"
                 "print(sum(c['s%d'%(i%10)]['k%d'%i]=='v%d'%i for i in range(n)))\n")

def ours_write():
    if os.path.exists(mine): os.unlink(mine)
    t, text = run([yv, "--json", "--batch", "-"], writes)
    if answers(text) != [True] * n: raise SystemExit("yv write: failed")
    return t

def peer_write_run():
    if os.path.exists(theirs): os.unlink(theirs)
    return run([sys.executable, "-c", peer_write, theirs, str(n)])[0]

def ours_readback():
    t, text = run([yv, "--json", "--batch", "-"], reads)
    if answers(text) != [v for _, _, v in keys]: raise SystemExit("yv read back: wrong answers")
    return t

def peer_readback_run():
    t, text = run([sys.executable, "-c", peer_readback, theirs, str(n)])
    if text.strip() != str(n): raise SystemExit("configparser read back: wrong answers")
    return t

compare("write %d keys, each on the disk" % n, ours_write, peer_write_run)
compare("read the %d keys back, one by one" % n, ours_readback, peer_readback_run)
PY
