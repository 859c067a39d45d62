#!/usr/bin/env bash
# Installs what building and testing zjdwp needs, where it is missing: a C++ toolchain, CMake, GoogleTest,
# Google Benchmark, a JDK (the tests run the library against a real JVM debuggee), clang with its compiler
# runtime (the fuzz targets), libedit (zdb's line editing), tmux and valgrind (zdb's terminal tests), and for
# the Windows build MinGW-w64 for 32-bit Windows (the -posix thread variant), the GoogleTest sources it builds
# the tests with, and Wine with its 32-bit part to run them; for the debug adapter nlohmann-json, and Node.js
# with npm for its tests with a real DAP client.
set -euo pipefail

need=()
command -v g++ >/dev/null || need+=(g++)
command -v cmake >/dev/null || need+=(cmake)
command -v make >/dev/null || need+=(make)
[ -e /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -e /usr/include/gmock/gmock.h ] || need+=(libgmock-dev)
[ -e /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
command -v javac >/dev/null || need+=(openjdk-17-jdk-headless)
command -v clang-format >/dev/null || need+=(clang-format)
command -v clang++ >/dev/null || need+=(clang)
[ -e /usr/include/editline/readline.h ] || need+=(libedit-dev)
command -v tmux >/dev/null || need+=(tmux)
command -v valgrind >/dev/null || need+=(valgrind)
ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a >/dev/null 2>&1 || need+=(libclang-rt-14-dev)
command -v i686-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-i686-posix)
[ -e /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
command -v wine >/dev/null || need+=(wine)
[ -e /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
command -v node >/dev/null || need+=(nodejs)
command -v npm >/dev/null || need+=(npm)
# The 32-bit Wine loader comes from the i386 architecture, which dpkg must know before apt can see it.
if [ ! -e /usr/lib/wine/wine ]; then
    dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
    need+=(wine32:i386)
fi

if [ ${#need[@]} -gt 0 ]; then
    echo "installing: ${need[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${need[@]}"
fi
