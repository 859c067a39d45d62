#!/usr/bin/env bash
# What scripts/setup.sh would install for each purpose, listed with --print on made-up machines: a bare one
# (an empty PATH and nothing under its root), one with only a compiler, one with all the demo needs; and
# the purpose each script asks for. Usage: package_lists_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
setup=$source_dir/scripts/setup.sh
bash=$(command -v bash)
machine=$(mktemp -d)
trap 'rm -rf "$machine"' EXIT
mkdir -p "$machine/bare" "$machine/compiler/bin" "$machine/demo/bin" "$machine/demo/usr/include/editline"
for program in compiler/bin/g++ demo/bin/g++ demo/bin/cmake demo/bin/make; do
    printf '#!/bin/sh\n' > "$machine/$program"
    chmod +x "$machine/$program"
done
touch "$machine/demo/usr/include/editline/readline.h"

passed=0
failed=0
check() {
    local what=$1 expected=$2 actual=$3
    if [ "$expected" == "$actual" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAILED: %s\n  expected: %s\n  actual:   %s\n' "$what" "$expected" "$actual"
    fi
}
# The packages listed on a machine (bare, compiler or demo) for the arguments, on one line.
listed() {
    local on=$1
    shift
    env -i PATH="$machine/$on/bin" ZJDWP_SETUP_ROOT="$machine/$on" "$bash" "$setup" --print "$@" 2>&1 | tr '\n' ' ' |
        sed 's/ $//'
}

demo="g++ cmake make libedit-dev"
editor="$demo nlohmann-json3-dev nodejs npm"
windows="g++ cmake make libgtest-dev libgmock-dev openjdk-17-jdk-headless g++-mingw-w64-i686-posix"
windows+=" g++-mingw-w64-x86-64-posix clang googletest wine wine32:i386 wine64"
bench="g++ cmake make openjdk-17-jdk-headless libbenchmark-dev nlohmann-json3-dev gnuplot-nox"
tests="$editor libgtest-dev libgmock-dev openjdk-17-jdk-headless g++-mingw-w64-i686-posix"
tests+=" g++-mingw-w64-x86-64-posix clang googletest wine wine32:i386 wine64 libbenchmark-dev clang-format"
tests+=" libclang-rt-14-dev tmux valgrind lua5.4"

# purpose | machine | expected
while IFS='|' read -r arguments on expected; do
    check "setup.sh --print $arguments on the $on machine" "$expected" "$(listed "$on" $arguments)"
done <<TABLE
demo|bare|$demo
editor|bare|$editor
windows|bare|$windows
bench|bare|$bench
tests|bare|$tests
|bare|$tests
demo bench|bare|$demo openjdk-17-jdk-headless libbenchmark-dev nlohmann-json3-dev gnuplot-nox
demo|compiler|cmake make libedit-dev
demo|demo|
editor|demo|nlohmann-json3-dev nodejs npm
TABLE

out=$(env -i PATH=/nonexistent "$bash" "$setup" --print demos 2>&1)
check "an unknown purpose is refused with exit code 2" "2" "$(env -i PATH=/nonexistent "$bash" "$setup" demos >/dev/null 2>&1; echo $?)"
check "an unknown purpose is named with the purposes there are" \
    "setup.sh: no purpose demos: the purposes are demo, editor, windows, bench and tests" "$out"

# Each script sets up for what it does.
for pair in demo.sh:demo test.sh:tests windows.sh:windows bench.sh:bench; do
    script=${pair%%:*}
    check "scripts/$script sets up for ${pair#*:}" "bash scripts/setup.sh ${pair#*:}" \
        "$(grep -o 'bash scripts/setup.sh.*' "$source_dir/scripts/$script" | head -n 1)"
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
