#!/usr/bin/env bash
# dll_exports_test.sh OBJDUMP DLL FORMAT STATIC_MEMBERS: the Windows build's zjdwp.dll is a DLL of FORMAT
# (PE32 for 32-bit Windows, PE32+ for 64-bit) that exports the interface's classes: their functions, and as
# data every static member of an exported class that list_static_members.sh found in the headers
# (STATIC_MEMBERS), so that a host may bind any of them to a reference. It needs no DLL beside it but the
# system's (the compiler's runtime is linked in).
set -euo pipefail
objdump=$1
dll=$2
format=$3
members=$4
headers=$("$objdump" -p "$dll")
fail() {
    echo "zjdwp.dll: $*" >&2
    exit 1
}
case $format in
    PE32) magic=010b ;;
    PE32+) magic=020b ;;
    *) fail "no format $format" ;;
esac
grep -Eq "^Magic[[:space:]]+${magic}[[:space:]]+\(${format/+/\\+}\)\$" <<<"$headers" || fail "not a $format image"
grep -Eq '^[[:space:]]+DLL$' <<<"$headers" || fail "not a DLL"

# One function of each family of classes, as the compiler names them.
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

# Each exported name with its address (relative to the image), from the export address table and the name
# table, which share the entries' numbers.
declare -A address
while read -r name rva; do
    address[$name]=$rva
done < <(awk '
    /^Export Address Table -- / { table = "addresses"; next }
    /^\[Ordinal\/Name Pointer\] Table/ { table = "names"; next }
    /^$/ { table = "" }
    # "[   0] +base[   1] 21580 Export RVA" and "[   0] _ZN10JArrayType...".
    table != "" { gsub(/[][]/, " ") }
    table == "addresses" && / Export RVA$/ { rva[$1 + 0] = $4 }
    table == "names" && NF == 2 { print $2, rva[$1 + 0] }
' <<<"$headers")
# The sections that hold code, by their addresses relative to the image.
image_base=$((16#$(sed -n 's/^ImageBase[[:space:]]*//p' <<<"$headers")))
code=()
while read -r size vma; do
    code+=("$((16#$vma - image_base)) $((16#$vma - image_base + 16#$size))")
done < <("$objdump" -h "$dll" | awk '$1 ~ /^[0-9]+$/ { size = $3; vma = $4; next } /CODE/ { print size, vma }')
in_code() {
    local at=$((16#$1)) range
    for range in "${code[@]}"; do
        read -r from to <<<"$range"
        [ "$at" -ge "$from" ] && [ "$at" -lt "$to" ] && return 0
    done
    return 1
}

# Every static member of an exported class, as data: usable by reference from any host.
data=0
while read -r type member; do
    mangled="_ZN${#type}${type}${#member}${member}E"
    [ -n "${address[$mangled]:-}" ] || fail "does not export ${type}::${member} (${mangled})"
    in_code "${address[$mangled]}" && fail "exports ${type}::${member} from a code section"
    data=$((data + 1))
done < <(sed -n 's/^ZJDWP_STATIC_MEMBER(\([A-Za-z0-9_]*\), \([A-Za-z0-9_]*\), EXPORTED, .*/\1 \2/p' "$members")
[ "$data" -gt 0 ] || fail "no static member is listed in $members"

imported=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr '[:upper:]' '[:lower:]' | sort -u | tr '\n' ' ')
for name in $imported; do
    case $name in
        kernel32.dll | msvcrt.dll | ws2_32.dll) ;;
        *) fail "needs $name beside it" ;;
    esac
done
echo "zjdwp.dll is a $format DLL exporting the interface's functions and its $data static members as data;" \
    "it imports only: $imported"
