#!/usr/bin/env bash
# run_recipe_host.sh EXPECTED DEBUGGEE... -- HOST...: a host built by the README's recipe against a debuggee.
# HOST is the host's command line without its arguments (an emulator first where there is one: Wine for the
# Windows build); DEBUGGEE is "jvm JAVA CLASSES" (the JVM fixture's ZemloServer) or "zsim ZSIM" (zsim's demo,
# ZSIM the program or what runs it). The host listens, the debuggee connects to the port it prints, and the
# host stops at the debuggee's breakpoint line. Passes when the host printed what EXPECTED holds (without the
# port and the debuggee's name, which vary) and both ended well.
set -euo pipefail
expected=$1
kind=$2
shift 2
debuggee=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    debuggee+=("$1")
    shift
done
[ $# -gt 1 ] || { echo "usage: run_recipe_host.sh EXPECTED jvm JAVA CLASSES|zsim ZSIM -- HOST..." >&2; exit 2; }
shift
case $kind in
    jvm) unit='$Ruvano.Procedure.APP.PRICE_LABEL' line=17 ;;
    zsim) unit='$Ruvano.PackageBody.APP.SHOP' line=13 ;;
    *)
        echo "run_recipe_host.sh: no debuggee $kind" >&2
        exit 2
        ;;
esac
subject="recipe host against $kind"
source "$(dirname "$0")/../listening_host.sh"

start_host "$@" "$unit" "$line"
if [ "$kind" = jvm ]; then
    start_debuggee "${debuggee[0]}" -agentlib:jdwp=transport=dt_socket,server=n,address=127.0.0.1:"$port",suspend=y \
        -cp "${debuggee[1]}" ZemloServer
else
    start_debuggee "${debuggee[0]}" --connect 127.0.0.1:"$port"
fi
await_both

shown=$(tr -d '\r' <"$work/host.out" | sed -e '/^listening on /d' -e '/^connected to /d' \
    -e 's/^[0-9][0-9]* static members bound by reference,/N static members bound by reference,/')
diff -u "$expected" - <<<"$shown" >"$work/diff" || fail "the host printed other lines: $(cat "$work/diff")"
echo "the host bound every static member, stopped the $kind debuggee at line $line and saw it end"
