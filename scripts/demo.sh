#!/usr/bin/env bash
# The first thing to run: installs what is missing, builds zdb and zsim, and runs `zdb --demo`, which starts
# zsim's demo program (a shop that books two orders) as the debuggee of zdb on a free port of loopback and
# stops at a first breakpoint. At a terminal the prompt is then yours (help lists the commands, quit leaves);
# without one, zdb runs a short scripted session and prints it. Extra arguments go to zdb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target zdb zsim >/dev/null

exec build/tools/zdb/zdb --demo "$@"
