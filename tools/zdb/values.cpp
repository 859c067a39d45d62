/*
 * Turns values and types of the debuggee into display text. ValueText picks the form by the
 * value's dynamic type and hands arrays and objects to helpers, which call it again for each
 * element or field with a greater depth. A read that fails becomes text in angle brackets at that
 * spot, so one bad element does not spoil the rest. ValueTypeName and the two DeclaredType
 * functions supply the type, and NamedValue joins name, type and value into one line.
 */
#include "tools/zdb/values.h"

#include "tools/zdb/held.h"
#include "tools/zdb/reasons.h"
#include "tools/zdb/text.h"
#include "tools/zdb/units.h"

namespace zdb {
namespace {

// The most elements of an array and fields of an object shown, and how deep objects open.
constexpr int32_t kShownElements = 10;
// At 1, an object asked for directly shows its fields, while an object inside it or in an array
// shows as its type name and {...}.
constexpr int kShownDepth = 1;

std::string Unreadable(int32_t result) {
    return "<" + Reason(result) + ">";
}

// A quote or backslash in the text gets a backslash before it, so the closing quote can be told
// apart: a"b is shown as "a\"b".
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string ArrayText(JArrayReference* array, int depth) {
    int32_t length = -1;
    // Success is zero throughout, so a nonzero result enters the branch and is the reason shown.
    if (const int32_t result = array->Length(&length)) return Unreadable(result);
    if (length == 0) return "[]";
    JValueList* listed = nullptr;
    // Limits the request itself, not just the output: of 25 elements ten are fetched, and the text
    // ends with ", ... (25 in all)".
    const int32_t shown = length < kShownElements ? length : kShownElements;
    if (const int32_t result = array->GetValues(0, shown, &listed)) return Unreadable(result);
    HeldList<JValue> elements(listed);
    std::string text = "[";
    for (size_t i = 0; i < elements->size(); ++i)
        text += (i ? ", " : "") + ValueText((*elements)[i], depth + 1);
    if (length > shown) text += ", ... (" + std::to_string(length) + " in all)";
    return text + "]";
}

std::string ObjectText(JObjectReference* object, int depth) {
    JZemloValue* zemlo = nullptr;
    // Asked first, so that an object standing for a Zemlo value shows as that value and not by its
    // fields. Unwrapping is no nesting, so the depth stays the same. When there is no such value,
    // the code goes on with a plain object.
    if (object->ZemloValue(&zemlo) == JResult::SUCCESS && zemlo) {
        Held<JZemloValue> held(zemlo);
        return ValueText(held.get(), depth);
    }
    JReferenceType* type = nullptr;
    if (const int32_t result = object->ReferenceType(&type)) return Unreadable(result);
    wchar_t* name = nullptr;
    // If the library cannot give the name, the signature itself still yields one.
    std::string typeName = IsZemloSignature(type->m_signature) && type->TypeName(&name) == JResult::SUCCESS
                               ? TakeText(name)
                               : JavaTypeName(type->m_signature);
    // Stands before the field requests, so a closed object costs none of them.
    if (depth >= kShownDepth) return typeName + " {...}";
    JFieldList* listed = nullptr;
    if (type->Fields(&listed) != JResult::SUCCESS || !listed) return typeName + " {...}";
    BorrowedList<JField> all(listed);
    // Instance fields only: a unit's package variables are no part of its objects.
    JFieldList fields(false);
    for (JField* field : *all) {
        bool isStatic = false;
        if (field->IsStatic(&isStatic) == JResult::SUCCESS && !isStatic) fields.push_back(field);
    }
    if (fields.empty()) return typeName + " {}";
    JValueList* read = nullptr;
    if (const int32_t result = object->GetValues(&fields, &read)) return typeName + " " + Unreadable(result);
    HeldList<JValue> values(read);
    std::string text = typeName + " {";
    // Names and values are paired by index, so fields must keep the order it had in GetValues.
    // Both sizes bound the loop in case fewer values come back.
    for (size_t i = 0; i < fields.size() && i < values->size(); ++i) {
        if (i == static_cast<size_t>(kShownElements)) {
            text += ", ...";
            break;
        }
        text += (i ? ", " : "") + Utf8(fields[i]->m_name) + " = " + ValueText((*values)[i], depth + 1);
    }
    return text + "}";
}

}  // namespace

bool IsNull(const JValue* value) {
    return !value || value->IsNull();
}

// The order of the tests matters. A null pointer fails both casts at the top and is caught by
// IsNull, and strings and arrays are tried before the general object case, which would show them
// by their fields if they are objects too.
std::string ValueText(JValue* value, int depth) {
    if (auto* primitive = dynamic_cast<JPrimitiveValue*>(value)) {
        wchar_t* text = nullptr;
        if (const int32_t result = primitive->Text(&text)) return Unreadable(result);
        return TakeText(text);
    }
    if (auto* zemlo = dynamic_cast<JZemloValue*>(value)) {
        if (IsNull(value)) return "NULL";
        wchar_t* text = nullptr;
        const int32_t result = zemlo->GetValue(&text);
        // An uninitialized value is reported as a failure by the library, but it reads as NULL
        // here and not as an error.
        if (result == JResult::VALUE_NOT_INITIALIZED) return "NULL";
        if (result) return Unreadable(result);
        return TakeText(text);
    }
    if (IsNull(value)) return "NULL";
    if (auto* string = dynamic_cast<JStringReference*>(value)) {
        wchar_t* text = nullptr;
        if (const int32_t result = string->Value(&text)) return Unreadable(result);
        return Quoted(TakeText(text));
    }
    if (auto* array = dynamic_cast<JArrayReference*>(value)) return ArrayText(array, depth);
    if (auto* object = dynamic_cast<JObjectReference*>(value)) return ObjectText(object, depth);
    return "<a value zdb cannot show>";
}

std::string ValueTypeName(JValue* value, const std::string& declared) {
    // A null pointer fails the cast, so it gets the declared type, as does a value whose own type
    // name cannot be had.
    if (auto* zemlo = dynamic_cast<JZemloValue*>(value)) {
        wchar_t* name = nullptr;
        if (zemlo->ValueTypeName(&name) == JResult::SUCCESS && name) return TakeText(name);
    }
    return declared;
}

std::string DeclaredType(JLocalVariable* variable) {
    wchar_t* name = nullptr;
    // The library is asked for names of the debuggee's own types; other types, and a failed
    // request, are named from the signature.
    if (IsZemloSignature(variable->m_signature) && variable->TypeName(&name) == JResult::SUCCESS)
        return TakeText(name);
    return JavaTypeName(variable->m_signature);
}

std::string DeclaredType(JField* field) {
    wchar_t* name = nullptr;
    if (IsZemloSignature(field->m_signature) && field->TypeName(&name) == JResult::SUCCESS)
        return TakeText(name);
    return JavaTypeName(field->m_signature);
}

std::string NamedValue(const std::string& name, JValue* value, const std::string& declared) {
    return name + " " + ValueTypeName(value, declared) + " = " + ValueText(value);
}

}  // namespace zdb
