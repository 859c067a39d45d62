// The scope of a local variable, the code indexes from its first one on for its length, and the lookups of a
// frame by scope. The ends are compared without overflow whatever the debuggee sent.
//
// A variable is visible from its first code index up to, not including, the first plus its length: a block's
// variable is out of scope at the first code index after the block, which is where its end points.
#pragma once

#include <cstdint>

#include "zjdwp/locations.h"

namespace zjdwp {

// Whether the index lies in start .. start + length, the end excluded.
inline bool InScope(int64_t start, int32_t length, int64_t index) {
    if (index < start || length <= 0) return false;
    return static_cast<uint64_t>(index) - static_cast<uint64_t>(start) < static_cast<uint64_t>(length);
}

// Appends every variable in scope at the index, in table order.
void CollectVariablesInScope(const JLocalVariableList& variables, int64_t codeIndex,
                             JLocalVariableList* into);

// The first variable of that name in scope at the index, or null. Variables of one name may have scopes of
// their own (two loops, each with its I): the one in scope is the one meant.
JLocalVariable* FindVariableInScope(const JLocalVariableList& variables, const wchar_t* name,
                                    int64_t codeIndex, bool caseSensitive);

// As FindVariableInScope with the name matched exactly, and failing that without regard to letter case.
JLocalVariable* FindVariableInScope(const JLocalVariableList& variables, const wchar_t* name,
                                    int64_t codeIndex);

}  // namespace zjdwp
