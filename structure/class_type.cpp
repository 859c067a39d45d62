#include <memory>

#include "core/command.h"
#include "core/fetch_once.h"
#include "core/guarded.h"
#include "core/packet_reader.h"
#include "zjdwp/constants.h"
#include "zjdwp/type_components.h"
#include "zjdwp/types.h"
#include "zjdwp/values.h"

using namespace zjdwp;

JClassType::JClassType(JVirtualMachine* vm, const uint8_t* refTypeID, wchar_t* signature, int32_t status)
    : JReferenceType(vm, JTypeTag::CLASS, refTypeID, signature, status) {}

int32_t JClassType::Create(JVirtualMachine* vm, const uint8_t* refTypeID, JClassType** type) {
    *type = nullptr;
    return Guarded([&] {
        std::unique_ptr<JType> made(new JClassType(vm, refTypeID, nullptr, JClassStatus::CLASS_STATUS_ERROR));
        auto* classType = static_cast<JClassType*>(made.get());
        if (int32_t result = classType->InitSignature()) return result;
        if (int32_t result = classType->InitStatus()) return result;
        made.release();
        *type = classType;
        return JResult::SUCCESS;
    });
}

int32_t JClassType::SuperClass(JClassType** superclass) {
    *superclass = nullptr;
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
    *superclass = dynamic_cast<JClassType*>(found);
    return *superclass ? JResult::SUCCESS : JDWPError::INVALID_CLASS;
}

int32_t JClassType::SetValue(JField* field, JValue* value) {
    if (!field || !value) return JDWPError::ILLEGAL_ARGUMENT;
    if (IsUnloaded()) return JDWPError::INVALID_CLASS;
    return Guarded([&] {
        JDWPCommand command(this, CmdSet, Cmd_SetValues);
        JDWPWriter* out = command.Writer();
        out->WriteRefTypID(m_refTypeID);
        out->WriteInt(1);
        out->WriteFieldID(field->FieldID());
        out->WriteObjectID(value->ObjectID());
        return command.Execute();
    });
}
