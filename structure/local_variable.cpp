/*
 * Describes a local variable of a method and decides whether it is visible in a given stack frame.
 * Its type and type name are worked out from the signature.
 */
#include <cstdlib>

#include "structure/local_variable_scope.h"
#include "zjdwp/constants.h"
#include "zjdwp/locations.h"
#include "zjdwp/stack_frame.h"
#include "zjdwp/type_components.h"

using namespace zjdwp;

JLocalVariable::JLocalVariable(JVirtualMachine* vm, JMethod* method, wchar_t* name, wchar_t* signature,
                               int32_t slot, int32_t length, int64_t codeIndex, bool isArgument)
    : JMirror(vm),
      m_name(name),
      m_signature(signature),
      m_isArgument(isArgument),
      m_slot(slot),
      m_length(length),
      m_codeIndex(codeIndex),
      m_method(method) {}

// The texts given to the constructor belong to the variable and must suit std::free. The method is
// only pointed to and is not freed here.
JLocalVariable::~JLocalVariable() {
    std::free(m_name);
    std::free(m_signature);
}

int32_t JLocalVariable::Type(JType** type) const {
    return GetTypeBySignature(m_signature, type);
}

int32_t JLocalVariable::TypeName(wchar_t** name) const {
    return GetTypeNameFromSignature(m_signature, name);
}

int32_t JLocalVariable::IsVisible(const JStackFrame* frame, bool* visible) const {
    if (!frame) return JDWPError::ILLEGAL_ARGUMENT;
    const JDWPLocation& where = frame->LocationRecord();
    JLocation* start = nullptr;
    // The method's own location names its class and method as the debuggee does.
    if (int32_t result = m_method->Location(&start)) return result;
    const JDWPLocation& own = start->Record();
    // A code index has meaning only within its own method, so class and method must match too.
    // With m_codeIndex 10 and m_length 5, indexes 10 to 14 are visible and 15 is not.
    const bool sameMethod =
        IsEqualRefTypID(where.classID, own.classID) && IsEqualMethodID(where.methodID, own.methodID);
    *visible = sameMethod && InScope(m_codeIndex, m_length, where.index);
    start->Dispose();
    return JResult::SUCCESS;
}
