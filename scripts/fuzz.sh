#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) and runs each for
# a bounded time, FUZZ_SECONDS (default 60), starting from its committed seeds in fuzz/corpus/<target>.
# Exits non-zero on any crash, leak, sanitizer report, input slower than 10 s or memory above 2 GB. New
# inputs go to the build directory, never into the committed seeds.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
dir=${FUZZ_BUILD_DIR:-build-ci/fuzz}
targets=(stream_framing event_packet list_reply utf8_codec zsim_packet zsim_model zemlo_expression zdb_command
    dap_message session_file packet_description)

echo "=== fuzz build"
cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZJDWP_WERROR=ON \
    -DZJDWP_TESTS=OFF -DZJDWP_JVM_TESTS=OFF -DZJDWP_SANITIZE= -DZJDWP_FUZZ=ON >/dev/null
cmake --build "$dir" -j "$(nproc)" --target zjdwp_fuzzers

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for target in "${targets[@]}"; do
    echo "=== fuzzing $target for ${seconds} s"
    work="$dir/corpus/$target"
    mkdir -p "$work"
    # The outer bound catches a target that stops answering altogether.
    timeout --kill-after=30 $((seconds + 120)) "$dir/fuzz/zjdwp_fuzz_$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 \
        -artifact_prefix="$dir/$target-" "$work" "fuzz/corpus/$target" 2>"$dir/$target.log" || {
        tail -n 60 "$dir/$target.log"
        echo "fuzzing $target failed; the input is in $dir/$target-*"
        exit 1
    }
    grep -E "^(Done|stat::number_of_executed_units)" "$dir/$target.log" || true
done
echo "fuzzing passed"
