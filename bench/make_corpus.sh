#!/bin/sh
# Builds the benchmark corpus in bench/corpus/ from files already on this machine:
#   text.bin    64 MiB of text (licences, documentation, dictionaries from /usr/share)
#   binary.bin  64 MiB of shared libraries from /usr/lib
#   source.bin / target.bin   a 64 MiB pair for the binary diff: target is source with
#               scattered edits (changed, inserted and deleted stretches), made by a fixed
#               pseudo-random sequence so that runs are comparable.
# Nothing here is committed (bench/corpus/ is git-ignored).
set -eu
cd "$(dirname "$0")"
mkdir -p corpus
LIMIT=$((64 * 1024 * 1024))

fresh() {  # fresh FILE: present with the current size
    [ -s "$1" ] && [ "$(stat -c %s "$1")" -eq "$LIMIT" ]
}

collect() {  # collect OUT FILES...: concatenate until LIMIT bytes
    out=$1
    shift
    : >"$out"
    for f in "$@"; do
        [ -f "$f" ] && [ -r "$f" ] || continue
        cat "$f" >>"$out" 2>/dev/null || true
        [ "$(stat -c %s "$out")" -ge "$LIMIT" ] && break
    done
    [ -s "$out" ] || { echo "make_corpus: no material for $out" >&2; exit 1; }
    # A machine with less material repeats what it has.
    while [ "$(stat -c %s "$out")" -lt "$LIMIT" ]; do cat "$out" "$out" >"$out.tmp" && mv "$out.tmp" "$out"; done
    head -c "$LIMIT" "$out" >"$out.tmp" && mv "$out.tmp" "$out"
}

if ! fresh corpus/text.bin; then
    # shellcheck disable=SC2046
    collect corpus/text.bin $(find /usr/share/common-licenses /usr/share/doc /usr/share/dict \
        /usr/share/perl /usr/share/perl5 /usr/share/X11 /usr/share/i18n -type f \
        \( -name '*.txt' -o -name 'copyright' -o -name '*.pm' -o -name '*.pl' -o -name 'words' \
           -o -name 'README*' -o -name '*.html' -o -name '*.md' -o -path '*/locales/*' \
           -o -path '*/common-licenses/*' \) 2>/dev/null | sort)
fi
if ! fresh corpus/binary.bin; then
    # shellcheck disable=SC2046
    collect corpus/binary.bin $(find /usr/lib/x86_64-linux-gnu /usr/lib -maxdepth 2 -type f \
        -name '*.so*' 2>/dev/null | sort)
fi
if ! fresh corpus/source.bin || [ ! -s corpus/target.bin ] || [ corpus/target.bin -ot corpus/source.bin ]; then
    cp corpus/binary.bin corpus/source.bin
    python3 - <<'PY'
import random
random.seed(20240101)
src = open('corpus/source.bin', 'rb').read()
out = bytearray()
pos = 0
while pos < len(src):
    step = random.randint(20000, 200000)
    out += src[pos:pos + step]
    pos += step
    kind = random.randrange(3)
    if kind == 0:                      # changed stretch
        n = random.randint(1, 2000)
        out += bytes(random.getrandbits(8) for _ in range(n)); pos += n
    elif kind == 1:                    # inserted stretch
        out += bytes(random.getrandbits(8) for _ in range(random.randint(1, 2000)))
    else:                              # deleted stretch
        pos += random.randint(1, 2000)
open('corpus/target.bin', 'wb').write(bytes(out))
PY
fi
ls -l corpus
