#!/usr/bin/env bash
# Builds zjdwp for 32-bit Windows with MinGW-w64 (zjdwp.dll, its import library libzjdwp.dll.a, the tests and
# zjdwp-probe.exe) and runs every suite under Wine: the unit, fault and load tests, the JVM tests (the
# library listening under Wine, a Linux JVM connecting over loopback, started and watched on the Linux side by
# zjdwp-launcher), zjdwp-probe.exe against the JVM fixture, and a look at the DLL's headers and export table.
# Installs what is missing first (scripts/setup.sh). Exits non-zero when the build or any test fails.
#   WINDOWS_BUILD_DIR  the cross build's folder (default build-ci/windows; the Wine prefix is made inside it)
#   LAUNCHER           a zjdwp-launcher built for this machine (default: built in build-ci/launcher)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh windows

jobs=$(nproc)
dir=${WINDOWS_BUILD_DIR:-build-ci/windows}
launcher=${LAUNCHER:-}
if [ -z "$launcher" ]; then
    echo "=== launcher build (for this machine)"
    cmake -S . -B build-ci/launcher -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZJDWP_WERROR=ON -DZJDWP_SANITIZE= \
        -DZJDWP_JVM_TESTS=OFF -DZJDWP_BENCH=OFF >/dev/null
    cmake --build build-ci/launcher -j "$jobs" --target zjdwp-launcher
    launcher=build-ci/launcher/tests/zjdwp-launcher
fi
launcher=$(realpath "$launcher")

echo "=== windows build"
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZJDWP_WERROR=ON -DZJDWP_LAUNCHER="$launcher" >/dev/null
cmake --build "$dir" -j "$jobs"
echo "=== windows tests (under Wine)"
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
echo "the Windows build passed"
