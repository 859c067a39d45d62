#!/usr/bin/env bash
# Replays one recorded session of tests/sessions to the host that recorded it and checks that the host shows
# what it showed then (its transcript), that it followed the recording to its end, and that the library's
# trace of it has one line for each packet of the session, both ways.
# Usage: replay_session.sh SESSION-FOLDER, with the tools' paths in the environment (session_lib.sh).
set -uo pipefail
source "$(dirname "$0")/session_lib.sh"
dir=$(cd "$1" && pwd)
name=$(basename "$dir")
read_recipe "$dir"
WORK=${WORK:-$(mktemp -d)}/$name
rm -rf "$WORK" && mkdir -p "$WORK"
trap 'kill $(jobs -p) 2>/dev/null' EXIT

# The trace, as each host turns it on: zdb's --trace, or ZJDWP_TRACE in the environment; the adapter's
# trace setting. JDI has its own and none of the library's.
trace=""
case "$host:$host_mode" in
    zdb:attach) trace=$WORK/trace.txt ZDB_OPTIONS="--trace $trace" ;;
    zdb:listen) trace=$WORK/trace.txt && export ZJDWP_TRACE=$trace ;;
    dap:*) trace=$WORK/trace.txt TRACE=$trace ;;
esac

if [[ $host_mode == attach ]]; then
    "$REPLAY" "$dir/session" --listen 0 >"$WORK/replay.out" 2>&1 &
    replayer=$!
    port=$(wait_for_port "$WORK/replay.out" 'waiting for the host on 127\.0\.0\.1:[0-9]+$')
    start_host "$host" attach "$dir" "$port" "$WORK/host.out"
else
    start_host "$host" listen "$dir" "" "$WORK/host.out"
    "$REPLAY" "$dir/session" --connect "127.0.0.1:$HOST_PORT" >"$WORK/replay.out" 2>&1 &
    replayer=$!
fi
await "$HOST_PID" "the host"
host_code=$?
await "$replayer" "zjdwp-replay"
replay_code=$?

status=0
if [[ $replay_code != 0 ]] || ! grep -q "the host followed the session to its end" "$WORK/replay.out"; then
    echo "FAILED: the host parted from the recorded session (zjdwp-replay's exit code $replay_code):"
    cat "$WORK/replay.out"
    status=1
fi
if [[ $host_code != 0 ]]; then
    echo "FAILED: the host ended with exit code $host_code"
    status=1
fi
if ! diff -u "$dir/transcript.txt" <(normalize <"$WORK/host.out") >"$WORK/transcript.diff"; then
    echo "FAILED: the host showed another transcript than it did when the session was recorded:"
    cat "$WORK/transcript.diff"
    status=1
fi
if [[ -n $trace ]]; then
    for direction in '->' '<-'; do
        traced=$(grep -c -E "^[0-9.]+ #1 $direction " "$trace")
        recorded=$(packets_of "$dir/session" "$direction")
        if [[ $traced != "$recorded" ]]; then
            echo "FAILED: the trace holds $traced packets $direction, the session $recorded"
            status=1
        fi
    done
fi
[[ $status == 0 ]] && echo "$name: the host showed the recorded transcript; $(tail -n1 "$WORK/replay.out")"
exit $status
