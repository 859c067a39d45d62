/*
 * Constructs methods, sends the commands that ask about one, and makes the location at which a
 * method's code starts. Location takes the start index from the line table, so it may cause an
 * exchange with the debuggee.
 */
#include <memory>

#include "core/command.h"
#include "core/guarded.h"
#include "zjdwp/constants.h"
#include "zjdwp/locations.h"
#include "zjdwp/type_components.h"
#include "zjdwp/types.h"

using namespace zjdwp;

JMethod::JMethod(JVirtualMachine* vm, uint8_t declaringTypeTag, const uint8_t* declaringTypeID,
                 const uint8_t* methodID, wchar_t* name, wchar_t* signature, int32_t modifiers)
    : JTypeComponent(vm, declaringTypeTag, declaringTypeID, name, signature, modifiers) {
    CopyMethodID(m_methodID, methodID);
}

// The tables' lists own their locations and variables; the return variable goes with its holder.
JMethod::~JMethod() = default;

int32_t JMethod::AskAboutMethod(uint8_t command, std::unique_ptr<JDWPMessage>* reply) const {
    // While m_declaringType is null this test is skipped and the command goes out.
    if (m_declaringType && m_declaringType->IsUnloaded()) return JDWPError::INVALID_CLASS;
    JDWPCommand ask(this, CmdSet, command);
    JDWPWriter* out = ask.Writer();
    out->WriteRefTypID(m_declaringTypeID);
    out->WriteMethodID(m_methodID);
    return ask.ExecuteWithReply(reply);
}

int32_t JMethod::Location(JLocation** location) {
    *location = nullptr;
    // Loading the line table resolves the declaring type too.
    if (int32_t result = InitLineTable()) return result;
    // Each call creates a new location that no table owns, so the caller must Dispose of it, as
    // JLocalVariable::IsVisible does.
    return Guarded([&] {
        *location =
            new JLocation(m_vm, m_declaringTypeTag, m_declaringTypeID, m_methodID, m_startCodeIndex, false);
        return JResult::SUCCESS;
    });
}
