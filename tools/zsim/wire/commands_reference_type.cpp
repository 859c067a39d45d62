// ReferenceType and ClassType: the units, pseudo-classes, exceptions and platform classes as classes. An
// exception's class has one field, its message.
#include "tools/zsim/wire/command_support.h"
#include "tools/zsim/wire/commands.h"
#include "zjdwp/constants.h"

namespace zsim {
namespace {

// The class a command names first.
#define ZSIM_TYPE(type)                                             \
    int32_t error = JResult::SUCCESS;                               \
    const TypeInfo* type = LoadedType(debuggee, in.Type(), &error); \
    if (!in.Ok() || !type) return error

// Writes a count and then one entry per field, the same shape whatever the type is. The count must
// match the entries that follow, as the reply has no other end mark; a type that is no unit,
// pseudo-class or exception gets a count of 0.
void WriteFields(const TypeInfo& type, Out& out, bool withGeneric) {
    const auto entry = [&](uint64_t id, std::string_view name, std::string_view signature,
                           int32_t modifiers) {
        out.Field(id);
        out.String(name);
        out.String(signature);
        // The generic signature sits between signature and modifiers. It is sent empty, but must
        // be sent, or the reader would take the modifiers for a string's length.
        if (withGeneric) out.String("");
        out.Int(modifiers);
    };
    if (type.unit) {
        out.Int(static_cast<int32_t>(type.unit->Fields().size()));
        for (const auto& field : type.unit->Fields())
            entry(field->Id(), field->Name(), field->Signature(), field->Modifiers());
    } else if (type.pseudo) {
        out.Int(static_cast<int32_t>(type.pseudo->fields.size()));
        for (const auto& field : type.pseudo->fields)
            entry(field.id, field.info.name, field.info.signature, kPublic);
    } else if (type.exception) {
        out.Int(1);
        entry(TypeTable::kMessageField, kMessageFieldName, "Ljava/lang/String;", kPublic | kFinal);
    } else {
        out.Int(0);
    }
}

void WriteMethods(const TypeInfo& type, Out& out, bool withGeneric) {
    // Only units have methods; pseudo-classes, exceptions and platform classes answer an empty
    // list rather than an error.
    if (!type.unit) {
        out.Int(0);
        return;
    }
    out.Int(static_cast<int32_t>(type.unit->Methods().size()));
    for (const auto& method : type.unit->Methods()) {
        out.Method(method->Id());
        out.String(method->Name());
        out.String(method->Signature());
        if (withGeneric) out.String("");
        out.Int(method->Modifiers());
    }
}

// Finds package variables only. Fields of pseudo-classes and exceptions belong to objects and are
// read with ObjectGetValues, so asking for them on the class ends in INVALID_FIELDID.
const Field* StaticField(const TypeInfo& type, uint64_t id) {
    if (!type.unit) return nullptr;
    for (const auto& field : type.unit->Fields()) {
        if (field->Id() == id) return field.get();
    }
    return nullptr;
}

}  // namespace

// ZSIM_TYPE declares both error and the type and returns early on failure, so here and in the
// handlers below the lines after it can rely on a loaded type.
int32_t TypeSignature(Debuggee& debuggee, In& in, Out& out) {
    ZSIM_TYPE(type);
    out.String(type->signature);
    return JResult::SUCCESS;
}

// The same answer as TypeSignature, followed by the generic signature, which is empty.
int32_t TypeSignatureWithGeneric(Debuggee& debuggee, In& in, Out& out) {
    ZSIM_TYPE(type);
    out.String(type->signature);
    out.String("");
    return JResult::SUCCESS;
}

int32_t TypeClassLoader(Debuggee& debuggee, In& in, Out& out) {
    ZSIM_TYPE(type);
    out.Object(0);  // every class is the server's own: the boot loader
    return JResult::SUCCESS;
}

int32_t TypeModifiers(Debuggee& debuggee, In& in, Out& out) {
    ZSIM_TYPE(type);
    out.Int(type->modifiers);
    return JResult::SUCCESS;
}

// The flag must match the command: this reply has no generic signature, while
// TypeFieldsWithGeneric has one in each entry.
int32_t TypeFields(Debuggee& debuggee, In& in, Out& out) {
    ZSIM_TYPE(type);
    WriteFields(*type, out, false);
    return JResult::SUCCESS;
}

int32_t TypeFieldsWithGeneric(Debuggee& debuggee, In& in, Out& out) {
    ZSIM_TYPE(type);
    WriteFields(*type, out, true);
    return JResult::SUCCESS;
}

int32_t TypeMethods(Debuggee& debuggee, In& in, Out& out) {
    ZSIM_TYPE(type);
    WriteMethods(*type, out, false);
    return JResult::SUCCESS;
}

// Differs from TypeMethods only by the empty generic signature in each entry.
int32_t TypeMethodsWithGeneric(Debuggee& debuggee, In& in, Out& out) {
    ZSIM_TYPE(type);
    WriteMethods(*type, out, true);
    return JResult::SUCCESS;
}

// Resolves every field before writing anything, so an unknown ID is answered before the reply has
// any data. Each value is the pseudo-object of the package variable, not the variable's content;
// the debugger reads that with ObjectGetValues.
int32_t TypeGetValues(Debuggee& debuggee, In& in, Out& out) {
    ZSIM_TYPE(type);
    const int32_t count = in.Int();
    if (count < 0) return JDWPError::ILLEGAL_ARGUMENT;
    std::vector<const Field*> fields;
    for (int32_t i = 0; i < count && in.Ok(); ++i) {
        const Field* field = StaticField(*type, in.Field());
        // The reader is tested first because a failed read gives no field ID worth refusing.
        if (in.Ok() && !field) return JDWPError::INVALID_FIELDID;
        fields.push_back(field);
    }
    // After a short read the list may end in a null pointer, so this return must come before the
    // loop that dereferences the fields.
    if (!in.Ok()) return JDWPError::INTERNAL;
    out.Int(static_cast<int32_t>(fields.size()));
    for (const Field* field : fields)
        WriteVariable(debuggee, out, debuggee.GetInterpreter().PackageVariable(*field));
    return JResult::SUCCESS;
}

int32_t TypeSourceFile(Debuggee& debuggee, In& in, Out& out) {
    ZSIM_TYPE(type);
    // Only a unit has source; for the other types the lack of it is reported as absent
    // information, not as a bad class.
    if (!type->unit) return JDWPError::ABSENT_INFORMATION;
    out.String(SourceNameOf(*type->unit));
    return JResult::SUCCESS;
}

int32_t TypeSourceDebugExtension(Debuggee& debuggee, In& in, Out&) {
    // The type is still resolved, so a bad class ID gets its own error instead of
    // ABSENT_INFORMATION.
    ZSIM_TYPE(type);
    return JDWPError::ABSENT_INFORMATION;
}

int32_t TypeNestedTypes(Debuggee& debuggee, In& in, Out& out) {
    ZSIM_TYPE(type);
    // Collected first because the count goes ahead of the entries and is known only once the
    // unloaded units are left out.
    std::vector<const TypeInfo*> nested;
    if (type->unit) {
        for (const Unit* unit : type->unit->Nested()) {
            const TypeInfo& inner = debuggee.Types().OfUnit(*unit);
            // Listing an unloaded unit would hand out an ID that LoadedType refuses in the next
            // command.
            if (debuggee.IsLoaded(inner)) nested.push_back(&inner);
        }
    }
    out.Int(static_cast<int32_t>(nested.size()));
    for (const TypeInfo* inner : nested) {
        out.Byte(JTypeTag::CLASS);
        out.Type(inner->id);
    }
    return JResult::SUCCESS;
}

int32_t TypeStatus(Debuggee& debuggee, In& in, Out& out) {
    ZSIM_TYPE(type);
    // A constant is enough, since ZSIM_TYPE lets only loaded types through.
    out.Int(kLoadedStatus);
    return JResult::SUCCESS;
}

int32_t TypeInterfaces(Debuggee& debuggee, In& in, Out& out) {
    ZSIM_TYPE(type);
    out.Int(0);
    return JResult::SUCCESS;
}

int32_t TypeClassObject(Debuggee& debuggee, In& in, Out& out) {
    ZSIM_TYPE(type);
    // The class object is an entry of the object table made for this type ID;
    // ClassObjectReflectedType leads back from it.
    out.Object(debuggee.Objects().OfClass(type->id));
    return JResult::SUCCESS;
}

int32_t ClassSuperclass(Debuggee& debuggee, In& in, Out& out) {
    ZSIM_TYPE(type);
    out.Type(type->superclass);
    return JResult::SUCCESS;
}

// Stores each pair as soon as it is read, so an error at a later pair leaves the earlier ones
// changed. Like ObjectSetValues, it reads values without tags.
int32_t ClassSetValues(Debuggee& debuggee, In& in, Out&) {
    ZSIM_TYPE(type);
    const int32_t count = in.Int();
    if (count < 0) return JDWPError::ILLEGAL_ARGUMENT;
    for (int32_t i = 0; i < count && in.Ok(); ++i) {
        const Field* field = StaticField(*type, in.Field());
        const uint64_t object = in.Object();  // every package variable holds a pseudo-object
        if (!in.Ok()) break;
        // Field and value are both read before the field is judged, so a short packet is not
        // mistaken for an unknown field.
        if (!field) return JDWPError::INVALID_FIELDID;
        // StoreInto accepts null, a string or another variable's pseudo-object, and its error ends
        // the command.
        if (int32_t result = StoreInto(debuggee, *debuggee.GetInterpreter().PackageVariable(*field), object))
            return result;
    }
    return JResult::SUCCESS;
}

}  // namespace zsim
