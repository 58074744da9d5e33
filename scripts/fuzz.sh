#!/usr/bin/env bash
# Fuzzes the picture decoder, the font check and the sheet cutting with
# libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer, the three
# side by side, each held to the game's promise: at most 256 MB and 10 s for
# any one input. The libraries they reach (libpng, libjpeg-turbo, zlib,
# FreeType, HarfBuzz, SDL2_ttf) are built from Debian's sources with the same
# instrumentation (scripts/fuzz-libs.sh), so that the fuzzers see their code
# too; mutated PNGs get their checksums made right again
# (fuzz/png_checksums.cpp). The run ends with its source coverage of the
# game and of each library (llvm-cov).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   each target for SECONDS (60)
#
# Builds build-fuzz/ (the fuzz preset), writes the seeds (graphics/ and the
# fault suite's files) and runs first every input kept in fuzz/regressions/,
# then the fuzzers, which keep what they find new in build-fuzz/corpus/ for
# the next run. An input that breaks a promise fails the run; it is written
# to build-fuzz/artifacts/TARGET/, to be kept in fuzz/regressions/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(picture font sheet)

# The libraries, instrumented as the game's own code is (scripts/fuzz-libs.sh
# sets $prefix), then the targets linked against them.
# shellcheck source=scripts/fuzz-libs.sh
. scripts/fuzz-libs.sh
scripts/cmake-build.sh fuzz -- -DCMAKE_PREFIX_PATH="$prefix"
out=build-fuzz
# Every program of the build writes its source coverage here when it ends.
rm -rf "$out/coverage"
mkdir -p "$out/coverage"
export LLVM_PROFILE_FILE="$out/coverage/other-%p.profraw"
/usr/bin/python3 fuzz/seeds.py . "$out/seeds" "$out/tavro_reference"

# A quarantine of ASan's default size (256 MB) would count against the limit.
export ASAN_OPTIONS=quarantine_size_mb=16:detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export SDL_VIDEODRIVER=dummy
limits=(-rss_limit_mb=256 -timeout=10 -max_len=1048576)

failed=0
for target in "${targets[@]}"; do
    mkdir -p "$out/corpus/$target" "$out/artifacts/$target"
    kept=()
    [ ! -d "fuzz/regressions/$target" ] ||
        mapfile -t kept < <(find "fuzz/regressions/$target" -type f | sort)
    if [ ${#kept[@]} -gt 0 ]; then
        LLVM_PROFILE_FILE="$out/coverage/$target-kept-%p.profraw" \
            "$out/fuzz/fuzz_$target" "${limits[@]}" "${kept[@]}" >"$out/regressions-$target.log" 2>&1 || {
            cat "$out/regressions-$target.log"
            echo "fuzz: a kept input of $target fails again (see above)" >&2
            failed=1
        }
        echo "fuzz: $target: ${#kept[@]} kept inputs run"
    fi
done
[ "$failed" -eq 0 ] || exit 1

pids=()
for target in "${targets[@]}"; do
    # The sheets are pictures too.
    dict=fuzz/$([ "$target" = font ] && echo font || echo picture).dict
    LLVM_PROFILE_FILE="$out/coverage/$target-%p.profraw" \
        "$out/fuzz/fuzz_$target" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
        -dict="$dict" -artifact_prefix="$out/artifacts/$target/" \
        "$out/corpus/$target" "$out/seeds/$target" >"$out/fuzz-$target.log" 2>&1 &
    pids+=($!)
done
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    if wait "${pids[$i]}"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/fuzz-$target.log")
        peak=$(sed -n 's/^stat::peak_rss_mb: *//p' "$out/fuzz-$target.log")
        edges=$(sed -n 's/^#[0-9]*[[:space:]]*DONE[[:space:]]*cov: \([0-9]*\).*/\1/p' "$out/fuzz-$target.log")
        echo "fuzz: $target: ${runs:-?} inputs in ${seconds} s, ${edges:-?} edges, peak ${peak:-?} MB," \
            "no failure"
    else
        tail -n 60 "$out/fuzz-$target.log"
        echo "fuzz: $target failed (log: $out/fuzz-$target.log); the input is in" \
            "$out/artifacts/$target/: keep it in fuzz/regressions/$target/" >&2
        failed=1
    fi
done
[ "$failed" -eq 0 ] || exit 1

# What the run reached, in the game and in each library (llvm-cov): the
# source coverage of every input the fuzzers ran, the kept ones too.
for target in "${targets[@]}"; do
    llvm-profdata merge -sparse "$out/coverage/$target"-*.profraw -o "$out/coverage/$target.profdata"
    llvm-cov export -summary-only "$out/fuzz/fuzz_$target" \
        -instr-profile="$out/coverage/$target.profdata" >"$out/coverage/$target.json"
    /usr/bin/python3 fuzz/coverage.py "$target" "$out/coverage/$target.json" "$PWD" "$prefix"
done
echo "fuzz: llvm-cov show $out/fuzz/fuzz_TARGET -instr-profile=$out/coverage/TARGET.profdata" \
    "shows it line by line"
