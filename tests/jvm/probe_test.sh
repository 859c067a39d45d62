#!/usr/bin/env bash
# probe_test.sh JAVA CLASSES PROBE...: zjdwp-probe against a JVM that plays a Zemlo server (the fixture's
# ZemloServer). PROBE is the probe's command line, an emulator first where there is one (Wine for the Windows
# build). Passes when the probe accepted the JVM, printed what it announced, its threads and its units, and
# detached, and the JVM then ran its program to the end.
set -euo pipefail
java=$1
classes=$2
shift 2

work=$(mktemp -d)
probe=""
jvm=""
cleanup() {
    [ -n "$probe" ] && kill "$probe" 2>/dev/null || true
    [ -n "$jvm" ] && kill -9 "$jvm" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "probe test: $*" >&2
    echo "--- probe" >&2
    cat "$work/probe.out" >&2 || true
    echo "--- jvm" >&2
    cat "$work/jvm.out" >&2 || true
    exit 1
}

timeout 120 "$@" --units 127.0.0.1 0 >"$work/probe.out" 2>&1 &
probe=$!
# The probe prints the port it listens on before it waits; a program under Wine ends its lines with CR LF.
port=""
for _ in $(seq 1 600); do
    port=$(sed -n 's/^listening on 127\.0\.0\.1 port \([0-9]*\)\r\{0,1\}$/\1/p' "$work/probe.out")
    [ -n "$port" ] && break
    kill -0 "$probe" 2>/dev/null || break
    sleep 0.1
done
[ -n "$port" ] || fail "the probe did not say where it listens"

timeout 120 "$java" -agentlib:jdwp=transport=dt_socket,server=n,address=127.0.0.1:"$port",suspend=y \
    -cp "$classes" ZemloServer >"$work/jvm.out" 2>&1 &
jvm=$!
status=0
wait "$probe" || status=$?
probe=""
[ "$status" -eq 0 ] || fail "the probe ended with $status"
jvm_status=0
wait "$jvm" || jvm_status=$?
jvm=""
[ "$jvm_status" -eq 0 ] || fail "the JVM ended with $jvm_status after the probe detached"

out=$(tr -d '\r' <"$work/probe.out")
# Suspended since the handshake, the JVM has loaded none of the program's units yet.
for expected in '^name +.*(OpenJDK|Java)' '^ID sizes +field 8, method 8, object 8, reference type 8, frame 8$' \
    '^threads \([1-9][0-9]*\)$' '^  main +running$' '^units \([0-9]+\)$'; do
    grep -Eq "$expected" <<<"$out" || fail "no line matching $expected"
done
echo "the probe accepted the JVM, printed what it announced and detached"
