#!/usr/bin/env bash
# Installs from Debian's packages what a purpose needs, where the machine lacks it:
#   demo     zdb and zsim (scripts/demo.sh): a C++ compiler, CMake with make, libedit for zdb's line editing
#   editor   the debug adapter and the VS Code extension: the demo's, nlohmann-json, Node.js with npm
#   windows  the Windows builds under Wine (scripts/windows.sh): MinGW-w64 for 32- and 64-bit Windows (the
#            -posix thread variants), the GoogleTest sources they build the tests with, Wine with its 32-bit
#            and 64-bit parts; a JDK and GoogleTest for the JVM tests' launcher on this side; clang, which
#            lists the interface's static members for the hosts built by the README's recipe and the DLL check
#   bench    the benchmarks (scripts/bench.sh): a JDK, Google Benchmark, nlohmann-json (the editor's step
#            drives the debug adapter), gnuplot
#   tests    everything scripts/test.sh runs (the default): all of the above but gnuplot, GoogleTest and
#            GoogleMock, clang with its fuzzer runtime, clang-format, tmux and valgrind (zdb's terminal
#            tests) and Lua (the README's nvim-dap configuration)
# Usage: bash scripts/setup.sh [--print] [PURPOSE...]
#   --print  list what would be installed, one package a line, and install nothing
# Commands are looked for on the PATH and headers under ZJDWP_SETUP_ROOT (default /), so that
# `env PATH=/empty ZJDWP_SETUP_ROOT=/empty bash scripts/setup.sh --print demo` lists what a bare machine gets.
# Exit codes: 0 done (or listed), 1 the installation failed, 2 a purpose that is not one of these.
set -euo pipefail

root=${ZJDWP_SETUP_ROOT:-}
print=0
purposes=()
for argument in "$@"; do
    case $argument in
        --print) print=1 ;;
        -h | --help)
            sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
            exit 0
            ;;
        demo | editor | windows | bench | tests) purposes+=("$argument") ;;
        *)
            echo "setup.sh: no purpose $argument: the purposes are demo, editor, windows, bench and tests" >&2
            exit 2
            ;;
    esac
done
[ ${#purposes[@]} -gt 0 ] || purposes=(tests)

need=()
add() {
    local package
    for package in "$@"; do
        [[ " ${need[*]} " == *" $package "* ]] || need+=("$package")
    done
}
command_or() { command -v "$1" >/dev/null || add "$2"; }
file_or() { [ -e "$root$1" ] || add "$2"; }
glob_or() { compgen -G "$root$1" >/dev/null || add "$2"; }

compiler() {
    command_or g++ g++
    command_or cmake cmake
    command_or make make
}
demo() {
    compiler
    file_or /usr/include/editline/readline.h libedit-dev
}
editor() {
    demo
    file_or /usr/include/nlohmann/json.hpp nlohmann-json3-dev
    command_or node nodejs
    command_or npm npm
}
googletest() {
    file_or /usr/include/gtest/gtest.h libgtest-dev
    file_or /usr/include/gmock/gmock.h libgmock-dev
}
jdk() { command_or javac openjdk-17-jdk-headless; }
windows() {
    compiler
    googletest
    jdk
    command_or i686-w64-mingw32-g++-posix g++-mingw-w64-i686-posix
    command_or x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
    command_or clang++ clang
    file_or /usr/src/googletest/CMakeLists.txt googletest
    command_or wine wine
    # The 32-bit loader comes from the i386 architecture, which dpkg must know before apt can see it.
    file_or /usr/lib/wine/wine wine32:i386
    file_or /usr/lib/wine/wine64 wine64
}
bench() {
    compiler
    jdk
    file_or /usr/include/benchmark/benchmark.h libbenchmark-dev
    file_or /usr/include/nlohmann/json.hpp nlohmann-json3-dev
    command_or gnuplot gnuplot-nox
}
tests() {
    editor
    windows
    jdk
    file_or /usr/include/benchmark/benchmark.h libbenchmark-dev
    command_or clang-format clang-format
    command_or clang++ clang
    glob_or '/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a' libclang-rt-14-dev
    command_or tmux tmux
    command_or valgrind valgrind
    command_or lua5.4 lua5.4
}

for purpose in "${purposes[@]}"; do "$purpose"; done

if [ "$print" -eq 1 ]; then
    [ ${#need[@]} -eq 0 ] || printf '%s\n' "${need[@]}"
    exit 0
fi
[ ${#need[@]} -gt 0 ] || exit 0

echo "installing for ${purposes[*]}: ${need[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "setup.sh: installing needs root: run it as root, or install ${need[*]}" >&2
        exit 1
    fi
    as_root=(sudo)
fi
if [[ " ${need[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}"
