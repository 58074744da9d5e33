#!/usr/bin/env bash
# Configures and builds one build directory with exactly the options given.
#
#   scripts/cmake-build.sh BUILD_DIR [--target NAME]... -- [CMAKE_OPTION]...
#
# Run from the repository root. A build directory that something else last
# configured (other options, a hand-run cmake, an older tree, a configure cut
# short) is emptied and built from scratch, so nothing left in its cache, and
# no program an earlier configuration built, outlives it; one that this script
# configured with the same options is only brought up to date.
set -euo pipefail

usage() {
    echo "usage: $0 BUILD_DIR [--target NAME]... -- [CMAKE_OPTION]..." >&2
    exit 2
}
[ $# -ge 2 ] || usage
build_dir=$1
shift
targets=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    case $1 in
    --target)
        [ $# -ge 2 ] || usage
        targets+=(--target "$2")
        shift 2
        ;;
    *) usage ;;
    esac
done
[ $# -gt 0 ] || usage
shift
options=(-G "Unix Makefiles" "$@")

stamp="$build_dir/.tavro-configured"
cache="$build_dir/CMakeCache.txt"
# What the stamp says when this script configured and built the directory.
describe() {
    printf '%s\n' "$PWD" "${options[@]}"
    sha256sum <"$cache"
}

if ! { [ -f "$cache" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$(describe)" ]; }; then
    if [ -e "$build_dir/CMakeLists.txt" ] || [ -e "$build_dir/.git" ] ||
        [ "$(realpath -m -- "$build_dir")" = "$PWD" ]; then
        echo "$0: $build_dir looks like a source tree, not a build directory" >&2
        exit 1
    fi
    [ -d "$build_dir" ] && echo "$build_dir: configured by something else; building it from scratch"
    rm -rf -- "$build_dir"
fi
rm -f "$stamp"
cmake -S . -B "$build_dir" "${options[@]}"
cmake --build "$build_dir" --parallel "$(nproc)" "${targets[@]}"
describe >"$stamp"
