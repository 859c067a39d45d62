#!/usr/bin/env bash
# The first thing to run: installs what is missing, builds zdb and zsim, and runs `zdb --demo`, which starts
# zsim's demo program (a shop that books two orders) as the debuggee of zdb on a free port of loopback and
# stops at a first breakpoint. At a terminal the prompt is then yours (help lists the commands, quit leaves);
# without one, zdb runs a short scripted session and prints it. Extra arguments go to zdb. It installs only
# what these two programs need (scripts/setup.sh demo: the compiler, CMake, libedit) and builds them in
# build-demo/, without the tests and benchmarks and what they would need.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh demo

cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZJDWP_TESTS=OFF -DZJDWP_BENCH=OFF >/dev/null
cmake --build build-demo -j "$(nproc)" --target zdb zsim >/dev/null

exec build-demo/tools/zdb/zdb --demo "$@"
