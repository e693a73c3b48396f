#!/usr/bin/env bash
# Installs what the build needs on a Debian 12 machine and configures one build variant.
#   tools/bootstrap.sh packages [SET]    install the Debian packages (as root), or list them;
#                                        SET: native, i386, all (the default: both), fuzz
#                                        (native and the fuzzing tools)
#   tools/bootstrap.sh VARIANT [DIR]     configure build/VARIANT (native, i386, asan), or DIR
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The Debian package, the man page and the checks of the installed files.
PACKAGING_PKGS=(help2man pkgconf dpkg-dev file)
# tzdata: the zone database the host's calendar component reads (the C library's too); locales:
# localedef's character maps, for the tests that make a locale of their own.
NATIVE_PKGS=(cmake ninja-build g++ python3 libicu-dev libgtest-dev zlib1g-dev libbenchmark-dev libzip-dev
             tzdata locales)
# fuzz/build.sh and fuzz/run.sh: clang with libFuzzer and the sanitizers' run-time libraries,
# GNU time for the fuzzers' CPU seconds.
FUZZ_PKGS=(clang-14 libclang-rt-14-dev time)
I386_PKGS=(g++-multilib qemu-user libgtest-dev:i386 libicu-dev:i386 libzip-dev:i386 zlib1g-dev:i386)
PEER_PKGS=(ncompress xdelta3 coreutils sharutils lhasa jlha-utils zip unzip libxml2-utils unrtf sqlite3 libsqlite3-dev)

missing_packages() {
    local p state
    for p in "$@"; do
        state=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) || true
        [[ "$state" == "install ok installed" ]] || echo "$p"
    done
}

install_packages() {
    local want=("${NATIVE_PKGS[@]}" "${PEER_PKGS[@]}" "${PACKAGING_PKGS[@]}")
    case "${1:-}" in
        i386 | all) want+=("${I386_PKGS[@]}") ;;
        fuzz) want+=("${FUZZ_PKGS[@]}") ;;
    esac
    local missing
    missing=$(missing_packages "${want[@]}")
    [[ -z "$missing" ]] && return 0
    if [[ $(id -u) -ne 0 ]]; then
        echo "yv: missing Debian packages; run as root:" >&2
        echo "  dpkg --add-architecture i386 && apt-get update && apt-get install -y" $missing >&2
        exit 1
    fi
    echo "yv: installing" $missing >&2
    if grep -q ':i386' <<<"$missing" && ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q >&2
    # shellcheck disable=SC2086
    apt-get install -y -q --no-install-recommends $missing >&2
}

configure() {
    local variant=$1 dir="${2:-$ROOT/build/$1}"
    local args=(-S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    # A compiler cache, when the machine has one, makes rebuilds of other checkouts cheap.
    command -v ccache >/dev/null && args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    case "$variant" in
        native) args+=(-DYV_BENCH=ON) ;;
        i386) args+=(-DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/i386.cmake") ;;
        asan) args+=(-DYV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
        *) echo "unknown variant $variant" >&2; exit 2 ;;
    esac
    [[ -f "$dir/build.ninja" ]] || cmake "${args[@]}" >&2
}

case "${1:-}" in
    packages) install_packages "${2:-all}" ;;
    native|i386|asan) install_packages "$1"; configure "$1" "${2:-}" ;;

    *) echo "usage: $0 packages [native|i386|all|fuzz] | native|i386|asan [DIR]" >&2; exit 2 ;;
esac
