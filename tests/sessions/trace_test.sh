#!/usr/bin/env bash
# A trace file that cannot be written, as zdb and the adapter tell their person: zdb refuses its command line
# (exit code 2), the adapter's launch or attach fails with the reason. (A trace that can be written is
# checked with every recorded session: it holds one line for each packet, both ways.)
# Usage: trace_test.sh, with ZDB, ZJDWP_DAP and NODE in the environment.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
WORK=${WORK:-$(mktemp -d)}/trace
rm -rf "$WORK" && mkdir -p "$WORK"
status=0
unwritable=$WORK/no/such/folder/trace.txt

said=$("$ZDB" --trace "$unwritable" attach 127.0.0.1:1 2>&1)
code=$?
if [[ $code != 2 || $said != "zdb: the trace file $unwritable cannot be written." ]]; then
    echo "FAILED: zdb --trace into a folder that does not exist: exit code $code, said: $said"
    status=1
fi

if [[ -n ${ZJDWP_DAP:-} ]]; then
    cat >"$WORK/script.json" <<SCRIPT
[{"request": "initialize", "arguments": {"adapterID": "zemlo"}},
 {"request": "attach", "arguments": {"port": 1, "trace": "$unwritable"}},
 {"request": "disconnect", "arguments": {}}]
SCRIPT
    answer=$("$NODE" "$here/dap_script.js" "$ZJDWP_DAP" "$WORK/script.json" | grep '"command":"attach"')
    if [[ $answer != *'"message":"the trace file '"$unwritable"' cannot be written"'*'"success":false'* ]]; then
        echo "FAILED: the adapter's attach with a trace it cannot write answered: $answer"
        status=1
    fi
fi
[[ $status == 0 ]] && echo "a trace that cannot be written is refused with its reason"
exit $status
