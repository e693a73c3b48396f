#!/usr/bin/env bash
# Installs a build into a scratch prefix, moves the prefix elsewhere (the installed files must
# not remember where they were put), then, against the moved files only:
#   - pkg-config and find_package find the library, and the example host built each way loads
#     the installed yv210std.so and calls its three functions;
#   - the installed yv runs, and its man page and bash completion are in place and work.
# usage: install_test.sh BUILD_DIR SOURCE_DIR CXX
set -euo pipefail
build=$1 source=$2 cxx=$3
unset YV_LIBRARY
scratch=$(mktemp -d "${TMPDIR:-/tmp}/yv-install-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
check_eq() { [[ "$2" == "$3" ]] || fail "$1: got [$2], expected [$3]"; }

cmake --install "$build" --prefix "$scratch/stage" >/dev/null
mv "$scratch/stage" "$scratch/prefix"
P=$scratch/prefix

# Every file the packages rely on.
for f in bin/yv lib/yv210std.so lib/libyvhost.so lib/libyvhost_icu.so lib/libyvhost_zip.so \
         lib/pkgconfig/yv210std.pc \
         lib/cmake/yv210std/yv210stdConfig.cmake lib/cmake/yv210std/yv210stdConfigVersion.cmake \
         include/yv210std/abi/host_api.h include/yv210std/abi/exports.h \
         include/yv210std/yvhost/host.h share/man/man1/yv.1.gz \
         share/bash-completion/completions/yv share/doc/yv210std/copyright \
         share/doc/yv210std/changelog.gz; do
    [[ -f "$P/$f" ]] || fail "missing $f"
done
# No run path with an empty entry (the loader would search the current folder), in the build
# tree or installed.
for f in "$build/yv" "$P/bin/yv" "$P"/lib/*.so; do
    runpath=$(readelf -d "$f" | sed -n 's/.*(RUN\?PATH).*\[\(.*\)\]$/\1/p')
    [[ -z "$runpath" || ":$runpath:" != *::* ]] || fail "$f: run path [$runpath] has an empty entry"
done
# Nothing of the build tree leaks into what a host links or reads.
if grep -rlF "$build" "$P/lib/pkgconfig" "$P/lib/cmake" "$P/include"; then
    fail "installed files name the build folder"
fi

# pkg-config
export PKG_CONFIG_PATH=$P/lib/pkgconfig
pkg-config --exists --print-errors yv210std
check_eq "pkg-config version" "$(pkg-config --modversion yv210std)" \
    "$(sed -n 's/^project(yv210std VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")"
libdir=$(pkg-config --variable=libdir yv210std)
check_eq "pkg-config library" "$(realpath "$(pkg-config --variable=library yv210std)")" \
    "$P/lib/yv210std.so"
# shellcheck disable=SC2046
"$cxx" -std=c++20 -Wall -Wextra -Werror "$source/examples/host_example.cpp" \
    $(pkg-config --cflags --libs yv210std) -Wl,-rpath,"$libdir" -o "$scratch/example_pc"
# No argument: the host finds the library beside libyvhost.so.
out=$("$scratch/example_pc")
echo "$out"
lib=$(sed -n 's/^library \(.*\): [0-9]* functions$/\1/p' <<<"$out")
check_eq "library loaded by default" "$(realpath "$lib")" "$P/lib/yv210std.so"
grep -qx "NombreEnLettres -> vingt et un" <<<"$out" || fail "example output"

# find_package
cmake -S "$source/examples" -B "$scratch/example_cmake" -G Ninja \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$P" >/dev/null
cmake --build "$scratch/example_cmake" >/dev/null
"$scratch/example_cmake/host_example" "$P/lib/yv210std.so"

# The installed command, its man page and completion.
check_eq "installed yv" "$("$P/bin/yv" EstPair 4)" "true"
# The host's modules load from beside the installed libyvhost.so (locale order, zip archives).
check_eq "installed ICU module" "$("$P/bin/yv" Max abc abd)" "abd"
check_eq "installed zip module" "$("$P/bin/yv" _zipCree_old "$scratch/empty.zip")" "0"
check_eq "installed zip module" "$("$P/bin/yv" _zipNbFichier_old "$scratch/empty.zip")" "0"
man_text=$(zcat "$P/share/man/man1/yv.1.gz")
for want in '.SH SYNOPSIS' '\-\-list' '\-\-syntax' '.SH EXAMPLES'; do
    grep -qF -- "$want" <<<"$man_text" || fail "man page lacks $want"
done
completion() {  # completion() WORD... : the candidates for the last word
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _yv
             printf "%s\n" "${COMPREPLY[@]}"' _ "$P/share/bash-completion/completions/yv" \
        "$P/bin/yv" "$@"
}
check_eq "complete a function" "$(completion EstPai)" "EstPair"
check_eq "complete an option" "$(completion --synt | tr '\n' ' ')" "--syntax --syntax-number "
check_eq "complete --list" "$(completion --list con)" "constants"
check_eq "complete after --syntax" "$(completion --syntax NombreEnLet)" "NombreEnLettres"
check_eq "no function name among arguments" "$(completion EstPair Est)" ""
echo "install test passed"
