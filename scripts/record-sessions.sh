#!/usr/bin/env bash
# Records the sessions of tests/sessions again, each through zjdwp-record between its host and its
# debuggee, and writes each one's session file and transcript (what its host showed), then replays each to
# check it. Run it when a host changes what it sends or shows on purpose, and commit what it wrote.
# Usage: bash scripts/record-sessions.sh [NAME...]   (no name: every session; SESSIONS_BUILD_DIR, default
# build-sessions, is where the tools are built)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${SESSIONS_BUILD_DIR:-build-sessions}
# A build folder made before keeps its own settings.
[[ -f $build/CMakeCache.txt ]] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZJDWP_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target zdb zjdwp-dap zsim zjdwp-record zjdwp-replay zjdwp_jvm_fixture \
    zjdwp_jdi_session >/dev/null
export ZDB=$root/$build/tools/zdb/zdb ZJDWP_DAP=$root/$build/tools/dap/zjdwp-dap ZSIM=$root/$build/tools/zsim/zsim
export RECORD=$root/$build/tools/record/zjdwp-record REPLAY=$root/$build/tools/record/zjdwp-replay
export JAVA=${JAVA:-java} NODE=${NODE:-node}
export JVM_CLASSES=$root/$build/tests/jvm/classes JDI_CLASSES=$root/$build/tests/sessions/jdi
source tests/sessions/session_lib.sh

record() {
    local dir=$1 name
    name=$(basename "$dir")
    read_recipe "$dir"
    WORK=$(mktemp -d)
    local debuggeeSide hostSide
    if [[ $debuggee_mode == listen ]]; then
        start_debuggee "$debuggee" listen "" "$WORK/debuggee.out"
        debuggeeSide="--debuggee-connect 127.0.0.1:$DEBUGGEE_PORT"
    else
        debuggeeSide="--debuggee-listen 0"
    fi
    if [[ $host_mode == listen ]]; then
        start_host "$host" listen "$dir" "" "$WORK/host.out"
        hostSide="--host-connect 127.0.0.1:$HOST_PORT"
    else
        hostSide="--host-listen 0"
    fi
    # shellcheck disable=SC2086
    "$RECORD" --output "$dir/session" $hostSide $debuggeeSide >"$WORK/record.out" 2>&1 &
    local recorder=$!
    if [[ $debuggee_mode == connect ]]; then
        start_debuggee "$debuggee" connect \
            "$(wait_for_port "$WORK/record.out" 'waiting for the debuggee on 127\.0\.0\.1:[0-9]+$')" "$WORK/debuggee.out"
    fi
    if [[ $host_mode == attach ]]; then
        start_host "$host" attach "$dir" \
            "$(wait_for_port "$WORK/record.out" 'waiting for the host on 127\.0\.0\.1:[0-9]+$')" "$WORK/host.out"
    fi
    await "$HOST_PID" "$name's host" || fail "$name's host ended with exit code $?: $(cat "$WORK/host.out")"
    await "$recorder" "zjdwp-record" || fail "zjdwp-record ended with exit code $?: $(cat "$WORK/record.out")"
    await "$DEBUGGEE_PID" "$name's debuggee" || true
    normalize <"$WORK/host.out" >"$dir/transcript.txt"
    echo "$name: $(tail -n1 "$WORK/record.out")"
    WORK=$WORK bash tests/sessions/replay_session.sh "$dir"
}

if (($# == 0)); then
    for recipe in tests/sessions/*/recipe; do record "$(dirname "$recipe")"; done
else
    for name in "$@"; do record "tests/sessions/$name"; done
fi
