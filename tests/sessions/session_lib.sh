# What recording a session (scripts/record-sessions.sh) and replaying it (replay_session.sh) share: starting
# the hosts and debuggees that a session's recipe names, finding the ports they listen on, and the
# transcript as it is compared (ports, which change from run to run, written as PORT).
#
# A session's folder holds its recipe, its host's script, the session file and the transcript. The recipe
# sets four words:
#   host=zdb|dap|jdi               zdb with script.zdb, zjdwp-dap with script.json (through dap_script.js), or
#                                  JdiSession (JDI against the JVM fixture)
#   host_mode=attach|listen        the host attaches to the relay, or listens for it (zdb only)
#   debuggee=zsim|jvm:CLASS        zsim's demo, or the JVM fixture running CLASS
#   debuggee_mode=listen|connect   the debuggee listens for the relay, or connects to it
#
# Callers set ZDB, ZJDWP_DAP, ZSIM, RECORD, REPLAY, JAVA, JVM_CLASSES, JDI_CLASSES, NODE (whichever the
# session needs) and WORK, a scratch folder.

SESSIONS_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BOUND_SECONDS=60

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# read_recipe DIR: the recipe's four words as variables.
read_recipe() {
    host="" host_mode="" debuggee="" debuggee_mode=""
    # shellcheck disable=SC1091
    source "$1/recipe"
    [[ -n $host && -n $host_mode && -n $debuggee && -n $debuggee_mode ]] || fail "$1/recipe names too little"
}

# wait_for_port FILE PATTERN: the port at the end of what PATTERN (an extended regular expression ending in
# the port) matches first in FILE, once it is written; fails after the bound.
wait_for_port() {
    local file=$1 pattern=$2 line
    for ((i = 0; i < BOUND_SECONDS * 10; i++)); do
        line=$(grep -m1 -o -E "$pattern" "$file" 2>/dev/null) && {
            echo "${line##*[!0-9]}"
            return 0
        }
        sleep 0.1
    done
    fail "nothing in $file said $pattern within $BOUND_SECONDS s: $(cat "$file")"
}

# start_debuggee DEBUGGEE MODE PORT OUTPUT: starts zsim or the JVM fixture in the background (DEBUGGEE_PID);
# one that listens says its port in OUTPUT (DEBUGGEE_PORT), one that connects goes to PORT.
start_debuggee() {
    local which=$1 mode=$2 port=$3 output=$4
    case "$which:$mode" in
        zsim:listen) "$ZSIM" --listen 0 >"$output" 2>&1 & ;;
        zsim:connect) "$ZSIM" --connect "127.0.0.1:$port" >"$output" 2>&1 & ;;
        jvm:*:listen)
            "$JAVA" "-agentlib:jdwp=transport=dt_socket,server=y,address=127.0.0.1:0,suspend=y" -cp "$JVM_CLASSES" \
                "${which#jvm:}" >"$output" 2>&1 &
            ;;
        jvm:*:connect)
            "$JAVA" "-agentlib:jdwp=transport=dt_socket,server=n,address=127.0.0.1:$port,suspend=y" -cp "$JVM_CLASSES" \
                "${which#jvm:}" >"$output" 2>&1 &
            ;;
        *) fail "no debuggee $which that can $mode" ;;
    esac
    DEBUGGEE_PID=$!
    DEBUGGEE_PORT=""
    if [[ $mode == listen ]]; then
        DEBUGGEE_PORT=$(wait_for_port "$output" '(zsim: listening on |Listening for transport dt_socket at address: )[0-9.:]*[0-9]+$')
    fi
}

# start_host KIND MODE DIR PORT OUTPUT: runs the host of the session's script in the background (HOST_PID),
# attaching to PORT or listening (its port then in HOST_PORT). ZDB_OPTIONS go to zdb; TRACE, when set, is the
# file zjdwp-dap traces into.
start_host() {
    local kind=$1 mode=$2 dir=$3 port=$4 output=$5
    HOST_PORT=""
    case "$kind:$mode" in
        zdb:attach)
            # shellcheck disable=SC2086
            "$ZDB" ${ZDB_OPTIONS:-} --batch "$dir/script.zdb" attach "127.0.0.1:$port" >"$output" 2>&1 &
            ;;
        zdb:listen)
            # shellcheck disable=SC2086
            "$ZDB" ${ZDB_OPTIONS:-} --batch "$dir/script.zdb" listen 127.0.0.1:0 >"$output" 2>&1 &
            ;;
        dap:attach)
            "$NODE" "$SESSIONS_HERE/dap_script.js" "$ZJDWP_DAP" "$dir/script.json" "port=$port" "trace=${TRACE:-}" \
                >"$output" 2>&1 &
            ;;
        jdi:attach) "$JAVA" -cp "$JDI_CLASSES" JdiSession 127.0.0.1 "$port" >"$output" 2>&1 & ;;
        *) fail "no host $kind that can $mode" ;;
    esac
    HOST_PID=$!
    if [[ $mode == listen ]]; then HOST_PORT=$(wait_for_port "$output" 'Listening on 127\.0\.0\.1 port [0-9]+'); fi
}

# await PID WHAT: its exit code, once it ends within the bound; fails when it does not.
await() {
    local pid=$1 what=$2
    for ((i = 0; i < BOUND_SECONDS * 10; i++)); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            return $?
        fi
        sleep 0.1
    done
    kill "$pid" 2>/dev/null
    fail "$what did not end within $BOUND_SECONDS s"
}

# The transcript as compared: the ports of this run written as PORT.
normalize() {
    sed -E 's/(port|address:) [0-9]+/\1 PORT/g; s/127\.0\.0\.1:[0-9]+/127.0.0.1:PORT/g'
}

# packets_of SESSION DIRECTION: how many packets went that way (-> to the debuggee, <- from it).
packets_of() {
    "$REPLAY" --print "$1" | grep -c -E "^[0-9.]+ $2 "
}
