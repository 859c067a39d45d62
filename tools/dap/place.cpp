/*
 * Reads and changes values in the debuggee from text. Edit tries three ways in order: a primitive,
 * known by the place's signature alone, is made and written; a Zemlo value, found by reading the
 * place, is changed through the value itself; a string is made anew and written. AsZemlo does the
 * conversion for the second way, and IsNullObject keeps null objects from being asked anything.
 */
#include "tools/dap/place.h"

#include "tools/dap/request_error.h"
#include "tools/dap/text.h"
#include "tools/dap/value_view.h"

namespace zdap {
namespace {

bool IsTextKind(uint8_t kind) {
    return kind == JTypeEnum::CHAR || kind == JTypeEnum::NCHAR || kind == JTypeEnum::VARCHAR2 ||
           kind == JTypeEnum::NVARCHAR2 || kind == JTypeEnum::LONG;
}

bool IsQuoted(const std::string& text) {
    // The size test keeps a lone quote, which is both front and back, from counting as quoted.
    return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

// A string literal's text: quotes off, \" and \\ read as the character.
std::string Unquote(const std::string& text) {
    // Text without quotes around it is taken literally, backslashes included.
    if (!IsQuoted(text)) return text;
    std::string out;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        // The bound i + 2 keeps the closing quote from being read as an escaped one: in "a\" the
        // backslash at index 2 of 4 characters is kept, and the result is a\.
        if (text[i] == '\\' && i + 2 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) ++i;
        out.push_back(text[i]);
    }
    return out;
}

bool IsPrimitiveSignature(const wchar_t* signature) {
    // True for signatures of exactly one letter; the tests run left to right, so nothing past the
    // terminator is read.
    return signature && signature[0] && !signature[1] &&
           std::wstring(L"ZBCSIJFD").find(signature[0]) != std::wstring::npos;
}

}  // namespace

int32_t PackageVariable::Write(const JValue* value) const {
    // Writing goes through JClassType, while Read needs just the JReferenceType; a unit of another
    // type answers INVALID_CLASS.
    auto* unit = dynamic_cast<JClassType*>(m_unit);
    if (!unit) return JDWPError::INVALID_CLASS;
    return unit->SetValue(m_field, const_cast<JValue*>(value));
}

bool IsNullObject(const JValue& value) {
    // A primitive has no object ID, so an int 0 is not mistaken for null.
    if (dynamic_cast<const JPrimitiveValue*>(&value)) return false;
    for (int i = 0; i < 8; ++i)
        if (value.ObjectID()[i] != 0) return false;
    return true;
}

Owned<JValue> AsZemlo(Owned<JValue> value) {
    // A value that is already Zemlo, is no plain object or is null comes back unchanged, and so
    // does an empty holder.
    if (!value || value->IsZemlo() || value->Tag() != JTag::OBJECT || IsNullObject(*value)) return value;
    auto* object = dynamic_cast<JObjectReference*>(value.get());
    if (!object) return value;
    JZemloValue* zemlo = nullptr;
    if (object->ZemloValue(&zemlo) != JResult::SUCCESS || !zemlo) return value;
    // The Zemlo value replaces the object reference, whose holder ends with this function.
    return Owned<JValue>(zemlo);
}

void Edit(JVirtualMachine* vm, const Place& place, const std::string& given) {
    const std::string text = Trim(given);
    const wchar_t* signature = place.Signature();
    if (IsPrimitiveSignature(signature)) {
        JPrimitiveValue* made = nullptr;
        const int32_t result = JPrimitiveValue::CreateFromText(vm, static_cast<uint8_t>(signature[0]),
                                                               Wide(text).c_str(), &made);
        // Held before the result is looked at, so that the throws below still release it.
        Owned<JPrimitiveValue> value(made);
        if (result == JDWPError::INVALID_STRING)
            throw RequestError("\"" + text + "\" is no value of type " +
                               ValueView::SignatureTypeName(signature));
        Check(result, "the value could not be made");
        Check(place.Write(value.get()), "the debuggee did not take the value");
        return;
    }
    JValue* read = nullptr;
    Check(place.Read(&read), "the value could not be read");
    Owned<JValue> current = AsZemlo(Owned<JValue>(read));
    if (auto* zemlo = dynamic_cast<JZemloValue*>(current.get())) {
        // The holder's own object is missing here, so there is nothing SetValue could change.
        if (IsNullObject(*zemlo))
            throw RequestError("the variable holds no value object to change (the debuggee's null)");
        std::string stored = text;
        // For a text kind abc is sent as "abc", while a bare NULL in any case is sent as it is;
        // the word itself has to be typed in quotes.
        if (IsTextKind(zemlo->ValueKind()) && !IsQuoted(stored) && !EqualsFolded(stored, "NULL"))
            stored = "\"" + stored + "\"";
        // Changes the object the place already refers to, so no place.Write follows.
        const int32_t result = zemlo->SetValue(Wide(stored).c_str());
        if (result == JDWPError::INVALID_STRING || result == JDWPError::ILLEGAL_ARGUMENT) {
            // The library refuses text that is no value of the kind, the debuggee a value that does not fit.
            wchar_t* name = nullptr;
            const std::string type =
                zemlo->ValueTypeName(&name) == JResult::SUCCESS ? TakeText(name) : "its kind";
            throw RequestError(stored + " is no value of " + type + " (" + ResultText(result) + ")");
        }
        Check(result, "the debuggee did not take " + stored);
        return;
    }
    // The tag finds a string in a place declared as something wider; the signature covers a place
    // declared String whose current value does not carry the tag.
    if ((current && current->Tag() == JTag::STRING) ||
        (signature && std::wstring(signature) == L"Ljava/lang/String;")) {
        JStringReference* string = nullptr;
        Check(vm->CreateString(Wide(Unquote(text)).c_str(), &string), "the string could not be made");
        Owned<JStringReference> held(string);
        Check(place.Write(held.get()), "the debuggee did not take the string");
        return;
    }
    throw RequestError("only values of the built-in kinds, primitives and strings can be set from text");
}

}  // namespace zdap
