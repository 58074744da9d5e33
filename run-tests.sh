#!/usr/bin/env bash
# Builds and runs every test, stage by stage; the first stage that fails ends
# the run with a non-zero status. Installs the packages it misses first.
#
#   ./run-tests.sh            every stage, in order
#   ./run-tests.sh STAGE...   only those stages (after deps), e.g. ./run-tests.sh format
#
# Each build directory is configured with every option set here, whatever
# configured it before (scripts/cmake-build.sh):
#   build/           the game exactly as play.sh builds it
#   build-tests/     everything with warnings as errors: unit tests, art checks,
#                    the real game under Xvfb, broken assets, valgrind, the
#                    installed game and the Debian package
#   build-sanitize/  the unit tests and the soak run under AddressSanitizer and
#                    UndefinedBehaviorSanitizer
#   build-web/       the browser build (scripts/build-web.sh), played in headless
#                    Chromium against the desktop game in build-web-desktop/
set -euo pipefail
cd "$(dirname "$0")"
jobs="$(nproc)"

# ---- helpers -------------------------------------------------------------------
tests_passed=0

# run_ctest BUILD_DIR [VAR=VALUE]...: every test of that build, in parallel.
# No test at all is a failure, never a pass; so is a test that did not run
# (CTest counts a skipped test as passed).
run_ctest() {
    local dir=$1
    shift
    local log="$dir/ctest.log"
    env "$@" ctest --test-dir "$dir" --no-tests=error --output-on-failure \
        --parallel "$jobs" --timeout 900 | tee "$log"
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
# To add one: write stage_NAME and append NAME to stages.

stage_deps() {
    scripts/deps.sh test
}

# Every C++ file git tracks is formatted as .clang-format says.
stage_format() {
    local files=()
    mapfile -t files < <(git ls-files -- '*.cpp' '*.hpp' '*.h' '*.cc')
    [ ${#files[@]} -gt 0 ] || {
        echo "run-tests: git lists no C++ files" >&2
        exit 1
    }
    clang-format --dry-run -Werror "${files[@]}"
    echo "clang-format: ${#files[@]} files formatted"
}

stage_game() {
    scripts/build-game.sh
}

stage_tests() {
    scripts/cmake-build.sh build-tests -- \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTAVRO_WERROR=ON \
        -DTAVRO_SANITIZE=OFF \
        -DTAVRO_HARDENING=ON \
        -DTAVRO_TESTS=ON \
        -DTAVRO_SYSTEM_TESTS=ON \
        -DTAVRO_BENCH=ON
    run_ctest build-tests
}

stage_sanitize() {
    scripts/cmake-build.sh build-sanitize -- \
        -DCMAKE_BUILD_TYPE=Debug \
        -DTAVRO_WERROR=ON \
        -DTAVRO_SANITIZE=ON \
        -DTAVRO_HARDENING=ON \
        -DTAVRO_TESTS=ON \
        -DTAVRO_SYSTEM_TESTS=OFF \
        -DTAVRO_BENCH=OFF
    run_ctest build-sanitize \
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1 \
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
}

# The browser build in headless Chromium, held to the desktop game under Xvfb.
stage_web() {
    local log
    log=$(mktemp "${TMPDIR:-/tmp}/tavro-web-tests.XXXXXX")
    scripts/test-web.sh 2>&1 | tee "$log"
    local ran
    ran=$(sed -n 's/^web: \([0-9]\+\) passed, 0 failed, 0 skipped$/\1/p' "$log")
    rm -f "$log"
    [ -n "$ran" ] && [ "$ran" -gt 0 ] || {
        echo "run-tests: the browser tests gave no passing summary" >&2
        exit 1
    }
    tests_passed=$((tests_passed + ran))
}

stages=(format game tests sanitize web)

# ---- run -----------------------------------------------------------------------
wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=("${stages[@]}")
for stage in "${wanted[@]}"; do
    [[ " ${stages[*]} " == *" $stage "* ]] || {
        echo "run-tests: no stage '$stage' (stages: ${stages[*]})" >&2
        exit 2
    }
done

echo "==== deps"
stage_deps
for stage in "${wanted[@]}"; do
    echo
    echo "==== $stage"
    "stage_$stage"
done
echo
echo "run-tests: stages ${wanted[*]} passed"
echo "tests: $tests_passed passed, 0 failed"
