#!/usr/bin/env bash
# What the real game costs the machine, with the X server's work for it,
# against a floor: in one run and under one Xvfb (with --wayland: each in a
# Wayland session of its own, weston drawing into an Xvfb of its own, with
# weston's work for it too), a bare SDL loop with the game's window, way of
# presenting and frame clock that presents a whole frame every pass
# (bench/floor_loop.cpp), and the game, first on the selection screen, then
# with the cream cat walking (keypad 6 held); each measured alone for 20 s
# in each phase, in turns of 1 s (floor, game, floor, ...). Prints for each
# phase CPU time (from schedstat) of the program and of the X server, the
# ratio (game + X server) / (floor + X server), the intervals between passes
# (median and 99th percentile) and what was presented (logged by
# bench/present_log.cpp), then the game's peak RSS, with the targets: at
# most 0.40 during play, 0.25 on the selection screen, a median interval of
# 16-17 ms and 40 MB.
#
#   scripts/measure-play.sh [--check] [--wayland] [--seconds S] [--slice T] [BUILD_DIR]
#
# BUILD_DIR must be a Release build with the benchmark (TAVRO_BENCH); without
# one, the four programs it needs are built in build-tests/ (the "tests"
# preset, a Release build). Exit
# status: 0 once measured, targets met or not; non-zero when the measurement
# could not be made, and 3 with --check when a target was missed.
# Needs Xvfb, xdotool, ImageMagick's import, weston (--wayland) and /usr/bin/python3
# (scripts/deps.sh test installs them). tests/harness/measure_play.py does the
# measuring.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: scripts/measure-play.sh [--check] [--wayland] [--seconds S] [--slice T] [BUILD_DIR]" >&2
    exit 2
}
options=()
build=""
while [ $# -gt 0 ]; do
    case "$1" in
    --check) options+=(--check) ;;
    --wayland) options+=(--session wayland) ;;
    --seconds | --slice) [ $# -ge 2 ] || usage; options+=("$1" "$2"); shift ;;
    -*) usage ;;
    *) [ -z "$build" ] || usage; build="$1" ;;
    esac
    shift
done

programs=(tavro tavro_reference tavro_floor tavro_present_log)
if [ -z "$build" ]; then
    build="build-tests"
    log=$(mktemp)
    targets=()
    for program in "${programs[@]}"; do targets+=(--target "$program"); done
    scripts/cmake-build.sh tests "${targets[@]}" >"$log" 2>&1 ||
        { cat "$log" >&2; rm -f "$log"; exit 1; }
    rm -f "$log"
fi
build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)"
if [ "$build_type" != Release ]; then
    echo "measure-play: $build is not a Release build (its cache has CMAKE_BUILD_TYPE=${build_type:-unset})" >&2
    exit 2
fi
cmake --build "$build" --parallel "$(nproc)" --target "${programs[@]}" >"$build/measure-build.log" 2>&1 ||
    { cat "$build/measure-build.log" >&2; exit 1; }

exec /usr/bin/python3 tests/harness/measure_play.py \
    --game "$build/tavro" --floor "$build/tavro_floor" --shim "$build/libtavro_present_log.so" \
    --reference "$build/tavro_reference" --graphics graphics "${options[@]}"
