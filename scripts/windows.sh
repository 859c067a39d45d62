#!/usr/bin/env bash
# Builds zjdwp for Windows with MinGW-w64 twice, for 32-bit Windows (the product) and for 64-bit Windows: each
# zjdwp.dll with its import library libzjdwp.dll.a, the tests, zsim.exe, zdb.exe, zjdwp-dap.exe and
# zjdwp-probe.exe. Runs every suite of each under Wine (32-bit Wine in a 32-bit prefix, wine64 in a 64-bit
# one): the unit, fault and load tests, zsim's suites and its demo, the JVM tests (the library listening under
# Wine, a Linux JVM connecting over loopback, started and watched on the Linux side by zjdwp-launcher),
# zjdwp-probe.exe against the JVM fixture, hosts built by the README's recipe at -O0 and -O2 against a JVM and
# zsim.exe, the JDK's debugger against zsim.exe, the host layer's tests (zsim.exe launched in a job), zdb's
# unit tests, `zdb.exe --demo`, the DAP client tests (node) driving zjdwp-dap.exe over stdio and --port
# against zsim.exe and a Linux JVM, and a look at the DLL's headers and export table; for the 32-bit build
# also the end-to-end tests of this machine's library against zsim.exe and zdb's batch sessions of this
# machine's build against zdb.exe. Installs what is missing first (scripts/setup.sh windows). Exits non-zero when a
# build or any test fails.
#   WINDOWS_BUILD_DIR    the 32-bit build's folder (default build-ci/windows; its Wine prefix is made inside)
#   WINDOWS64_BUILD_DIR  the 64-bit build's folder (default build-ci/windows64)
#   LINUX_BUILD          a build for this machine with zjdwp-launcher, the end-to-end tests and zdb's tests
#                        (default: built in build-ci/linux)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh windows

jobs=$(nproc)
linux=${LINUX_BUILD:-}
if [ -z "$linux" ]; then
    echo "=== build for this machine (the launcher and the end-to-end tests)"
    linux=build-ci/linux
    cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZJDWP_WERROR=ON -DZJDWP_SANITIZE= \
        -DZJDWP_BENCH=OFF >/dev/null
    cmake --build "$linux" -j "$jobs" --target zjdwp-launcher zjdwp_e2e_tests zjdwp_zdb_jvm_tests
fi
linux=$(realpath "$linux")

windows() {
    local name=$1 toolchain=$2 dir=$3
    shift 3
    echo "=== $name build"
    cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain" -DZJDWP_WERROR=ON \
        -DZJDWP_LAUNCHER="$linux/tests/zjdwp-launcher" "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    echo "=== $name tests (under Wine)"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}
# The end-to-end tests of this machine debug the product's zsim.exe.
windows "32-bit Windows" mingw-w64-i686.cmake "${WINDOWS_BUILD_DIR:-build-ci/windows}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZJDWP_E2E_TESTS="$linux/tests/e2e/zjdwp_e2e_tests" \
    -DZJDWP_ZDB_TESTS="$linux/tests/zdb/zjdwp_zdb_jvm_tests"
# The 64-bit build runs the same suites, built without debug information: a third less to compile and link on
# CI's two cores, and the DLL optimised as a Release build as well.
windows "64-bit Windows" mingw-w64-x86_64.cmake "${WINDOWS64_BUILD_DIR:-build-ci/windows64}" \
    -DCMAKE_BUILD_TYPE=Release

echo "the Windows builds passed"
