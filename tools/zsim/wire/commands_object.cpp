// ObjectReference, StringReference and ClassObjectReference. A variable's pseudo-object has the fields of
// its kind's pseudo-class: "_value" a string (null for NULL), "_canBeNull" a boolean, the attributes ints,
// and a large object's state as the server sends it: tagged 'I', one byte for a flag and eight for the
// length. A raised exception has one field, "message": the text it was raised with, or null.
#include "tools/zsim/wire/command_support.h"
#include "tools/zsim/wire/commands.h"
#include "zjdwp/constants.h"

namespace zsim {
namespace {

// The result is empty in two cases that the caller tells apart by the error: an unknown ID sets
// INVALID_OBJECT, while a read past the packet leaves the error as the caller preset it.
std::optional<ObjectEntry> ObjectIn(Debuggee& debuggee, In& in, int32_t* error) {
    const uint64_t id = in.Object();
    if (!in.Ok()) return std::nullopt;
    auto entry = debuggee.Objects().Find(id);
    if (!entry) *error = JDWPError::INVALID_OBJECT;
    return entry;
}

// Threads, the group, strings and class objects have fixed classes. A variable's class follows
// from the kind of its cell's type, and an exception's from its declaration, so two exceptions of
// one declaration share a class.
uint64_t ClassOf(const Debuggee& debuggee, const ObjectEntry& entry) {
    switch (entry.kind) {
        case ObjectEntry::Kind::Thread:
            return TypeTable::kThreadClass;
        case ObjectEntry::Kind::ThreadGroup:
            return TypeTable::kThreadGroupClass;
        case ObjectEntry::Kind::String:
            return TypeTable::kStringClass;
        case ObjectEntry::Kind::Value:
            return debuggee.Types().OfKind(entry.cell->Type().kind).id;
        case ObjectEntry::Kind::Exception:
            return debuggee.Types().OfException(*entry.raised->declaration).id;
        case ObjectEntry::Kind::ClassObject:
            return TypeTable::kObjectClass;
    }
    // Every case above returns, so this line serves only a kind that has no case.
    return TypeTable::kObjectClass;
}

// A string, or null for none.
void WriteText(Debuggee& debuggee, Out& out, const std::string* text) {
    if (text) {
        out.TaggedObject(JTag::STRING, debuggee.Objects().OfString(*text));
    } else {
        out.TaggedObject(JTag::OBJECT, 0);
    }
}

// The tag alone does not give the payload's size: INT may be followed by one, four or eight bytes.
// Tag and payload must therefore change together, and a reader has to know the field to find where
// the next value starts.
void WriteField(Debuggee& debuggee, Out& out, const PseudoFieldValue& field) {
    switch (field.width) {
        case FieldWidth::Text:
            // An absent text becomes a null pointer, which keeps NULL apart from a text that is
            // present but empty.
            WriteText(debuggee, out, field.text ? &*field.text : nullptr);
            break;
        case FieldWidth::Flag:
            // The view makes this a comparison of characters, not of addresses.
            if (std::string_view(field.name) == "_canBeNull") {
                out.Byte(JTag::BOOLEAN);
            } else {
                out.Byte(JTag::INT);  // a large object's state: 'I' with one byte
            }
            out.Byte(field.number != 0 ? 1 : 0);
            break;
        case FieldWidth::Int:
            out.Byte(JTag::INT);
            out.Int(static_cast<int32_t>(field.number));
            break;
        case FieldWidth::Long:
            out.Byte(JTag::INT);  // a large object's length: 'I' with eight bytes
            out.Long(field.number);
            break;
    }
}

// The index of a pseudo-class field in its class's order, -1 for none.
int FieldIndex(const PseudoClass& pseudo, uint64_t field) {
    // The position matters, not just the match: ObjectGetValues uses it to index the values of
    // Describe, and ObjectSetValues takes position 0 as the settable value.
    for (size_t i = 0; i < pseudo.fields.size(); ++i) {
        if (pseudo.fields[i].id == field) return static_cast<int>(i);
    }
    return -1;
}

// An exception's one field: its message, null when it was raised with none.
int32_t WriteExceptionFields(Debuggee& debuggee, Out& out, const RaisedException& raised,
                             const std::vector<uint64_t>& fields) {
    out.Int(static_cast<int32_t>(fields.size()));
    for (uint64_t field : fields) {
        if (field != TypeTable::kMessageField) return JDWPError::INVALID_FIELDID;
        // An empty message counts as none and is sent as null, not as an empty string.
        WriteText(debuggee, out, raised.message.empty() ? nullptr : &raised.message);
    }
    return JResult::SUCCESS;
}

}  // namespace

int32_t ObjectReferenceType(Debuggee& debuggee, In& in, Out& out) {
    int32_t error = JResult::SUCCESS;
    const auto entry = ObjectIn(debuggee, in, &error);
    if (!entry) return error;
    out.Byte(JTypeTag::CLASS);
    out.Type(ClassOf(debuggee, *entry));
    return JResult::SUCCESS;
}

// Reads the whole request before it answers for the object, then writes one value per asked field,
// in the order asked. What it can write depends on the entry: an exception has its message, a
// variable the fields of its pseudo-class, and other kinds have none.
int32_t ObjectGetValues(Debuggee& debuggee, In& in, Out& out) {
    int32_t error = JResult::SUCCESS;
    const auto entry = ObjectIn(debuggee, in, &error);
    const int32_t count = in.Int();
    if (count < 0) return JDWPError::ILLEGAL_ARGUMENT;
    std::vector<uint64_t> fields;
    // Testing the reader on each turn stops a count larger than the packet at the first short
    // read.
    for (int32_t i = 0; i < count && in.Ok(); ++i) fields.push_back(in.Field());
    // One return serves both failures: the error is INVALID_OBJECT if the ID was unknown, and
    // still SUCCESS if only the packet was short.
    if (!in.Ok() || !entry) return error;
    if (entry->kind == ObjectEntry::Kind::Exception)
        return WriteExceptionFields(debuggee, out, *entry->raised, fields);
    // A thread, string or class object has no fields, so an empty list is answered with a count of
    // 0 and any field ID is refused.
    if (entry->kind != ObjectEntry::Kind::Value) {
        if (!fields.empty()) return JDWPError::INVALID_FIELDID;
        out.Int(0);
        return JResult::SUCCESS;
    }
    const PseudoClass& pseudo = debuggee.GetProgram().PseudoClassOf(entry->cell->Type().kind);
    // Described once for the whole command, and paired with the pseudo-class's fields by position.
    // Asked for the third field and then the first, the loop writes values[2] and then values[0].
    const std::vector<PseudoFieldValue> values = entry->cell->Describe(debuggee.GetProgram());
    out.Int(static_cast<int32_t>(fields.size()));
    for (uint64_t field : fields) {
        const int index = FieldIndex(pseudo, field);
        // The second test covers a description with fewer values than the class has fields.
        if (index < 0 || static_cast<size_t>(index) >= values.size()) return JDWPError::INVALID_FIELDID;
        WriteField(debuggee, out, values[static_cast<size_t>(index)]);
    }
    return JResult::SUCCESS;
}

// Pairs are stored as they are read, so an error at the third pair leaves the first two stored.
int32_t ObjectSetValues(Debuggee& debuggee, In& in, Out&) {
    int32_t error = JResult::SUCCESS;
    const auto entry = ObjectIn(debuggee, in, &error);
    if (!entry) return in.Ok() ? error : JResult::SUCCESS;
    const int32_t count = in.Int();
    if (count < 0) return JDWPError::ILLEGAL_ARGUMENT;
    // Setting nothing succeeds on an object of any kind, which is why this comes before the tests
    // of the kind.
    if (count == 0) return JResult::SUCCESS;
    // An exception is refused either way; the first field ID only decides between a known field
    // that cannot be set and an unknown one.
    if (entry->kind == ObjectEntry::Kind::Exception) {
        // The message is the program's.
        return in.Field() == TypeTable::kMessageField ? JDWPError::ILLEGAL_ARGUMENT
                                                      : JDWPError::INVALID_FIELDID;
    }
    if (entry->kind != ObjectEntry::Kind::Value) return JDWPError::INVALID_FIELDID;
    const PseudoClass& pseudo = debuggee.GetProgram().PseudoClassOf(entry->cell->Type().kind);
    for (int32_t i = 0; i < count && in.Ok(); ++i) {
        // An unknown field gives -1, which the test for index 0 below refuses together with the
        // attributes.
        const int index = FieldIndex(pseudo, in.Field());
        // After a short read the index means nothing, so the loop ends before judging it.
        if (!in.Ok()) break;
        // Only the value can be set; the attributes and state are the declaration's and the server's.
        if (index != 0) return JDWPError::ILLEGAL_ARGUMENT;
        // JDWP sends the values of this command without tags, their size following from the
        // field's type; the value field is a string, so an object ID follows.
        const uint64_t string = in.Object();
        if (!in.Ok()) break;
        if (string == 0) {
            if (!entry->cell->AssignNull().Ok()) return JDWPError::ILLEGAL_ARGUMENT;
            continue;
        }
        const auto text = debuggee.Objects().Find(string);
        // Stricter than StoreInto: another variable's pseudo-object is not accepted here, only a
        // string.
        if (!text || text->kind != ObjectEntry::Kind::String) return JDWPError::INVALID_OBJECT;
        if (!entry->cell->AssignText(text->text).Ok()) return JDWPError::ILLEGAL_ARGUMENT;
    }
    return JResult::SUCCESS;
}

// Checks the ID and records nothing, so there is no count that a later ObjectEnableCollection
// would have to undo.
int32_t ObjectDisableCollection(Debuggee& debuggee, In& in, Out&) {
    int32_t error = JResult::SUCCESS;
    return ObjectIn(debuggee, in, &error) ? JResult::SUCCESS : error;
}

int32_t ObjectEnableCollection(Debuggee& debuggee, In& in, Out&) {
    int32_t error = JResult::SUCCESS;
    return ObjectIn(debuggee, in, &error) ? JResult::SUCCESS : error;
}

// An object still in the table is reported as not collected; an ID the table does not know is an
// error, not a "true".
int32_t ObjectIsCollected(Debuggee& debuggee, In& in, Out& out) {
    int32_t error = JResult::SUCCESS;
    if (!ObjectIn(debuggee, in, &error)) return error;
    out.Boolean(false);
    return JResult::SUCCESS;
}

int32_t StringValue(Debuggee& debuggee, In& in, Out& out) {
    int32_t error = JResult::SUCCESS;
    const auto entry = ObjectIn(debuggee, in, &error);
    if (!entry) return error;
    if (entry->kind != ObjectEntry::Kind::String) return JDWPError::INVALID_STRING;
    out.String(entry->text);
    return JResult::SUCCESS;
}

// The way back from TypeClassObject: the entry keeps the type ID its class object was made for.
int32_t ClassObjectReflectedType(Debuggee& debuggee, In& in, Out& out) {
    int32_t error = JResult::SUCCESS;
    const auto entry = ObjectIn(debuggee, in, &error);
    if (!entry) return error;
    if (entry->kind != ObjectEntry::Kind::ClassObject) return JDWPError::INVALID_CLASS;
    out.Byte(JTypeTag::CLASS);
    out.Type(entry->type);
    return JResult::SUCCESS;
}

}  // namespace zsim
