#!/usr/bin/env bash
# Builds the Debian package of a build folder, installs it into this machine with dpkg, uses it
# (yv from /usr/bin, a host built with the system's pkg-config, man page, completion), removes
# it, and checks that the machine's files are as before.  Run as root, on a machine without
# yv210std installed (the CI's fresh one).
# usage: packaging/check_deb.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
source=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
package=yv210std

fail() { echo "check_deb: FAIL: $*" >&2; exit 1; }
[[ $(id -u) -eq 0 ]] || fail "run as root (dpkg -i installs into the machine)"
if dpkg-query -W "$package" >/dev/null 2>&1; then
    fail "dpkg knows $package already; this check would not leave the machine as it found it"
fi
for f in /usr/bin/yv /usr/lib/yv210std.so /usr/lib/libyvhost.so /usr/lib/libyvhost.so.21 \
         /usr/lib/libyvhost_icu.so /usr/lib/libyvhost_zip.so /usr/share/doc/yv210std; do
    [[ ! -e "$f" ]] || fail "$f exists already"
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/yv-deb-check.XXXXXX")
installed=0
cleanup() {
    ((installed)) && dpkg --purge "$package" >/dev/null 2>&1
    rm -rf "$scratch"
}
trap cleanup EXIT

# Every file of the system folders the package writes to or its scripts touch (ldconfig).
snapshot() {
    find /usr /etc /opt /var/lib -xdev \
        \( -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/lib/systemd \
           -o -path /var/lib/man-db \) -prune -o -print 2>/dev/null | LC_ALL=C sort
}

(cd "$build" && cpack -G DEB -B "$scratch/cpack" >/dev/null 2>&1) || fail "cpack"
deb=$(find "$scratch/cpack" -maxdepth 1 -name "${package}_*.deb" -print -quit)
[[ -n "$deb" ]] || fail "no .deb made"
echo "check_deb: $(basename "$deb")"
dpkg-deb -f "$deb" Package Version Maintainer Depends

snapshot >"$scratch/before"
dpkg -i "$deb" >/dev/null || fail "dpkg -i"
installed=1

[[ "$(command -v yv)" == /usr/bin/yv ]] || fail "yv is not /usr/bin/yv"
[[ "$(env -u YV_LIBRARY /usr/bin/yv EstPair 4)" == true ]] || fail "yv EstPair 4"
[[ "$(env -u YV_LIBRARY /usr/bin/yv Max abc abd)" == abd ]] || fail "yv Max (the ICU module)"
[[ -f /usr/share/man/man1/yv.1.gz ]] || fail "no man page"
[[ -f /usr/share/bash-completion/completions/yv ]] || fail "no bash completion"
[[ -f /usr/share/doc/$package/copyright ]] || fail "no copyright file"
# No pipe into a reader that stops early (head, grep -q): under pipefail the writer's SIGPIPE
# would fail the check now and then.
first=$(zcat "/usr/share/doc/$package/changelog.gz" | sed -n 1p)
[[ "$first" == "$package ("* ]] || fail "no change log"
# Programs link the host library by its versioned name, which the linker cache knows.
soname=$(objdump -p /usr/lib/libyvhost.so | sed -n 's/^ *SONAME *//p')
[[ "$soname" == libyvhost.so.[0-9]* && -e "/usr/lib/$soname" ]] || fail "host library SONAME $soname"
cache=$(ldconfig -p)
[[ "$cache" == *"$soname "* ]] || fail "$soname not in the linker cache"
[[ "$(pkg-config --libs yv210std)" == *-lyvhost* ]] || fail "pkg-config --libs"
# shellcheck disable=SC2046
c++ -std=c++20 "$source/examples/host_example.cpp" $(pkg-config --cflags --libs yv210std) \
    -o "$scratch/host_example" || fail "example host against /usr"
out=$(env -u YV_LIBRARY "$scratch/host_example") || fail "example host: $out"
library=$(sed -n 's/^library \(.*\): [0-9]* functions$/\1/p' <<<"$out")
[[ "$(realpath "$library")" == /usr/lib/yv210std.so ]] ||
    fail "example host loaded $library, not /usr/lib/yv210std.so"
rm -f "$scratch/host_example"

dpkg -r "$package" >/dev/null || fail "dpkg -r"
installed=0
state=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
[[ "$state" != *"ok installed"* ]] || fail "still installed after dpkg -r"
snapshot >"$scratch/after"
if ! diff "$scratch/before" "$scratch/after" >"$scratch/diff"; then
    cat "$scratch/diff" >&2
    fail "files differ after removal"
fi
# dpkg keeps the package's record (state config-files, for its removal script) until a purge.
dpkg --purge "$package" >/dev/null || fail "dpkg --purge"
if dpkg-query -W "$package" >/dev/null 2>&1; then
    fail "dpkg still knows $package after the purge"
fi
echo "check_deb: installed, used and removed cleanly"
