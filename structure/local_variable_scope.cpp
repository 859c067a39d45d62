/*
 * Picks from a table of variables those whose scope covers a code index, either all of them or the
 * first with a given name. The pointers handed out are the table's own entries, not copies.
 */
#include "structure/local_variable_scope.h"

#include <cwchar>

#include "core/text.h"

namespace zjdwp {

namespace {

// A null name on either side matches nothing, which also keeps null pointers away from wcscmp.
bool NameMatches(const JLocalVariable& variable, const wchar_t* name, bool caseSensitive) {
    if (!variable.m_name || !name) return false;
    return caseSensitive ? std::wcscmp(variable.m_name, name) == 0 : EqualsFolded(variable.m_name, name);
}

bool InScope(const JLocalVariable& variable, int64_t codeIndex) {
    // The qualifier is needed: a plain InScope would find only the overload in this unnamed
    // namespace.
    return zjdwp::InScope(variable.m_codeIndex, variable.m_length, codeIndex);
}

}  // namespace

void CollectVariablesInScope(const JLocalVariableList& variables, int64_t codeIndex,
                             JLocalVariableList* into) {
    for (JLocalVariable* variable : variables)
        if (InScope(*variable, codeIndex)) into->push_back(variable);
}

JLocalVariable* FindVariableInScope(const JLocalVariableList& variables, const wchar_t* name,
                                    int64_t codeIndex, bool caseSensitive) {
    for (JLocalVariable* variable : variables)
        if (NameMatches(*variable, name, caseSensitive) && InScope(*variable, codeIndex)) return variable;
    return nullptr;
}

JLocalVariable* FindVariableInScope(const JLocalVariableList& variables, const wchar_t* name,
                                    int64_t codeIndex) {
    if (JLocalVariable* exact = FindVariableInScope(variables, name, codeIndex, true)) return exact;
    return FindVariableInScope(variables, name, codeIndex, false);
}

}  // namespace zjdwp
