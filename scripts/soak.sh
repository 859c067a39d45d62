#!/usr/bin/env bash
# The soak run: the JVM fixture stops at a breakpoint again and again for SOAK_SECONDS (default 600) while
# host threads inspect each stop, and the host's resident size must stay flat after the warm-up. Builds the
# normal configuration in build-soak/, or uses the build directory given as the first argument as it is
# configured (a sanitizer build, say). Prints the figures; exits non-zero on any failure, also when the run
# stops answering (the program's own watchdog, then the outer bound here).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

seconds=${SOAK_SECONDS:-600}
dir=${1:-build-soak}
if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZJDWP_WERROR=ON -DZJDWP_SANITIZE= >/dev/null
fi
echo "=== soak build ($dir)"
cmake --build "$dir" -j "$(nproc)" --target zjdwp_soak
binary="$dir/tests/soak/zjdwp_soak"
if [ ! -x "$binary" ]; then
    echo "zjdwp_soak was not built: it needs a JDK (java and javac) and the JVM tests (ZJDWP_JVM_TESTS)"
    exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
echo "=== soaking for ${seconds} s"
# The program fails by itself five minutes past its time; this bound only catches one that cannot.
timeout --kill-after=30 $((seconds + 420)) "$binary" "$seconds"
