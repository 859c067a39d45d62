#!/usr/bin/env bash
# dll_exports_test.sh OBJDUMP DLL: the Windows build's zjdwp.dll is a 32-bit (PE32) DLL that exports the
# interface's classes and needs no DLL beside it but the system's (the compiler's runtime is linked in).
set -euo pipefail
objdump=$1
dll=$2
headers=$("$objdump" -p "$dll")
fail() {
    echo "zjdwp.dll: $*" >&2
    exit 1
}
grep -Eq '^Magic[[:space:]]+010b[[:space:]]+\(PE32\)$' <<<"$headers" || fail "not a PE32 image"
grep -Eq '^[[:space:]]+DLL$' <<<"$headers" || fail "not a DLL"
# One member of each family of classes, as the compiler names them.
for member in \
    _ZN10JBootstrap21VirtualMachineManagerEPP22JVirtualMachineManager \
    _ZN19JListeningConnector14StartListeningEPKwtPt \
    _ZN19JListeningConnector13StopListeningEv \
    _ZN19JListeningConnector6AcceptExxPP15JVirtualMachine \
    _ZN15JVirtualMachine6InitVMEv \
    _ZN15JVirtualMachine7DisposeEv \
    _ZN14JReferenceType15LocationsOfLineEiPP9JLocation \
    _ZNK16JThreadReference10FrameCountEPi \
    _ZN11JEventQueue14WaitForVMEventEv \
    _ZN11JZemloValue8GetValueEPPw; do
    grep -Eq "\] ${member}\$" <<<"$headers" || fail "does not export ${member}"
done
imported=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr '[:upper:]' '[:lower:]' | sort -u | tr '\n' ' ')
for name in $imported; do
    case $name in
        kernel32.dll | msvcrt.dll | ws2_32.dll) ;;
        *) fail "needs $name beside it" ;;
    esac
done
echo "zjdwp.dll is a PE32 DLL exporting the interface; it imports only: $imported"
