#!/usr/bin/env bash
# Builds and runs every test, stage by stage; the first stage that fails ends
# the run with a non-zero status. Each stage first installs the packages it
# misses, its own and no others (scripts/deps.sh).
#
#   ./run-tests.sh                     every stage, in order
#   ./run-tests.sh STAGE...            only those stages, e.g. ./run-tests.sh format
#   ./run-tests.sh --without LABEL ... leaves out the CTest tests of LABEL, and
#                                      says which: --without root, the tests that
#                                      need root or sudo without a password (the
#                                      install of the package on this machine, the
#                                      package built and checked in the unstable root)
#
# Each build folder is one preset of CMakePresets.json, configured with every
# option the preset sets whatever configured it before (scripts/cmake-build.sh):
#   build/           "release": the game exactly as play.sh builds it
#   build-tests/     "tests": Release with warnings as errors: unit tests, art
#                    checks, the real game under Xvfb, broken assets, valgrind,
#                    the installed game and the Debian packages (built into
#                    build-tests/deb/), the benchmark
#   build-sanitize/  "sanitize": the unit tests and the soak run under
#                    AddressSanitizer and UndefinedBehaviorSanitizer
#   build-fuzz/      "fuzz": the fuzz targets, clang and libFuzzer (scripts/fuzz.sh)
#   build-web/       "web": the browser build (scripts/build-web.sh), played in
#                    headless Chromium against the desktop game of build-tests/
#   build-windows/   "windows": the Windows build (scripts/build-windows.sh),
#                    played under Wine against the desktop game of build-tests/
#   build-sid/       "tests" built in a Debian unstable root (sdl2-compat on
#                    SDL3, unstable's compiler): unit tests, system tests on
#                    X11 and Wayland (scripts/test-linux.sh)
#   build-trixie/    "dev" built in a Debian 13 root: unit tests
set -euo pipefail
cd "$(dirname "$0")"
jobs="$(nproc)"

# ---- helpers -------------------------------------------------------------------
tests_passed=0

# run_ctest PRESET BUILD_DIR: every test of that build, in parallel, but those
# of the labels left out (--without), which it names. No test at all is a
# failure, never a pass (the presets say so); so is a test that did not run
# (CTest counts a skipped test as passed).
run_ctest() {
    local preset=$1 dir=$2
    local log="$dir/ctest.log"
    local leave_out=()
    if [ ${#without[@]} -gt 0 ]; then
        local labels
        labels="^($(IFS='|' && echo "${without[*]}"))\$"
        leave_out=(--label-exclude "$labels")
        local left
        left=$(ctest --preset "$preset" --show-only --label-regex "$labels" --fixture-exclude-any ".*" |
            sed -n 's/^ *Test *#[0-9]*: //p' | tr '\n' ' ')
        echo "run-tests: leaving out, as asked (--without ${without[*]}): ${left:-no test of $dir}"
    fi
    ctest --preset "$preset" --parallel "$jobs" "${leave_out[@]}" | tee "$log"
    local ran
    ran=$(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]\+\)$/\1/p' "$log")
    [ -n "$ran" ] || {
        echo "run-tests: no CTest summary in $log" >&2
        exit 1
    }
    if grep -q '^The following tests did not run:' "$log"; then
        echo "run-tests: some tests of $dir did not run (see above)" >&2
        exit 1
    fi
    tests_passed=$((tests_passed + ran))
}

# ---- stages --------------------------------------------------------------------
# To add one: write stage_NAME, which installs what it needs first, and append
# NAME to stages.

# Every C++ file git tracks is formatted as .clang-format says.
stage_format() {
    scripts/deps.sh format
    local files=()
    mapfile -t files < <(git ls-files -- '*.cpp' '*.hpp' '*.h' '*.cc')
    [ ${#files[@]} -gt 0 ] || {
        echo "run-tests: git lists no C++ files" >&2
        exit 1
    }
    clang-format --dry-run -Werror "${files[@]}"
    echo "clang-format: ${#files[@]} files formatted"
}

# The art tool draws everything in graphics/ (and the contact sheet and the
# launcher icon) again, into a folder of its own: byte for byte what is committed.
stage_art() {
    scripts/deps.sh art
    local out
    out=$(mktemp -d "${TMPDIR:-/tmp}/tavro-art.XXXXXX")
    /usr/bin/python3 tools/art/make_art.py --out "$out"
    local made=0 file
    while IFS= read -r -d '' file; do
        file=${file#"$out"/}
        cmp -- "$out/$file" "$file" || {
            echo "run-tests: $file differs from what tools/art/make_art.py draws" >&2
            exit 1
        }
        made=$((made + 1))
    done < <(find "$out" -type f -print0)
    # Nothing in graphics/ that the tool does not draw.
    diff -r "$out/graphics" graphics || {
        echo "run-tests: graphics/ holds files the art tool does not make" >&2
        exit 1
    }
    rm -rf "$out"
    [ "$made" -gt 0 ] || {
        echo "run-tests: the art tool made no files" >&2
        exit 1
    }
    echo "art: $made files drawn again, each the same as the committed one"
    tests_passed=$((tests_passed + 1))
}

stage_game() {
    scripts/deps.sh build
    scripts/build-game.sh
}

stage_tests() {
    scripts/deps.sh test
    scripts/cmake-build.sh tests
    run_ctest tests build-tests
}

stage_sanitize() {
    scripts/deps.sh unit
    scripts/cmake-build.sh sanitize
    run_ctest sanitize build-sanitize
}

# The fuzz targets (picture decoder, font check, sheet cutting) for a minute
# each, side by side, after every input kept in fuzz/regressions/.
stage_fuzz() {
    scripts/deps.sh fuzz
    scripts/fuzz.sh 60
    tests_passed=$((tests_passed + 3))
}

# run_summarised NAME WHAT SCRIPT: a test script that ends with the line
# "NAME: N passed, 0 failed, 0 skipped" when all went well; anything else,
# N = 0 included, fails the run.
run_summarised() {
    local name=$1 what=$2 script=$3 log ran
    log=$(mktemp "${TMPDIR:-/tmp}/tavro-$name-tests.XXXXXX")
    "$script" 2>&1 | tee "$log"
    ran=$(sed -n "s/^$name: \([0-9]\+\) passed, 0 failed, 0 skipped\$/\1/p" "$log")
    rm -f "$log"
    [ -n "$ran" ] && [ "$ran" -gt 0 ] || {
        echo "run-tests: $what gave no passing summary" >&2
        exit 1
    }
    tests_passed=$((tests_passed + ran))
}

# The game built and tested in roots of Debian unstable and Debian 13, made
# and kept by scripts/debian-root.sh outside the tree (which installs
# debootstrap when it is missing; the roots get their own packages).
stage_linux() {
    run_summarised linux "the Linux tests" scripts/test-linux.sh
}

# The browser build in headless Chromium, held to the desktop game under Xvfb
# (test-web.sh installs what it needs).
stage_web() {
    run_summarised web "the browser tests" scripts/test-web.sh
}

# The Windows build under Wine in Xvfb, held to the desktop game under Xvfb
# (test-windows.sh installs what it needs).
stage_windows() {
    run_summarised windows "the Windows tests" scripts/test-windows.sh
}

stages=(format art game tests sanitize linux fuzz web windows)

# ---- run -----------------------------------------------------------------------
without=()
while [ $# -gt 0 ] && [ "$1" = --without ]; do
    [ $# -ge 2 ] && [ -n "$2" ] || {
        echo "run-tests: --without needs a CTest label, e.g. --without root" >&2
        exit 2
    }
    without+=("$2")
    shift 2
done
wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=("${stages[@]}")
for stage in "${wanted[@]}"; do
    [[ " ${stages[*]} " == *" $stage "* ]] || {
        echo "run-tests: no stage '$stage' (stages: ${stages[*]})" >&2
        exit 2
    }
done

for stage in "${wanted[@]}"; do
    echo
    echo "==== $stage"
    "stage_$stage"
done
echo
if [ ${#without[@]} -gt 0 ]; then
    echo "run-tests: stages ${wanted[*]} passed, without the tests labelled ${without[*]}"
else
    echo "run-tests: stages ${wanted[*]} passed"
fi
echo "tests: $tests_passed passed, 0 failed"
