/*
 * Finds a class's superclass and sets the value of one of the class's static fields in the
 * debuggee. SuperClass keeps the superclass ID after the first successful fetch and turns it into
 * a type object on each call, while SetValue sends a command every time.
 */
#include <memory>

#include "core/command.h"
#include "core/fetch_once.h"
#include "core/guarded.h"
#include "core/packet_reader.h"
#include "core/value_factory.h"
#include "zjdwp/constants.h"
#include "zjdwp/type_components.h"
#include "zjdwp/types.h"
#include "zjdwp/values.h"

using namespace zjdwp;

JClassType::JClassType(JVirtualMachine* vm, const uint8_t* refTypeID, wchar_t* signature, int32_t status)
    : JReferenceType(vm, JTypeTag::CLASS, refTypeID, signature, status) {}

JClassType::JClassType(JVirtualMachine* vm, const uint8_t* refTypeID, wchar_t* signature, int32_t status,
                       uint8_t kind)
    : JReferenceType(vm, JTypeTag::CLASS, refTypeID, signature, status, kind) {}

int32_t JClassType::SuperClass(JClassType** superclass) {
    *superclass = nullptr;
    // The flag covers the ID alone; the type object is not kept, so the lookup below runs again on
    // every call.
    const int32_t known = FetchOnce(this, m_superclassKnown, [&] {
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = AskAboutType(CmdSet, Cmd_SuperClass, &reply)) return result;
        JDWPReader in(this, reply.get());
        return in.ReadRefTypID(m_superclassID);
    });
    if (known != JResult::SUCCESS) return known;
    JReferenceType* found = nullptr;
    if (int32_t result = GetRefTypeByID(JTypeTag::CLASS, m_superclassID, &found)) return result;
    // An ID registered for a type of another kind is no superclass.
    // A reference type of tag CLASS is always the registry's JClassType.
    *superclass = found->TypeTag() == JTypeTag::CLASS ? static_cast<JClassType*>(found) : nullptr;
    // A found type of the wrong kind ends as INVALID_CLASS with a null pointer, so success here
    // means a usable superclass.
    return *superclass ? JResult::SUCCESS : JDWPError::INVALID_CLASS;
}

int32_t JClassType::SetValue(JField* field, JValue* value) {
    if (!field || !value) return JDWPError::ILLEGAL_ARGUMENT;
    // Tested before the command is built, so nothing is sent for a class known to be unloaded.
    if (IsUnloaded()) return JDWPError::INVALID_CLASS;
    return Guarded([&] {
        JDWPCommand command(this, CmdSet, Cmd_SetValues);
        JDWPWriter* out = command.Writer();
        out->WriteRefTypID(m_refTypeID);
        // The command carries a list of field and value pairs, and this count announces one. The
        // debuggee reads by position, so the order must stay class ID, count, field ID, value.
        out->WriteInt(1);
        out->WriteFieldID(field->FieldID());
        out->WriteValue(ValueFactory::WireOf(*value));
        return command.Execute();
    });
}
