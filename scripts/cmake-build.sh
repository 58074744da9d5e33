#!/usr/bin/env bash
# Configures and builds one of the builds of CMakePresets.json.
#
#   scripts/cmake-build.sh PRESET [--target NAME]... [-- CMAKE_OPTION...]
#
# Run from anywhere. A build folder that something else configured last (a
# hand-run cmake, other options, a configure cut short) starts afresh
# (cmake --fresh), so that its cache holds exactly the preset's options and
# the given ones; one that this script configured the same way is only
# brought up to date.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: $0 PRESET [--target NAME]... [-- CMAKE_OPTION...]" >&2
    exit 2
}
[ $# -ge 1 ] || usage
preset=$1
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
[ $# -eq 0 ] || shift

# The preset's binaryDir: build/ for the game as play.sh makes it, else build-PRESET/.
dir=build-$preset
[ "$preset" != release ] || dir=build
stamp=$dir/.tavro-preset
ours() { printf '%s\n' "$preset" "$@" && sha256sum <"$dir/CMakeCache.txt"; }

fresh=(--fresh)
if [ -f "$stamp" ] && [ -f "$dir/CMakeCache.txt" ] && [ "$(cat "$stamp")" = "$(ours "$@")" ]; then
    fresh=()
fi
rm -f "$stamp"
cmake --preset "$preset" "${fresh[@]}" "$@"
cmake --build --preset "$preset" --parallel "$(nproc)" "${targets[@]}"
ours "$@" >"$stamp"
