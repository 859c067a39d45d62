#!/usr/bin/env bash
# list_static_members.sh CLANG INCLUDE_DIR OUTPUT: every static data member of the interface's classes (those
# of include/zjdwp/ whose names begin with J), as clang reads the headers, into OUTPUT one row a line:
#   ZJDWP_STATIC_MEMBER(JResult, SUCCESS, EXPORTED, PUBLIC, CONSTANT)
# EXPORTED for a member of an exported class (the DLL must export it as data), PLAIN for one of a class that
# is not; PUBLIC or PROTECTED (private members are no host's business and are left out); CONSTANT for a
# constexpr member, DATA for one defined in the library. Class templates are left out: their members are
# reached through the classes made from them. Found in the headers, not in a list kept by hand, so that a
# constant added without what a Windows host needs to link it is found as well.
set -euo pipefail
clang=$1
include=$2
output=$3
header=$(mktemp --suffix=.cpp)
rows=$(mktemp)
trap 'rm -f "$header" "$rows"' EXIT
echo '#include <zjdwp/zjdwp.h>' >"$header"
# The text dump prints each declaration whose qualified name holds "J" on its own, after "Dumping NAME:".
"$clang" -std=c++17 -fsyntax-only -fno-color-diagnostics -I"$include" -Xclang -ast-dump \
    -Xclang -ast-dump-filter=J "$header" | awk '
    /^Dumping / { name = substr($0, 9); sub(/:$/, "", name); state = "header"; next }
    state == "header" {
        # A definition of a class or struct whose name begins with J; not a template, not a declaration.
        if ($1 == "CXXRecordDecl" && / definition$/ && name ~ /^J[A-Za-z0-9_:]*$/) {
            state = "record"; exported = "PLAIN"; access = / class [^ ]+ definition$/ ? "PRIVATE" : "PUBLIC"
        } else {
            state = "skip"
        }
        next
    }
    state != "record" { next }
    # Members are the lines one level below the class.
    !/^[|`]-/ { next }
    /^[|`]-VisibilityAttr .* Default$/ { exported = "EXPORTED"; next }
    /^[|`]-AccessSpecDecl / { access = toupper($NF); next }
    /^[|`]-VarDecl / && access != "PRIVATE" {
        head = $0; sub(/ '"'"'.*/, "", head); count = split(head, words, " "); member = words[count]
        kind = / constexpr( |$)/ ? "CONSTANT" : "DATA"
        printf "ZJDWP_STATIC_MEMBER(%s, %s, %s, %s, %s)\n", name, member, exported, access, kind
    }' | sort -u >"$rows"
# The interface has hundreds; none means clang read something else.
[ -s "$rows" ] || { echo "list_static_members.sh: clang found no static member in $include" >&2; exit 1; }
mv "$rows" "$output"
rows=""
