#!/usr/bin/env bash
# Fuzzes the picture decoder, the font check and the sheet cutting with
# libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer, the three
# side by side, each held to the game's promise: at most 256 MB and 10 s for
# any one input.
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

scripts/cmake-build.sh fuzz
out=build-fuzz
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
        echo "fuzz: $target: ${runs:-?} inputs in ${seconds} s, peak ${peak:-?} MB, no failure"
    else
        tail -n 60 "$out/fuzz-$target.log"
        echo "fuzz: $target failed (log: $out/fuzz-$target.log); the input is in" \
            "$out/artifacts/$target/: keep it in fuzz/regressions/$target/" >&2
        failed=1
    fi
done
exit "$failed"
