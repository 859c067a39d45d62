#!/usr/bin/env bash
# zdb replayed the demo's recorded session with one command other than it recorded: zjdwp-replay reports the
# first packet that differs, recorded and sent side by side, ends the connection and exits 1, and zdb tells
# its person that the debuggee is gone.
# Usage: parted_test.sh, with the tools' paths in the environment (session_lib.sh).
set -uo pipefail
source "$(dirname "$0")/session_lib.sh"
dir=$SESSIONS_HERE/zdb-demo
WORK=${WORK:-$(mktemp -d)}/parted
rm -rf "$WORK" && mkdir -p "$WORK"
trap 'kill $(jobs -p) 2>/dev/null' EXIT
# The recorded script, but the package variable printed is another.
sed 's/^print APP.SHOP.last_total$/print APP.SHOP.tax_rate/' "$dir/script.zdb" >"$WORK/script.zdb"
cp "$dir/recipe" "$WORK/recipe"

"$REPLAY" "$dir/session" --listen 0 >"$WORK/replay.out" 2>&1 &
replayer=$!
start_host zdb attach "$WORK" "$(wait_for_port "$WORK/replay.out" 'waiting for the host on 127\.0\.0\.1:[0-9]+$')" \
    "$WORK/host.out"
await "$HOST_PID" zdb
zdb_code=$?
await "$replayer" zjdwp-replay
replay_code=$?

status=0
# Every line of what zjdwp-replay said, the ids and the time as patterns.
expected=(
    'zjdwp-replay: waiting for the host on 127\.0\.0\.1:[0-9]+'
    'zjdwp-replay: the host parted from the recording at its packet [0-9]+:'
    '  sent:     -> command id=[0-9]+ ReferenceType\.GetValues \(2\.6\) length=31: refType=0x[0-9a-f]{16} fields=\[0x[0-9a-f]{16}\]'
    '  recorded: -> command id=[0-9]+ ReferenceType\.GetValues \(2\.6\) length=31: refType=0x[0-9a-f]{16} fields=\[0x[0-9a-f]{16}\]'
    '            \(record [0-9]+, [0-9]+\.[0-9]{6} s into the session\)'
    '  the two differ from byte 19 of their data\.'
)
mapfile -t said <"$WORK/replay.out"
if ((${#said[@]} != ${#expected[@]})); then
    echo "FAILED: zjdwp-replay said ${#said[@]} lines, not ${#expected[@]}:"
    cat "$WORK/replay.out"
    status=1
fi
for i in "${!expected[@]}"; do
    if ! [[ ${said[i]:-} =~ ^${expected[i]}$ ]]; then
        echo "FAILED: line $((i + 1)) of what zjdwp-replay said is: ${said[i]:-(none)}"
        echo "  expected: ${expected[i]}"
        status=1
    fi
done
[[ $replay_code == 1 ]] || { echo "FAILED: zjdwp-replay's exit code is $replay_code, not 1"; status=1; }
# zdb, stopped at its failed command, says so (exit code 1) after telling what the debuggee's loss did.
[[ $zdb_code == 1 ]] || { echo "FAILED: zdb's exit code is $zdb_code, not 1"; status=1; }
if ! grep -qx 'Cannot read APP.SHOP.TAX_RATE: the debuggee is gone (VM_DEAD).' "$WORK/host.out"; then
    echo "FAILED: zdb did not say that the debuggee is gone:"
    cat "$WORK/host.out"
    status=1
fi
[[ $status == 0 ]] && echo "the host that parted was told of at the first packet that differs"
exit $status
