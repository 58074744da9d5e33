#!/usr/bin/env bash
# The game on the Linux of other Debian releases, each in a root of its own
# made and kept by scripts/debian-root.sh (outside the work tree):
#
#   sid      Debian unstable: SDL2 is sdl2-compat on SDL3, with unstable's
#            compiler. The "tests" preset (Release, warnings as errors) built
#            in build-sid/; there its unit tests, the system tests in an X
#            server and in a Wayland-only session (weston of unstable's), and
#            the fault tests of a display that is missing or goes away and of
#            a damaged cat sheet under X11
#   trixie   Debian 13 (SDL 2.32): the "dev" preset (the unit tests, warnings
#            as errors) built in build-trixie/, and its unit tests
# (the unit tests are those of tavro_tests and the replays of the fuzz
# regression inputs).
#
# Ends with "linux: N passed, 0 failed, 0 skipped" when every test passed.
# Needs root, or sudo without a password prompt. The first run makes the
# roots (a few minutes); later ones reuse them.
#
#     scripts/test-linux.sh [SUITE...]     (default: sid trixie)
set -euo pipefail
root_dir="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root_dir"
roots="$root_dir/scripts/debian-root.sh"
jobs="$(nproc)"

# What building the game needs there.
build_packages=(g++ cmake make pkg-config libsdl2-dev libsdl2-ttf-dev libpng-dev libjpeg-dev
    zlib1g-dev libx11-dev libwayland-dev)
# What the unit tests need.
unit_packages=(libgtest-dev libsdl2-image-dev)
# What configuring the "tests" preset finds (the benchmark, the tools of the
# system, fault and install tests) and what the tests run here use.
tests_packages=(libbenchmark-dev xvfb xauth xdotool x11-utils imagemagick weston python3
    python3-pil libjpeg-turbo-progs valgrind dpkg-dev debhelper git file binutils util-linux
    desktop-file-utils appstream libglib2.0-bin man-db lintian)

passed=0

# in_root SUITE DIR COMMAND...: COMMAND in the suite's root, in DIR of this
# tree, as the user who runs this, so that the build folders are theirs.
in_root() {
    local suite=$1 dir=$2
    shift 2
    "$roots" "$suite" run --as-caller --bind "$root_dir" --cd "$dir" -- "$@"
}

# build SUITE PRESET: configures (afresh when the folder was not this
# script's, or another preset's) and builds build-SUITE/ there.
build() {
    local suite=$1 preset=$2 dir="build-$1"
    local fresh=(--fresh)
    [ "$(cat "$dir/.tavro-root" 2>/dev/null)" != "$suite $preset" ] || fresh=()
    rm -f "$dir/.tavro-root"
    mkdir -p "$dir"
    echo "test-linux: building the \"$preset\" preset in $dir/ with Debian $suite's compiler and libraries"
    in_root "$suite" "$root_dir" cmake --preset "$preset" -B "$dir" "${fresh[@]}" >"$dir/configure.log" 2>&1 || {
        cat "$dir/configure.log" >&2
        exit 1
    }
    in_root "$suite" "$root_dir" cmake --build "$dir" --parallel "$jobs"
    echo "$suite $preset" >"$dir/.tavro-root"
    in_root "$suite" "$root_dir" sh -c 'echo "test-linux: $(g++ --version | head -n 1); SDL $(pkg-config --modversion sdl2) ($(dpkg-query -W -f "\${Package} \${Version}\n" libsdl2-2.0-0 libsdl3-0 2>/dev/null | paste -s -d, -))"'
}

# run_tests SUITE WHAT CTEST_OPTION...: those tests of build-SUITE/ there, in
# parallel; none at all, or one that did not run, fails the run.
run_tests() {
    local suite=$1 what=$2
    shift 2
    local log="build-$suite/ctest-$what.log" ran
    echo "test-linux: $suite, $what"
    in_root "$suite" "$root_dir/build-$suite" ctest --no-tests=error --output-on-failure \
        --timeout 900 --parallel "$jobs" "$@" 2>&1 | tee "$log" || true
    ran=$(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]\+\)$/\1/p' "$log")
    if [ -z "$ran" ] || grep -q '^The following tests did not run:' "$log"; then
        echo "test-linux: $suite, $what: not every test passed (see above)" >&2
        exit 1
    fi
    passed=$((passed + ran))
}

suite_sid() {
    "$roots" sid ensure "${build_packages[@]}" "${unit_packages[@]}" "${tests_packages[@]}" >/dev/null
    build sid tests
    run_tests sid "unit tests" -LE 'system|faults|valgrind|install'
    run_tests sid "system tests (X11 and Wayland)" -L system
    run_tests sid "fault tests of the display and a damaged sheet" \
        -R '^faults\.(no-display|lost-display|startup-good|sheet-creme)$'
}

suite_trixie() {
    "$roots" trixie ensure "${build_packages[@]}" "${unit_packages[@]}" >/dev/null
    build trixie dev
    run_tests trixie "unit tests"
}

suites=("$@")
[ ${#suites[@]} -gt 0 ] || suites=(sid trixie)
for suite in "${suites[@]}"; do
    declare -F "suite_$suite" >/dev/null || {
        echo "test-linux: no suite '$suite' (suites: sid trixie)" >&2
        exit 2
    }
done
for suite in "${suites[@]}"; do
    "suite_$suite"
done
echo "linux: $passed passed, 0 failed, 0 skipped"
