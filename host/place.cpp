/*
 * Reads and writes the values a debugger shows at their places (a frame slot, a package variable,
 * an object's field, an array's element) and turns typed text into a new value there. Edit picks
 * one of three routes: a primitive is made from the text by its declared signature, a zemlo value
 * is changed in place through the value just read, and a string is created in the debuggee and
 * then written. Failures come back as an EditFailure carrying the reason, the result code, the
 * text and the type's name.
 */
#include <zjdwp/host/place.h>

#include <zjdwp/host/signatures.h>
#include <zjdwp/host/text.h>
#include <zjdwp/host/value_view.h>

namespace zjdwp::host {
namespace {

// The kinds whose typed text Edit puts in quotes before it is stored.
bool IsTextKind(uint8_t kind) {
    return kind == JTypeEnum::CHAR || kind == JTypeEnum::NCHAR || kind == JTypeEnum::VARCHAR2 ||
           kind == JTypeEnum::NVARCHAR2 || kind == JTypeEnum::LONG;
}

bool IsQuoted(const std::string& text) {
    return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

// A string literal's text: quotes off, \" and \\ read as the character.
std::string Unquote(const std::string& text) {
    if (!IsQuoted(text)) return text;
    std::string out;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        // The escaped character must lie before the closing quote. `"a\"b"` gives a"b, while in
        // `"a\"` the backslash is the last character inside and stays. Other pairs such as \n keep
        // both characters.
        if (text[i] == '\\' && i + 2 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) ++i;
        out.push_back(text[i]);
    }
    return out;
}

// The eight one-letter JVM signatures from boolean to double; classes and arrays have longer ones.
bool IsPrimitiveSignature(const std::wstring& signature) {
    return signature.size() == 1 && std::wstring(L"ZBCSIJFD").find(signature[0]) != std::wstring::npos;
}

EditFailure Failed(EditFailure::Why why, int32_t result, const std::string& stored, const std::string& type) {
    EditFailure failure;
    failure.why = why;
    failure.result = result;
    failure.stored = stored;
    failure.typeName = type;
    return failure;
}

}  // namespace

// A null signature becomes an empty string, since a std::wstring must not be built from null. Edit
// then takes it for no primitive and goes by the value it reads.
std::wstring FrameSlot::Signature() const {
    return m_variable->m_signature ? m_variable->m_signature : L"";
}

int32_t PackageVariable::Write(const JValue* value) const {
    // Only a class type can set a static field here; a null unit or another kind of type fails the
    // cast and gives INVALID_CLASS.
    auto* unit = dynamic_cast<JClassType*>(m_unit);
    if (!unit) return JDWPError::INVALID_CLASS;
    return unit->SetValue(m_field, const_cast<JValue*>(value));
}

std::wstring PackageVariable::Signature() const {
    return m_field->m_signature ? m_field->m_signature : L"";
}

int32_t ObjectField::Read(JValue** value) const {
    // The holder is kept as a general value, so its kind is checked at each call.
    auto* object = dynamic_cast<JObjectReference*>(m_object.get());
    if (!object) return JDWPError::INVALID_OBJECT;
    return object->GetValue(m_field, value);
}

int32_t ObjectField::Write(const JValue* value) const {
    auto* object = dynamic_cast<JObjectReference*>(m_object.get());
    if (!object) return JDWPError::INVALID_OBJECT;
    return object->SetValue(m_field, value);
}

std::wstring ObjectField::Signature() const {
    return m_field->m_signature ? m_field->m_signature : L"";
}

int32_t ArrayElement::Read(JValue** value) const {
    auto* array = dynamic_cast<JArrayReference*>(m_array.get());
    if (!array) return JDWPError::INVALID_ARRAY;
    return array->GetValue(m_index, value);
}

int32_t ArrayElement::Write(const JValue* value) const {
    auto* array = dynamic_cast<JArrayReference*>(m_array.get());
    if (!array) return JDWPError::INVALID_ARRAY;
    return array->SetValue(m_index, value);
}

// An EditFailure left at its defaults means the value was stored. Blanks around the given text are
// dropped first.
EditFailure Edit(JVirtualMachine* vm, const Place& place, const std::string& given) {
    const std::string text = Trim(given);
    const std::wstring signature = place.Signature();
    const std::string declared = ShortTypeName(signature.c_str());
    if (IsPrimitiveSignature(signature)) {
        JPrimitiveValue* made = nullptr;
        // The signature's one letter is also the type tag that the library expects.
        const int32_t result = JPrimitiveValue::CreateFromText(vm, static_cast<uint8_t>(signature[0]),
                                                               Wide(text).c_str(), &made);
        // Owned before the result is looked at, so that every return below releases it.
        Owned<JPrimitiveValue> value(made);
        if (result == JDWPError::INVALID_STRING)
            return Failed(EditFailure::Why::NotAValue, result, text, declared);
        if (result != JResult::SUCCESS) return Failed(EditFailure::Why::Refused, result, text, declared);
        // Success is zero, so a nonzero result is the failure itself.
        if (const int32_t written = place.Write(value.get()))
            return Failed(EditFailure::Why::Refused, written, text, declared);
        return {};
    }
    // From here the route depends on what the place holds now, not on its declaration alone.
    JValue* read = nullptr;
    if (const int32_t result = place.Read(&read))
        return Failed(EditFailure::Why::Refused, result, text, declared);
    Owned<JValue> current = AsZemlo(Owned<JValue>(read));
    if (auto* zemlo = dynamic_cast<JZemloValue*>(current.get())) {
        if (IsNullObject(*zemlo)) return Failed(EditFailure::Why::NullObject, 0, text, declared);
        std::string stored = text;
        const bool textKind = IsTextKind(zemlo->ValueKind());
        // Only the bare word is a null, in either letter case; "NULL" in quotes is text.
        const bool null = EqualsFolded(stored, "NULL");
        // Typed abc becomes "abc" for a text kind. Nothing typed becomes a pair of quotes, which
        // the check for empty text below then catches.
        if (textKind && !IsQuoted(stored) && !null) stored = "\"" + stored + "\"";
        // The type's name with its attributes, asked only for a refusal's sentence.
        const auto typeName = [&] {
            wchar_t* name = nullptr;
            return zemlo->ValueTypeName(&name) == JResult::SUCCESS ? TakeText(name) : declared;
        };
        // What the kind and the declaration allow is said here, not left to the debuggee. Whether the
        // value may be null is what the library reads for a NULL anyway.
        const bool empty = textKind && stored == "\"\"";
        // Stays true when the library cannot tell, so that a NULL still goes on to SetValue and is
        // judged there.
        bool mayBeNull = true;
        const bool nullKnown = (null || empty) && zemlo->CanBeNull(&mayBeNull) == JResult::SUCCESS;
        // An empty text is refused whether or not the value may be null, and mayBeNull lets the
        // message say whether NULL would do instead. A NULL is refused here only when the
        // declaration is known to forbid it.
        if (empty || (null && nullKnown && !mayBeNull)) {
            EditFailure failure =
                Failed(null ? EditFailure::Why::NotNull : EditFailure::Why::EmptyText, 0, stored, typeName());
            failure.mayBeNull = mayBeNull;
            return failure;
        }
        // An empty text is no value of any other kind either.
        if (!textKind && stored == "\"\"")
            return Failed(EditFailure::Why::NotAValue, JDWPError::INVALID_STRING, stored, typeName());
        // This changes the value object itself, so no place.Write follows.
        const int32_t result = zemlo->SetValue(Wide(stored).c_str());
        if (result == JResult::SUCCESS) return {};
        const std::string type = typeName();
        // The library refuses text that is no value of the kind, the debuggee a value that does not fit.
        const bool notAValue = result == JDWPError::INVALID_STRING || result == JDWPError::ILLEGAL_ARGUMENT;
        return Failed(notAValue ? EditFailure::Why::NotAValue : EditFailure::Why::Refused, result, stored,
                      type);
    }
    // The signature decides for a string variable that is null now and has no tag to go by; the
    // tag decides for a string held under a wider declared type.
    if ((current && current->Tag() == JTag::STRING) || signature == L"Ljava/lang/String;") {
        JStringReference* string = nullptr;
        // Quotes are optional here: abc and "abc" create the same string.
        if (const int32_t result = vm->CreateString(Wide(Unquote(text)).c_str(), &string))
            return Failed(EditFailure::Why::Refused, result, text, declared);
        Owned<JStringReference> held(string);
        if (const int32_t written = place.Write(held.get()))
            return Failed(EditFailure::Why::Refused, written, text, declared);
        return {};
    }
    return Failed(EditFailure::Why::NotFromText, JDWPError::NOT_IMPLEMENTED, text, declared);
}

}  // namespace zjdwp::host
