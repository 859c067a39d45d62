#!/usr/bin/env bash
# zjdwp-record and zjdwp-replay as a person starts them: their help, and for each command line that makes no
# sense or reaches nothing, the exit code and the one sentence on standard error.
# Usage: command_line_test.sh ZJDWP-RECORD ZJDWP-REPLAY WORK-FOLDER
set -uo pipefail
record=$1 replay=$2 work=$3
mkdir -p "$work"
failures=0

# expect CODE SENTENCE PROGRAM ARGUMENTS...: the program exits with CODE and says SENTENCE on standard error.
expect() {
    local code=$1 sentence=$2
    shift 2
    local said
    said=$("$@" 2>&1 >/dev/null)
    local got=$?
    if [[ $got != "$code" || $said != "$sentence" ]]; then
        echo "FAILED: $*"
        echo "  expected exit code $code and: $sentence"
        echo "  got exit code $got and: $said"
        failures=$((failures + 1))
    fi
}

# A port of loopback that nothing listens on (tcpmux, unused everywhere): a connection there is refused.
refusing=1
printf 'not a session' >"$work/not_a_session"
printf 'ZJDWPSES\0' >"$work/cut_short"
# The least session there is: its header, then the host's end.
printf 'ZJDWPSES\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00e\x00\x00\x00\x00\x00\x00\x00\x00h' >"$work/empty.session"

for help in --help -h; do
    for program in "$record" "$replay"; do
        if ! "$program" "$help" | grep -q '^Usage:'; then
            echo "FAILED: $program $help shows no usage"
            failures=$((failures + 1))
        fi
    done
done

session="$work/made.session"
expect 2 "zjdwp-record: the session file is missing: --output FILE." "$record"
expect 2 "zjdwp-record: the debuggee is missing: --debuggee-listen [ADDRESS:]PORT or --debuggee-connect HOST:PORT." \
    "$record" -o "$session" --host-listen 0
expect 2 "zjdwp-record: the host is missing: --host-listen [ADDRESS:]PORT or --host-connect HOST:PORT." \
    "$record" -o "$session" --debuggee-listen 0
expect 2 "zjdwp-record: --host-listen takes [ADDRESS:]PORT with a port from 0 to 65535, not x." \
    "$record" -o "$session" --host-listen x --debuggee-listen 0
expect 2 "zjdwp-record: --debuggee-connect takes HOST:PORT with a port from 1 to 65535, not 8000." \
    "$record" -o "$session" --host-listen 0 --debuggee-connect 8000
expect 2 "zjdwp-record: the host is named twice." \
    "$record" -o "$session" --host-listen 0 --host-connect 127.0.0.1:9
expect 2 "zjdwp-record: --timeout takes milliseconds from 1 to 86400000, not 0." \
    "$record" -o "$session" --timeout 0
expect 2 "zjdwp-record: unknown argument --frobnicate (zjdwp-record --help lists them)." "$record" --frobnicate
expect 2 "zjdwp-record: cannot write the session file $work/no/such/folder: No such file or directory." \
    "$record" -o "$work/no/such/folder" --host-listen 0 --debuggee-listen 0
expect 3 "zjdwp-record: cannot connect to 127.0.0.1:$refusing: Connection refused." \
    "$record" -o "$session" --host-connect "127.0.0.1:$refusing" --debuggee-connect "127.0.0.1:$refusing" --timeout 1
if [[ -e $session ]]; then
    echo "FAILED: a session that reached nobody left its file behind"
    failures=$((failures + 1))
fi
expect 2 "zjdwp-record: the address example.org is not numeric." \
    "$record" -o "$session" --host-listen 0 --debuggee-connect example.org:8000

expect 2 "zjdwp-replay: the session file is missing." "$replay"
expect 2 "zjdwp-replay: the host is missing: --listen [ADDRESS:]PORT or --connect HOST:PORT." "$replay" "$work/x"
expect 2 "zjdwp-replay: one session file only, not also b." "$replay" a b --listen 0
expect 2 "zjdwp-replay: --print shows the session and replays nothing: it takes no host." \
    "$replay" --print "$work/x" --listen 0
expect 2 "zjdwp-replay: cannot read the session $work/none: it cannot be read: No such file or directory." \
    "$replay" "$work/none" --listen 0
expect 2 "zjdwp-replay: cannot read the session $work/not_a_session: it is no session file of zjdwp-record: it does not begin with ZJDWPSES." \
    "$replay" "$work/not_a_session" --listen 0
expect 2 "zjdwp-replay: the address example.org is not numeric." "$replay" "$work/x" --connect example.org:8000
expect 3 "zjdwp-replay: cannot connect to 127.0.0.1:$refusing: Connection refused." \
    "$replay" "$work/empty.session" --connect "127.0.0.1:$refusing" --timeout 1
expect 2 "zjdwp-replay: cannot read the session $work/cut_short: the file is cut short inside its header, at byte 9." \
    "$replay" --print "$work/cut_short"

printed=$("$replay" --print "$work/empty.session")
if [[ $printed != $'session recorded 1970-01-01 00:00:00 UTC (format 1): 0 packets from the host, 0 from the debuggee\n0.000000 the host ended the session' ]]; then
    echo "FAILED: --print shows the least session as: $printed"
    failures=$((failures + 1))
fi

if ((failures > 0)); then
    echo "$failures command lines failed"
    exit 1
fi
echo "every command line answered as expected"
