#!/usr/bin/env bash
# Builds zjdwp-probe and runs it against a JVM debuggee that plays a Zemlo server (the fixture of tests/jvm):
# the probe listens on loopback, the JVM's debugging agent connects to it, and the probe prints what the
# debuggee announced, its threads and its units. Extra arguments go to the probe (e.g. nothing, or --units).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target zjdwp-probe >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${probe:-}" ] && kill "$probe" 2>/dev/null || true' EXIT
javac -g -encoding UTF-8 -d "$work/classes" $(find tests/jvm/fixture -name '*.java')

build/tools/zjdwp-probe --units "$@" 127.0.0.1 0 >"$work/probe.out" 2>&1 &
probe=$!
port=""
for _ in $(seq 1 100); do
    port=$(sed -n 's/^listening on .* port \([0-9]*\)$/\1/p' "$work/probe.out")
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || { cat "$work/probe.out"; exit 1; }

java -agentlib:jdwp=transport=dt_socket,server=n,address=127.0.0.1:"$port",suspend=y \
    -cp "$work/classes" ZemloServer >"$work/jvm.out" 2>&1 &
jvm=$!
status=0
wait "$probe" || status=$?
probe=""
wait "$jvm" || true
cat "$work/probe.out"
exit "$status"
