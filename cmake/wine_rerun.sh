#!/bin/sh
# wine_rerun.sh WINE PROGRAM [ARGUMENT...]: runs a GoogleTest program under Wine, and once more when Wine itself
# died of SIGSEGV. Wine's 32-bit loader does so now and then as such a program ends, after every test ran and
# was reported (a bare GoogleTest program with one test shows it about once in a thousand runs). That is no
# result of the program's: its own crash is a Windows exception, which Wine ends with another status (5 for
# an access violation, 3 for abort).
"$@"
status=$?
if [ "$status" -eq 139 ]; then
    echo "wine_rerun.sh: Wine itself died of SIGSEGV as $2 ended; running it once more" >&2
    exec "$@"
fi
exit "$status"
