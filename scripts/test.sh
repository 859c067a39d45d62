#!/usr/bin/env bash
# Installs what the tests need (scripts/setup.sh tests), packages the VS Code extension
# (build-ci/zemlo-debug.vsix), builds zjdwp three ways and runs every test suite in each, the extension's
# among them: a normal build, AddressSanitizer with UndefinedBehaviorSanitizer, and ThreadSanitizer; then the
# 32-bit and 64-bit Windows DLLs with their suites under Wine (scripts/windows.sh); then runs each fuzz target
# for a bounded time (scripts/fuzz.sh, FUZZ_SECONDS). Exits non-zero when any build, test or fuzz run fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh tests
# The node modules of the DAP client tests and of the VS Code extension, exactly as their lockfiles name them.
for folder in tests/dap/client editors/vscode; do
    (cd "$folder" && npm ci --no-audit --no-fund --loglevel=error)
done
# The extension's package, installed with code --install-extension; its tests run in each build below.
mkdir -p build-ci
(cd editors/vscode && npm run --silent package -- --out ../../build-ci/zemlo-debug.vsix >/dev/null)
echo "packaged build-ci/zemlo-debug.vsix"

jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

run() {
    local name=$1 sanitize=$2 type=$3
    local dir=build-ci/$name
    echo "=== $name build"
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DZJDWP_WERROR=ON -DZJDWP_SANITIZE="$sanitize" >/dev/null
    cmake --build "$dir" -j "$jobs"
    echo "=== $name tests"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
    # The races with Dispose and the lying peers once more on one CPU, where a waiting thread runs only
    # after the thread that disposes has gone ahead.
    taskset -c 0 "$dir/tests/zjdwp_faults_tests" --gtest_brief=1 \
        --gtest_filter='DisposeBesideWaits.*:ClassUnload.*:LyingDebuggee.*:Dispose*'
}

run normal "" RelWithDebInfo
run asan address Debug
run tsan thread RelWithDebInfo
echo "all three builds passed"
# The normal build made the launcher that starts the Windows JVM tests' JVMs on this side, and the end-to-end
# tests that debug zsim.exe.
LINUX_BUILD=build-ci/normal bash scripts/windows.sh
bash scripts/fuzz.sh
