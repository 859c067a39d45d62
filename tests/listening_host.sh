# Sourced by a test script that runs a host which listens and prints "listening on 127.0.0.1 port N", then a
# debuggee that connects to that port. Set `subject` (how failures begin) first. Both outputs are kept in
# $work/host.out and $work/debuggee.out, shown when the test fails, and both programs are ended on exit.
work=$(mktemp -d)
host=""
peer=""
cleanup() {
    [ -n "$host" ] && kill "$host" 2>/dev/null || true
    [ -n "$peer" ] && kill -9 "$peer" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# fail WHAT...: says what went wrong and what both printed, and exits 1.
fail() {
    echo "$subject: $*" >&2
    for part in host debuggee; do
        echo "--- $part" >&2
        cat "$work/$part.out" >&2 || true
    done
    exit 1
}
# start_host COMMAND...: runs the host in the background and sets `port` to the port it listens on.
start_host() {
    # There before the host starts, which may be after the first look for the port.
    : >"$work/host.out"
    timeout 120 "$@" >>"$work/host.out" 2>&1 &
    host=$!
    port=""
    # The host prints its port before it waits; a program under Wine ends its lines with CR LF.
    for _ in $(seq 1 600); do
        port=$(sed -n 's/^listening on 127\.0\.0\.1 port \([0-9]*\)\r\{0,1\}$/\1/p' "$work/host.out")
        [ -n "$port" ] && return 0
        kill -0 "$host" 2>/dev/null || break
        sleep 0.1
    done
    fail "the host did not say where it listens"
}
# start_debuggee COMMAND...: runs the debuggee in the background.
start_debuggee() {
    timeout 120 "$@" >"$work/debuggee.out" 2>&1 &
    peer=$!
}
# await_both: the host's end, then the debuggee's; fails unless both end with 0.
await_both() {
    local status=0
    wait "$host" || status=$?
    host=""
    [ "$status" -eq 0 ] || fail "the host ended with $status"
    wait "$peer" || status=$?
    peer=""
    [ "$status" -eq 0 ] || fail "the debuggee ended with $status after the host"
}
