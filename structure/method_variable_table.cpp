/*
 * Asks the debuggee for a method's variable table once it is needed, splits it into plain
 * variables and the entry named by kReturnEntry, and answers later questions from what was stored.
 * InitVariableTable sends the request and ReadVariableTable fills m_variables and
 * m_returnVariable. Each query here except FindVariableExist starts with InitVariableTable, so its
 * errors come back before either member is read. Lists handed out are new, but the variables in
 * them still belong to the method.
 */
#include <cwchar>
#include <memory>

#include "core/fetch_once.h"
#include "core/guarded.h"
#include "core/packet_reader.h"
#include "core/text.h"
#include "structure/local_variable_scope.h"
#include "zjdwp/constants.h"
#include "zjdwp/locations.h"
#include "zjdwp/type_components.h"
#include "zjdwp/types.h"

using namespace zjdwp;

namespace {

// The entry of a function's variable table that stands for its result, named in any letter case.
constexpr const wchar_t* kReturnEntry = L"_return";

}  // namespace

// The declaring type is resolved first, so a method whose type cannot be had fails before anything
// is sent. The reply is parsed inside the FetchOnce body, which is tied to m_variableTableKnown.
int32_t JMethod::InitVariableTable() {
    JReferenceType* declaringType = nullptr;
    if (int32_t result = DeclaringType(&declaringType)) return result;
    return FetchOnce(this, m_variableTableKnown, [&] {
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = AskAboutMethod(Cmd_VariableTable, &reply)) return result;
        JDWPReader in(this, reply.get());
        return ReadVariableTable(in);
    });
}

// The arguments are the entries whose slots lie below the argument count: a debuggee need not list them
// first, and the count is one of slots. Everything is built aside, so that a reply cut short leaves the
// method as it was.
int32_t JMethod::ReadVariableTable(JDWPReader& in) {
    int32_t argumentCount = 0;
    if (int32_t result = in.ReadInt(&argumentCount)) return result;
    // The list made with true owns its variables, so an early return frees those read so far.
    auto variables = std::make_unique<JLocalVariableList>(true);
    std::unique_ptr<JLocalVariable> returnVariable;
    int32_t count = 0;
    const int32_t read = in.ReadList([&] {
        ++count;
        int64_t codeIndex = 0;
        wchar_t* name = nullptr;
        wchar_t* signature = nullptr;
        int32_t length = 0;
        int32_t slot = 0;
        in.ReadLong(&codeIndex);
        in.ReadString(&name);
        // Each string gets an owner as soon as it is read, so the early return below frees it.
        // Both pointers start as null, which leaves the owner a defined value if the read fails.
        OwnedText ownedName(name);
        in.ReadString(&signature);
        OwnedText ownedSignature(signature);
        in.ReadInt(&length);
        in.ReadInt(&slot);
        // One check covers all five reads of the entry; nothing read above is used before it.
        if (in.Result()) return in.Result();
        // Slots count from zero: with an argument count of 2, slots 0 and 1 are arguments, while
        // slot 2 and a negative slot are not.
        const bool isArgument = slot >= 0 && slot < argumentCount;
        std::unique_ptr<JLocalVariable> variable(new JLocalVariable(
            m_vm, this, ownedName.get(), ownedSignature.get(), slot, length, codeIndex, isArgument));
        // The holders let go only now that the variable exists. If its construction throws, they
        // still free both strings.
        ownedName.release();
        ownedSignature.release();
        // The return entry is kept apart, so Arguments, Variables and VariablesByName do not list
        // it. Should a reply hold two such entries, the later one replaces the earlier.
        if (EqualsFolded(variable->m_name, kReturnEntry)) {
            returnVariable = std::move(variable);
        } else {
            // The pointer goes into the list before the unique_ptr lets go, so a push_back that
            // throws does not leak the variable.
            variables->push_back(variable.get());
            variable.release();
        }
        return JResult::SUCCESS;
    });
    if (read != JResult::SUCCESS) return read;
    m_argumentCount = argumentCount;
    // This counts every entry of the reply, the return entry included: two variables and a return
    // entry give 3, while m_variables holds 2.
    m_slotCount = count;
    m_variables = std::move(variables);
    m_returnVariable = std::move(returnVariable);
    return JResult::SUCCESS;
}

// --- Lists handed out: new, owning nothing ---

namespace {

// Copies the pointers that keep accepts into a list that does not own them, so deleting that list
// leaves the method's variables alone. The result is stored only when the copy is complete; the
// callers have set it to null before.
template <class Keep>
int32_t CopyVariables(const JLocalVariableList& from, Keep keep, JLocalVariableList** to) {
    return Guarded([&] {
        auto copy = std::make_unique<JLocalVariableList>(false);
        for (JLocalVariable* variable : from)
            if (keep(*variable)) copy->push_back(variable);
        *to = copy.release();
        return JResult::SUCCESS;
    });
}

}  // namespace

int32_t JMethod::Arguments(JLocalVariableList** variables) {
    *variables = nullptr;
    if (int32_t result = InitVariableTable()) return result;
    return CopyVariables(
        *m_variables, [](const JLocalVariable& variable) { return variable.m_isArgument; }, variables);
}

int32_t JMethod::Variables(JLocalVariableList** variables) {
    *variables = nullptr;
    if (int32_t result = InitVariableTable()) return result;
    return CopyVariables(
        *m_variables, [](const JLocalVariable&) { return true; }, variables);
}

// Matches the exact letter case and returns every entry of that name, whatever its scope. A null
// name is no error: nothing matches and the list comes back empty.
int32_t JMethod::VariablesByName(const wchar_t* name, JLocalVariableList** variables) {
    *variables = nullptr;
    if (int32_t result = InitVariableTable()) return result;
    return CopyVariables(
        *m_variables,
        [name](const JLocalVariable& variable) {
            return name && variable.m_name && std::wcscmp(variable.m_name, name) == 0;
        },
        variables);
}

// A frame sees the return entry as well, where it is in scope: what a function returns is shown as it is set.
int32_t JMethod::FindVisibleVariablesByCodeIndex(int64_t codeIndex, JLocalVariableList** variables) {
    *variables = nullptr;
    if (int32_t result = InitVariableTable()) return result;
    return Guarded([&] {
        auto visible = std::make_unique<JLocalVariableList>(false);
        CollectVariablesInScope(*m_variables, codeIndex, visible.get());
        // The return entry is not in m_variables, so it needs its own scope test; when it passes,
        // it is the last element of the list.
        if (m_returnVariable && InScope(m_returnVariable->m_codeIndex, m_returnVariable->m_length, codeIndex))
            visible->push_back(m_returnVariable.get());
        *variables = visible.release();
        return JResult::SUCCESS;
    });
}

// --- Functions ---

int32_t JMethod::IsFunction(bool* answer) {
    // On failure the answer is left as it was, so the caller must look at the result code first.
    if (int32_t result = InitVariableTable()) return result;
    *answer = m_returnVariable != nullptr;
    return JResult::SUCCESS;
}

int32_t JMethod::ReturnType(JType** type) {
    *type = nullptr;
    if (int32_t result = InitVariableTable()) return result;
    // A method without a return entry is no error: the call succeeds and the type stays null.
    if (!m_returnVariable) return JResult::SUCCESS;
    return GetTypeBySignature(m_returnVariable->m_signature, type);
}

// The pointer handed out still belongs to the method and must not be deleted. Null together with
// success means that the table has no return entry.
int32_t JMethod::ReturnVariable(JLocalVariable** variable) {
    *variable = nullptr;
    if (int32_t result = InitVariableTable()) return result;
    *variable = m_returnVariable.get();
    return JResult::SUCCESS;
}

int32_t JMethod::ReturnTypeName(wchar_t** name) {
    *name = nullptr;
    if (int32_t result = InitVariableTable()) return result;
    if (!m_returnVariable) return JResult::SUCCESS;
    return GetTypeNameFromSignature(m_returnVariable->m_signature, name);
}

// --- A variable by name, for a frame ---

bool JMethod::FindVariableExist(const wchar_t* name, int64_t codeIndex, bool caseSensitive,
                                JLocalVariable** variable) const {
    *variable = m_variables ? FindVariableInScope(*m_variables, name, codeIndex, caseSensitive) : nullptr;
    // The return entry is tried only when the plain variables give no match. It is put in a list
    // of one so that the same scope and name rules apply; the list must not own it, or leaving
    // this block would delete the method's variable.
    if (!*variable && m_returnVariable) {
        JLocalVariableList returnEntry(false);
        returnEntry.push_back(m_returnVariable.get());
        *variable = FindVariableInScope(returnEntry, name, codeIndex, caseSensitive);
    }
    return *variable != nullptr;
}

int32_t JMethod::FindVisibleVariableByNameByCodeIndex(const wchar_t* name, int64_t codeIndex,
                                                      JLocalVariable** variable) {
    *variable = nullptr;
    if (int32_t result = InitVariableTable()) return result;
    // An exact match wins over one that ignores case: with Total and TOTAL both in scope, asking
    // for TOTAL finds the second whatever their order. FindVariableExist does not fetch the table,
    // which is why InitVariableTable has to come first.
    if (FindVariableExist(name, codeIndex, true, variable) ||
        FindVariableExist(name, codeIndex, false, variable))
        return JResult::SUCCESS;
    return JDWPError::ILLEGAL_ARGUMENT;
}
