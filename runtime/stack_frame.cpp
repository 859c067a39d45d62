/*
 * Mirrors one frame of a thread's stack: where it stands, its method, its this object and its
 * local variables. The frame keeps a thread ID, a frame ID and a location. Commands to the
 * debuggee start with the two IDs, written by WriteFrame, while questions about the method or the
 * visible variables start from the location. Variables are read in two steps, SendGetValues for
 * the request and ReadDeclaredValues for the reply, with GetValue as a list of one. Names and
 * signatures come from the type that declares the method.
 */
#include "zjdwp/stack_frame.h"

#include <memory>

#include "core/command.h"
#include "core/declared_values.h"
#include "core/guarded.h"
#include "core/packet_reader.h"
#include "zjdwp/constants.h"
#include "zjdwp/locations.h"
#include "zjdwp/threads.h"
#include "zjdwp/type_components.h"
#include "zjdwp/types.h"
#include "zjdwp/values.h"

using namespace zjdwp;

namespace {

// Locations are released through Dispose, so the plain delete of unique_ptr is replaced; this also
// covers the early returns.
struct DisposeLocation {
    void operator()(JLocation* location) const { location->Dispose(); }
};
using LocationPtr = std::unique_ptr<JLocation, DisposeLocation>;

}  // namespace

JStackFrame::JStackFrame(JVirtualMachine* vm, const uint8_t* frameID, JDWPLocation* location,
                         const uint8_t* threadID)
    : JMirror(vm), m_location(location) {
    // The IDs are copied, so the caller's buffers need not outlive the constructor.
    CopyFrameID(m_frameID, frameID);
    CopyThreadID(m_threadID, threadID);
}

JStackFrame::~JStackFrame() = default;

void JStackFrame::Dispose() {
    delete this;
}

// Each call makes a new location from the stored one, and the caller has to dispose of it.
int32_t JStackFrame::Location(JLocation** location) {
    *location = nullptr;
    return Guarded([&] {
        *location = new JLocation(m_vm, *m_location, false);
        return JResult::SUCCESS;
    });
}

// This makes a new mirror from the stored ID on each call, without asking the debuggee.
int32_t JStackFrame::Thread(JThreadReference** thread) const {
    *thread = nullptr;
    return Guarded([&] {
        *thread = new JThreadReference(m_vm, m_threadID);
        return JResult::SUCCESS;
    });
}

int32_t JStackFrame::FrameMethod(JMethod** method) const {
    *method = nullptr;
    return Guarded([&] {
        // The location is needed only to find the method and is disposed of on return; the method
        // is used by callers after that.
        LocationPtr location(new JLocation(m_vm, *m_location, false));
        return location->Method(method);
    });
}

// The order is fixed, thread before frame, and this must be the first thing written to a command.
void JStackFrame::WriteFrame(JDWPWriter* out) const {
    out->WriteObjectID(m_threadID);
    out->WriteFrameID(m_frameID);
}

int32_t JStackFrame::ThisObject(JObjectReference** object) const {
    *object = nullptr;
    return Guarded([&] {
        JDWPCommand command(this, CmdSet, Cmd_ThisObject);
        WriteFrame(command.Writer());
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = command.ExecuteWithReply(&reply)) return result;
        JDWPReader in(this, reply.get());
        uint8_t tag = 0;
        uint8_t objectID[8] = {};
        if (int32_t result = in.ReadTaggedObjectID(&tag, objectID)) return result;
        JValue* value = nullptr;
        // Only the tags CreateObjectValue knows give a mirror. For another one, such as a
        // thread's, the result is NOT_IMPLEMENTED and object stays null.
        if (int32_t result = CreateObjectValue(tag, JTypeEnum::REFERENCE, objectID, &value)) return result;
        // Every value of an ordinary reference is an object reference.
        *object = static_cast<JObjectReference*>(value);
        return JResult::SUCCESS;
    });
}

// The answer depends on where the frame stands: the stored code index selects the variables of the
// method that are visible at that point.
int32_t JStackFrame::VisibleVariables(JLocalVariableList** variables) const {
    *variables = nullptr;
    JMethod* method = nullptr;
    if (int32_t result = FrameMethod(&method)) return result;
    return method->FindVisibleVariablesByCodeIndex(m_location->index, variables);
}

int32_t JStackFrame::VisibleVariableByName(const wchar_t* name, JLocalVariable** variable) const {
    *variable = nullptr;
    JMethod* method = nullptr;
    if (int32_t result = FrameMethod(&method)) return result;
    // The name is looked up at the frame's code index, as a method may reuse a name in separate
    // scopes.
    return method->FindVisibleVariableByNameByCodeIndex(name, m_location->index, variable);
}

int32_t JStackFrame::SendGetValues(const JLocalVariableList& variables,
                                   std::unique_ptr<JDWPMessage>* reply) const {
    JDWPCommand command(this, CmdSet, Cmd_GetValues);
    JDWPWriter* out = command.Writer();
    WriteFrame(out);
    out->WriteInt(static_cast<int32_t>(variables.size()));
    // Every slot is asked for as an object, whatever the variable's signature.
    for (const JLocalVariable* variable : variables) {
        // Each entry is a slot followed by a tag byte. Entries follow the list's order, which
        // GetValues relies on when it reads the reply against the same list.
        out->WriteInt(variable->m_slot);
        out->WriteByte(JTag::OBJECT);
    }
    return command.ExecuteWithReply(reply);
}

int32_t JStackFrame::GetValues(const JLocalVariableList* variables, JValueList** values) const {
    *values = nullptr;
    // An unusable list is refused before SendGetValues follows its pointers.
    if (!IsCompleteList(variables)) return JDWPError::ILLEGAL_ARGUMENT;
    return Guarded([&] {
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = SendGetValues(*variables, &reply)) return result;
        JDWPReader in(this, reply.get());
        // The tag comes from the reply but the kind comes from the declared signature.
        // CreateObjectValue looks at the kind first, so a variable of a built-in type becomes a
        // Zemlo value whatever its tag.
        const auto create = [this](uint8_t tag, const wchar_t* declared, const uint8_t* id, JValue** value) {
            return CreateObjectValue(tag, GetZemloTypeEnum(declared), id, value);
        };
        return ReadDeclaredValues(in, *variables, create, values);
    });
}

int32_t JStackFrame::GetValue(JLocalVariable* variable, JValue** value) const {
    *value = nullptr;
    if (!variable) return JDWPError::ILLEGAL_ARGUMENT;
    return Guarded([&] {
        // The variable is wrapped in a list of one, so a single read follows the same path as
        // GetValues.
        return SingleValue(
            variable,
            [this](const JLocalVariableList* one, JValueList** values) { return GetValues(one, values); },
            value);
    });
}

int32_t JStackFrame::SetValue(JLocalVariable* variable, const JValue* value) const {
    if (!variable || !value) return JDWPError::ILLEGAL_ARGUMENT;
    return Guarded([&] {
        JDWPCommand command(this, CmdSet, Cmd_SetValues);
        JDWPWriter* out = command.Writer();
        WriteFrame(out);
        // The count comes between the frame's IDs and the entry, as in SendGetValues.
        out->WriteInt(1);
        out->WriteInt(variable->m_slot);
        out->WriteByte(value->Tag());
        out->WriteObjectID(value->ObjectID());
        return command.Execute();
    });
}

int32_t JStackFrame::GetFrameSignature(wchar_t** signature) const {
    *signature = nullptr;
    return Guarded([&] {
        LocationPtr location(new JLocation(m_vm, *m_location, false));
        JReferenceType* type = nullptr;
        if (int32_t result = location->DeclaringType(&type)) return result;
        // The caller gets an allocated copy, independent of the type that holds the signature.
        return AllocWCharStr(signature, type->m_signature);
    });
}

// Goes from the frame to its method and on to the declaring type, and gives that type's name;
// neither the method's name nor the code index is part of the text.
int32_t JStackFrame::GetFrameString(wchar_t** text) const {
    *text = nullptr;
    JMethod* method = nullptr;
    if (int32_t result = FrameMethod(&method)) return result;
    JReferenceType* type = nullptr;
    if (int32_t result = method->DeclaringType(&type)) return result;
    return GetTypeNameFromSignature(type->m_signature, text);
}
