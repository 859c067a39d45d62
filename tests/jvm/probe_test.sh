#!/usr/bin/env bash
# probe_test.sh JAVA CLASSES PROBE...: zjdwp-probe against a JVM that plays a Zemlo server (the fixture's
# ZemloServer). PROBE is the probe's command line, an emulator first where there is one (Wine for the Windows
# build). Passes when the probe accepted the JVM, printed what it announced, its threads and its units, and
# detached, and the JVM then ran its program to the end.
set -euo pipefail
java=$1
classes=$2
shift 2
subject="probe test"
source "$(dirname "$0")/../listening_host.sh"

start_host "$@" --units 127.0.0.1 0
start_debuggee "$java" -agentlib:jdwp=transport=dt_socket,server=n,address=127.0.0.1:"$port",suspend=y \
    -cp "$classes" ZemloServer
await_both

out=$(tr -d '\r' <"$work/host.out")
# Suspended since the handshake, the JVM has loaded none of the program's units yet.
for expected in '^name +.*(OpenJDK|Java)' '^ID sizes +field 8, method 8, object 8, reference type 8, frame 8$' \
    '^threads \([1-9][0-9]*\)$' '^  main +running$' '^units \([0-9]+\)$'; do
    grep -Eq "$expected" <<<"$out" || fail "no line matching $expected"
done
echo "the probe accepted the JVM, printed what it announced and detached"
